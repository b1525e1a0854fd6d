#pragma once
// The data-set framework: fields, records with a cursor and edit states, a
// data source and the data links that follow it. No GUI: a grid or a Qt
// model binds to a data set through a TDataLink (notifications) and reads
// any row directly with RecordValue/DisplayTextAt without moving the cursor.
//
//   TMemoryData t;                                  // or a statement data set
//   t.FieldDefs = {{"NOME", ftString, 40}, {"ID", ftInteger}};
//   t.Open();
//   t.Append(); t.FieldByName("NOME").AsString("Ana"); t.Post();
//   for (t.First(); !t.Eof(); t.Next()) use(t.FieldByName("NOME").DisplayText());
//
// Values are TFbVariant cells; texts are Windows-1252 bytes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "KivTypes.h"
#include "firebird/WkFirebird.h"

class EDatabaseError : public Exception { public: using Exception::Exception; };

enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftLargeint, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftMemo, ftBlob
};
enum TFieldKind { fkData, fkCalculated };
enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
enum TDataEvent {
    deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord,
    deUpdateState, deCheckBrowseMode
};
enum TLocateOption : unsigned { loNone = 0, loCaseInsensitive = 1, loPartialKey = 2 };
using TBookmark = uint64_t;   // 0: none

struct TFieldDef {
    std::string Name;
    TFieldType DataType = ftString;
    int Size = 0;                 // characters of a string field
    TFieldKind Kind = fkData;
    int Scale = 0;                // decimals of a BCD field
    std::string Origin = {};      // defaulted like the rest: a definition may stop after any field
    bool Required = false;
};

class TDataSet;

class TField {
public:
    TField(TDataSet* owner, const TFieldDef& def, int index);

    std::string FieldName;
    TFieldType DataType;
    TFieldKind FieldKind;
    int Size;
    int Scale;
    std::string Origin;           // "TABLE"."COLUMN" of a statement field
    bool Visible = true;
    bool ReadOnly = false;
    bool Required = false;
    std::string DisplayFormat;    // numbers: "0.00" style decimals; dates: FormatDateTime pattern
    std::string EditMask;         // "!99/99/9999;1;_" style; a bound edit without a mask of its own takes it
    // Called for DisplayText (displayText true) and Text (false) when set.
    std::function<void(TField& sender, std::string& text, bool displayText)> OnGetText;

    TDataSet* DataSet() const { return owner_; }
    int Index() const { return index_; }
    bool Calculated() const { return FieldKind == fkCalculated; }
    std::string DisplayLabel() const { return label_.empty() ? FieldName : label_; }
    void SetDisplayLabel(std::string v) { label_ = std::move(v); }
    int DisplayWidth() const;
    void SetDisplayWidth(int v) { width_ = v; }

    // The value of the active record (the edit buffer while editing).
    const TFbVariant& Value() const;
    void SetValue(const TFbVariant& v);
    bool IsNull() const { return Value().IsNull(); }
    void Clear();

    std::string AsString() const;
    int AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    double AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    void AsString(std::string_view v);
    void AsInteger(int64_t v);
    void AsLargeInt(int64_t v) { AsInteger(v); }
    void AsFloat(double v);
    void AsCurrency(double v) { AsFloat(v); }
    void AsDateTime(TDateTime v);
    void AsBoolean(bool v);

    std::string DisplayText() const;   // the text a grid shows
    std::string Text() const;          // the text an edit shows

    // Converts a value to this field's type (texts are parsed; errors raise EDatabaseError).
    TFbVariant Convert(const TFbVariant& v) const;
    // Default text of a value of this field, without the OnGetText hook.
    std::string FormatValue(const TFbVariant& v, bool displayText) const;

private:
    TDataSet* owner_;
    int index_;
    std::string label_;
    int width_ = 0;
};

class TDataSource;

class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    std::string Name;
    std::vector<TFieldDef> FieldDefs;

    // ---- fields ----
    // Fields are made from FieldDefs at Open and kept (with their labels and
    // hooks) across Close and Open while the definitions stay the same.
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index) const;
    TField* FindField(std::string_view name) const;     // case-insensitive
    TField& FieldByName(std::string_view name) const;   // EDatabaseError when absent

    // ---- state ----
    TDataSetState State() const { return state_; }
    bool Active() const { return state_ != dsInactive; }
    void Open();
    void Close();
    void SetActive(bool v) { v ? Open() : Close(); }
    bool Modified() const { return modified_; }

    // ---- navigation ----
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return records_.empty(); }
    int RecordCount() const { return static_cast<int>(records_.size()); }
    int RecNo() const { return cur_ + 1; }   // 1-based; 0 when empty
    void SetRecNo(int recNo);
    // The fields named in a ";"-separated list, in order (FieldByName for each).
    std::vector<TField*> FieldsByNames(std::string_view fieldNames);
    bool Locate(std::string_view keyFields, const std::vector<TFbVariant>& keyValues, unsigned options = loNone);
    bool Locate(std::string_view keyField, std::string_view value, unsigned options = loNone);

    TBookmark GetBookmark() const;
    bool BookmarkValid(TBookmark b) const;
    void GotoBookmark(TBookmark b);             // EDatabaseError when the record is gone

    // ---- editing ----
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();   // posts a modified edit, cancels an untouched one
    virtual bool CanModify() const { return !ReadOnly; }
    bool ReadOnly = false;

    // ---- controls ----
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // ---- direct row access for views (0-based rows; the cursor does not move) ----
    int ActiveRow() const { return cur_; }
    const TFbVariant& RecordValue(int row, int fieldIndex) const;
    std::string DisplayTextAt(int row, int fieldIndex) const;

    // ---- events ----
    using TNotify = std::function<void(TDataSet&)>;
    TNotify BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert, BeforeEdit, AfterEdit,
        BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll, AfterScroll,
        OnNewRecord, OnCalcFields;

    // For the data sources.
    void AttachDataSource(TDataSource* ds);
    void DetachDataSource(TDataSource* ds);
    // Internal: a field changed its value.
    void FieldValueChanged(TField& f, const TFbVariant& v);
    const TFbVariant& ActiveValue(int fieldIndex) const;

protected:
    struct TRecord {
        TBookmark id = 0;
        std::vector<TFbVariant> values;
    };

    // Subclasses: create FieldDefs when they come from elsewhere and load
    // the rows with AddRecord.
    virtual void InternalOpen() = 0;
    virtual void InternalClose();
    virtual void InternalInsert();
    virtual void InternalEdit() {}
    virtual void InternalPost();
    virtual void InternalCancel();
    virtual void InternalDelete();
    virtual void SetFieldData(TField& field, const TFbVariant& value);
    virtual void DoBeforeOpen() { if (BeforeOpen) BeforeOpen(*this); }
    virtual void DoAfterOpen() { if (AfterOpen) AfterOpen(*this); }
    virtual void DoBeforeClose() { if (BeforeClose) BeforeClose(*this); }
    virtual void DoAfterClose() { if (AfterClose) AfterClose(*this); }

    void AddRecord(std::vector<TFbVariant> values);   // while opening; calculated cells are added
    void ClearRecords();
    void CalculateFields(TRecord& r);
    void DataEvent(TDataEvent event, TField* field = nullptr, int info = 0);
    void SetCurrent(int index);
    void Notify(const TNotify& n) { if (n) n(*this); }

    std::vector<TRecord> records_;
    int cur_ = -1;                      // index of the active record, -1 when empty
    std::vector<TFbVariant> editBuf_;   // the record being edited or inserted
    std::vector<TFbVariant> oldValues_; // the record before the edit
    int insertIndex_ = -1;              // where an insert sits in records_
    bool emptyBeforeInsert_ = false;

private:
    void CreateFields();
    bool FieldsMatchDefs() const;
    void SetState(TDataSetState s);
    void CheckActive() const;
    void BeginInsert(bool append);

    std::vector<std::unique_ptr<TField>> fields_;
    TDataSetState state_ = dsInactive;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    TBookmark nextId_ = 1;
    int disableCount_ = 0;
    bool pendingChange_ = false;
    TDataSetState stateWhenDisabled_ = dsInactive;
    std::vector<TDataSource*> sources_;
};

class TDataLink;

class TDataSource {
public:
    TDataSource() = default;
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* ds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool AutoEdit = true;
    TDataSetState State() const;
    void Edit();   // puts the data set into edit mode when AutoEdit and browsing

    std::function<void(TDataSource&)> OnStateChange;
    std::function<void(TDataSource&, TField*)> OnDataChange;
    std::function<void(TDataSource&)> OnUpdateData;

    // Internal.
    void AddLink(TDataLink* l);
    void RemoveLink(TDataLink* l);
    void DataEvent(TDataEvent event, TField* field, int info);
    void DataSetGone() { dataSet_ = nullptr; }

private:
    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    std::vector<TDataLink*> links_;
};

class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return source_; }
    void SetDataSource(TDataSource* ds);
    TDataSet* DataSet() const { return source_ ? source_->DataSet() : nullptr; }
    bool Active() const { return active_; }
    bool Editing() const { return editing_; }
    bool ReadOnly = false;
    bool Edit();            // asks the source to edit; true when the data set is editing
    void UpdateRecord();    // asks the link to write its pending value (UpdateData)

    // Internal.
    void DataEvent(TDataEvent event, TField* field, int info);
    void SourceGone() { source_ = nullptr; UpdateState(); }
    void UpdateState();

protected:
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* field) {}
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}

private:
    TDataSource* source_ = nullptr;
    bool active_ = false;
    bool editing_ = false;
    bool updating_ = false;
};

// A link to one field, with callbacks for edit controls.
class TFieldDataLink : public TDataLink {
public:
    std::string FieldName;
    TField* Field() const;
    std::function<void()> OnDataChange, OnEditingChange, OnActiveChange, OnUpdateData;
    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }
    void Reset();   // drops the control's pending change and shows the field again

protected:
    void ActiveChanged() override { if (OnActiveChange) OnActiveChange(); RecordChanged(nullptr); }
    void EditingChanged() override { if (OnEditingChange) OnEditingChange(); }
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    bool modified_ = false;
};
