#pragma once
// The control set's link from a control to one field of a data source.
// It keeps its own editing flag (the data set edits and the field can be
// changed) and a modified flag for the control's pending text, and calls
// the control back through plain callbacks.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "dataset/WkDB.h"

class TWkFieldDataLink : public TDataLink {
public:
    explicit TWkFieldDataLink(QWidget* control = nullptr) : control_(control) {}

    using TCallback = std::function<void(TWkFieldDataLink&)>;
    TCallback OnDataChange, OnDataSetChanged, OnUpdateData, OnEditingChange, OnDataSetScrolled, OnActiveChange;

    QWidget* Control() const { return control_; }
    const std::string& FieldName() const { return fieldName_; }
    // A name of a field that the open data set lacks raises EDatabaseError.
    void SetFieldName(const std::string& name);
    TField* Field() const { return field_; }
    bool Editing() const { return editing_; }
    bool Modified() const { return modified_; }
    void SetModified(bool v = true) { modified_ = v; }

    bool CanModify() const { return !ReadOnly && field_ && !field_->ReadOnly && field_->DataSet()->CanModify(); }
    // Puts the data set into edit mode when the field can be changed; true
    // when the link is editing afterwards.
    bool Edit();
    // Shows the field's value again, dropping the control's pending text.
    void Reset() { RecordChanged(nullptr); }
    // Focuses the control when the reference is the bound field.
    void FocusControl(TField* const* fieldRef);
    void UpdateField();

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void EditingChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    void SetField(TField* f);
    void SetEditing(bool v);

    QPointer<QWidget> control_;
    std::string fieldName_;
    TField* field_ = nullptr;
    bool editing_ = false;
    bool modified_ = false;
};
