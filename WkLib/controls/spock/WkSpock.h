#pragma once
// The Spock edits: the control set's data-entry fields. TWkSpockCustom holds
// their common behaviour (field binding, focus and disabled colours, Enter
// to the next control, companion label/panel/speed button, a caption line
// inside the edit, and the plain, list and lookup kinds); TWkSpockEdit is
// the text edit. The numeric and date edits derive from TWkSpockCustom and
// override the virtual steps marked below.
//
// Texts are Windows-1252 std::string.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KivTypes.h"
#include "common/WkCommon.h"
#include "common/WkFieldDataLink.h"

class QAbstractButton;
class QDialog;
class TWkSpockCustom;

// A control that follows another one (label, panel, speed button). The edit
// calls SetFocusControl(edit) when it links one of these as its companion.
class IWkCompanion {
public:
    virtual ~IWkCompanion() = default;
    virtual void SetFocusControl(QWidget* control) = 0;
};

// A list box carrying the set's properties object; also the list inside
// the Spock drop-down.
class TWkListBox : public TWkCommonControl<QListWidget> {
public:
    explicit TWkListBox(QWidget* parent = nullptr) : TWkCommonControl(parent) {}
};

// A multi-line text editor carrying the set's properties object (Esc reaches
// the form after the memo handled it).
class TWkMemo : public TWkCommonControl<QPlainTextEdit> {
public:
    explicit TWkMemo(QWidget* parent = nullptr) : TWkCommonControl(parent) {}
};

// The drop-down window of the list kind: borderless, on top, not taking the
// focus from its edit.
class TWkSpockForm : public QWidget {
public:
    explicit TWkSpockForm(TWkSpockCustom* edit);
};

// The items of the list kind. Items read "key" + Separator + "description".
class TWkSpockList {
public:
    explicit TWkSpockList(TWkSpockCustom* edit);
    ~TWkSpockList();
    TWkSpockList(const TWkSpockList&) = delete;
    TWkSpockList& operator=(const TWkSpockList&) = delete;

    std::vector<std::string> Items;
    std::vector<std::string> Values;   // parallel to Items, used with MapValues
    bool MapValues = false;
    std::string Separator;
    int Width = 0;                     // 0: from the edit's left to its panel's right edge
    int Height = 43;                   // largest drop-down height
    bool TrimValue = true;
    TKivListDataType ListDataType = stString;
    TKivListDataType MapDataType = stString;

    std::string ItemKey(const std::string& item) const;
    int IndexOfItem(const std::string& value) const;
    int IndexOfValue(const std::string& value) const;

    void DropDown();
    void CloseUp();
    // Puts text (or, for the one-character text "\xFF", the selected row)
    // into the edit, selects it, and closes the list when close is set.
    void SelectItem(const std::string& text, bool close);
    bool Dropped() const { return dropped_; }
    TWkSpockForm* Form() const { return form_; }
    TWkListBox* ListBox() const { return listBox_; }
    int AutoWidth() const;

private:
    bool EditListener(QWidget* control, QEvent* event);
    bool ListBoxEvent(QObject* watched, QEvent* event);
    void ReleaseListBox();

    TWkSpockCustom* edit_;
    TListenerHandle listener_ = nullptr;
    QPointer<TWkSpockForm> form_;
    QPointer<TWkListBox> listBox_;
    QPointer<QObject> hook_;   // the list box's event filter, owned by form_
    bool dropped_ = false;
    bool mousePressed_ = false;
    std::string textAtOpen_;
};

// The caption line inside an edit: a label across the edit's top.
class TWkStaticField {
public:
    explicit TWkStaticField(TWkSpockCustom* edit);
    ~TWkStaticField();
    TWkStaticField(const TWkStaticField&) = delete;
    TWkStaticField& operator=(const TWkStaticField&) = delete;

    const std::string& DataField() const { return link_.FieldName(); }
    void SetDataField(const std::string& v);
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* ds) { link_.SetDataSource(ds); }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    TColor NormalColor = clWindow;
    TColor NormalFontColor = clWindowText;
    TColor FocusColor = clWindow;
    TColor FocusFontColor = clWindowText;

    QLabel* Label() const { return label_; }
    void ArrangeLabel();
    void ApplyFocus(bool focused);

private:
    TWkSpockCustom* edit_;
    QPointer<QLabel> label_;
    TWkFieldDataLink link_;
    TAlignment alignment_ = taLeftJustify;
    bool visible_ = false;
};

// The lookup function: data set to search, field list to show, caption,
// the form to show and a caller's argument; true when a record was chosen
// (the data set then stands on it).
using TWkFormClass = std::function<QDialog*(QWidget* parent)>;
using TWkLookUpFunction = std::function<bool(TDataSet* dataSet, const std::string& showFields,
                                             const std::string& caption, const TWkFormClass& formClass,
                                             const QVariant& argument)>;

class TWkSpockCustom : public QLineEdit {
    Q_OBJECT
    friend class TWkSpockList;
    friend class TWkStaticField;

public:
    explicit TWkSpockCustom(QWidget* parent = nullptr);
    ~TWkSpockCustom() override;

    using TNotifyEvent = std::function<void(TWkSpockCustom&)>;
    TNotifyEvent OnChange, OnCtrlEnter, OnDropDown, OnCloseUp, OnInitDialog, OnCloseDialog, OnDataChange,
        OnUpdateError;
    std::function<void(TWkSpockCustom&, bool founded)> OnChangeLookUp;

    TCommonProperties* CommonProperties() const { return props_.get(); }
    TWkStaticField& StaticField() { return *staticField_; }
    TWkSpockList& SpockList() { return *list_; }
    TWkFieldDataLink& DataLink() { return link_; }

    // ---- text ----
    std::string Text() const { return AnsiStr(text()); }
    // Sets the text as the user would see it. An unfocused bound edit writes
    // the field at once.
    virtual void SetText(const std::string& v);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int v);
    const std::string& EditMask() const { return editMask_; }
    void SetEditMask(const std::string& v);   // "!99/99/9999;1; " style
    void ValidateEdit();                      // raises when the mask is not filled in
    bool IsMasked() const { return !editMask_.empty(); }
    // Typed and set text is kept in this case (the Windows-1252 case tables).
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase v);
    // Each character shows as this one; '\0' shows the text.
    char PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char v);

    // ---- kind and lookup ----
    TKivEditKind EditKind() const { return editKind_; }
    virtual void SetEditKind(TKivEditKind v) { editKind_ = v; }
    TDataSet* LookUpDataSet() const { return lookUpDataSet_; }
    virtual void SetLookUpDataSet(TDataSet* ds);
    const std::string& LookUpShowFields() const { return lookUpShowFields_; }
    void SetLookUpShowFields(const std::string& v);
    const std::string& LookUpKeyField() const { return lookUpKeyField_; }
    void SetLookUpKeyField(const std::string& v);
    const std::string& LookUpResultField() const { return lookUpResultField_; }
    void SetLookUpResultField(const std::string& v);
    std::string LookUpCaption;
    TWkLookUpFunction LookUpFunction;
    TWkFormClass LookUpFormClass;
    QVariant LookUpArgument;   // handed to LookUpFunction unchanged

    // ---- colours ----
    TColor Color() const { return color_; }
    void SetColor(TColor v);
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor v);
    TColor FocusColor() const { return focusColor_; }
    void SetFocusColor(TColor v);
    TColor FocusFontColor() const { return focusFontColor_; }
    void SetFocusFontColor(TColor v);
    TColor DisabledColor() const { return disabledColor_; }
    void SetDisabledColor(TColor v);
    TColor DisabledFontColor() const { return disabledFontColor_; }
    void SetDisabledFontColor(TColor v);

    int WkTag = 0;
    bool EnterToNext = false;
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v);

    // ---- companions ----
    // A companion on another parent than the edit's is refused (the old one
    // stays).
    QLabel* WkLabel() const { return wkLabel_; }
    void SetWkLabel(QLabel* label);
    QLabel* WkPanel() const { return wkPanel_; }
    void SetWkPanel(QLabel* panel);
    QAbstractButton* WkSpeedButton() const { return wkSpeedButton_; }
    void SetWkSpeedButton(QAbstractButton* button);
    // Create a companion named UniqueComponentName(owner, "WkLabel"...) when
    // none is linked. The factories make the widget (the set's own label,
    // panel and speed button by default).
    virtual void CreateWkLabel();
    virtual void CreateWkPanel();
    virtual void CreateWkSpeedButton();
    static std::function<QLabel*(QWidget* parent)> LabelFactory, PanelFactory;
    static std::function<QAbstractButton*(QWidget* parent)> SpeedButtonFactory;

    // ---- binding ----
    const std::string& DataField() const { return link_.FieldName(); }
    virtual void SetDataField(const std::string& v);
    TDataSource* DataSource() const { return link_.DataSource(); }
    virtual void SetDataSource(TDataSource* ds);
    bool ReadOnly() const { return readOnly_; }
    virtual void SetReadOnly(bool v);
    TField* Field() const { return link_.Field(); }
    virtual bool IsNull() const;
    virtual std::string GetDisplayText() const;
    virtual std::string GetTrimmedText() const;
    bool Focused() const { return focused_; }

    virtual void Clear();
    virtual void Reset();
    virtual bool EditCanModify();
    // Delivers clipboard text up to its first line break.
    void PasteFromClipboard();
    virtual void UpdateLookUpPanel();
    virtual void AdjustListWidth();

protected:
    // The steps the derived edits override.
    virtual void ActiveChange();
    virtual void DataChange();
    virtual void EditingChange();
    virtual void UpdateData();
    virtual void AdjustMaxLength();
    virtual void SetFocused(bool v);
    virtual void SetEditRect();
    virtual void Change();
    // Key handling as key-down (a Qt key; set to 0 to swallow it) and as a
    // character (Windows-1252; 8 backspace, 13 Enter, 22 Ctrl+V, 24 Ctrl+X,
    // 27 Esc; set to 0 to drop it, or change it).
    virtual void KeyDown(int& key, Qt::KeyboardModifiers modifiers);
    virtual void KeyPress(char& key);
    virtual void DoEnter();
    virtual void DoExit();
    virtual void DropDownMessage();
    // Runs the text change handler of WM_SETTEXT; the derived edits call it
    // to show text without the bound-write step.
    void SetTextInternal(const std::string& v);

    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

    bool InDesign() const { return false; }
    int updating_ = 0;
    bool focused_ = false;
    bool isNull_ = true;

private:
    void HandleKey(QKeyEvent* e);
    bool ApplyCharCase();
    void ApplyColors();
    void LookUpAfterOpen(TDataSet& ds);
    void SetupLabel();
    void SetupPanel();
    void SetupSpeedButton();
    bool CompanionParentOk(QWidget* companion) const;

    std::unique_ptr<TCommonProperties> props_;
    TWkFieldDataLink link_;
    std::unique_ptr<TWkSpockList> list_;
    std::unique_ptr<TWkStaticField> staticField_;

    TKivEditKind editKind_ = ekEdit;
    std::string editMask_;
    TEditCharCase charCase_ = ecNormal;
    char passwordChar_ = 0;
    int maxLength_ = 0;
    TDataSet* lookUpDataSet_ = nullptr;
    TDataSet::TNotify savedAfterOpen_;
    std::string lookUpShowFields_, lookUpKeyField_, lookUpResultField_;
    TColor color_ = clWindow, fontColor_ = clWindowText;
    TColor focusColor_ = clWindow, focusFontColor_ = clWindowText;
    TColor disabledColor_ = clWindow, disabledFontColor_ = clWindowText;
    TColor savedDisabledColor_ = clWindow, savedDisabledFontColor_ = clWindowText;
    TColor savedFocusColor_ = clWindow, savedFocusFontColor_ = clWindowText;
    bool enabled_ = true;
    bool readOnly_ = false;
    TAlignment alignment_ = taLeftJustify;
    QPointer<QLabel> wkLabel_, wkPanel_;
    QPointer<QAbstractButton> wkSpeedButton_;
};

// The text edit of the family.
class TWkSpockEdit : public TWkSpockCustom {
public:
    using TWkSpockCustom::TWkSpockCustom;
};

// Converts an edit mask of the form "mask;save literals;blank" into a Qt
// input mask (empty stays empty).
std::string EditMaskToInputMask(const std::string& editMask);
