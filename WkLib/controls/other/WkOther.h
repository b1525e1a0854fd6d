#pragma once
// The remaining controls of the set: the check box that keeps its state as
// a slice of a string field, the list view with its worksheet export, the
// radio group with an optional frame, the status bar, the bevel with a
// double border, the image with enter/leave events, and the thin wrappers
// that only carry the set's properties object (or nothing at all).
//
// TWkMemo lives with the edits (spock/WkSpock.h).
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/WkCommon.h"
#include "common/WkFieldDataLink.h"

class QButtonGroup;
class QMenu;
class QAction;

// ---------------------------------------------------------------- check box
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A check box whose state can live in DataLength characters of a string
// field, from the 1-based position OffSet: ValueForTrue there means checked,
// ValueForFalse unchecked, anything else grayed when AllowGrayed.
class TWkCheckBox : public TWkCommonControl<QCheckBox> {
public:
    explicit TWkCheckBox(QWidget* parent = nullptr);
    ~TWkCheckBox() override;

    const std::string& DataField() const { return link_.FieldName(); }
    // Stored upper-cased; takes the field's display label as caption when
    // the field exists.
    void SetDataField(const std::string& name);
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* ds);
    TField* Field() const { return link_.Field(); }
    TWkFieldDataLink& DataLink() { return link_; }

    uint16_t OffSet() const { return offSet_; }
    void SetOffSet(uint16_t v) { offSet_ = v; }
    uint16_t DataLength() const { return dataLength_; }
    void SetDataLength(uint16_t v) { dataLength_ = v; }
    // Both values keep (and give back) only their first DataLength characters.
    std::string ValueForTrue() const;
    void SetValueForTrue(const std::string& v);
    std::string ValueForFalse() const;
    void SetValueForFalse(const std::string& v);
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool v) { caseSensitive_ = v; }
    bool AllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool v);

    TCheckBoxState State() const;
    void SetState(TCheckBoxState s);
    bool Checked() const { return State() == cbChecked; }
    // Ignored for a bound box whose link is inactive.
    virtual void SetChecked(bool v);
    // A click: bound, the record is edited and written at once; a failed
    // write gives the box the focus, shows the field again and raises.
    virtual void Toggle();

    bool IsNull() const { return isNull_; }
    bool IsReadOnly() const { return readOnly_; }

protected:
    virtual void DataChange();
    virtual void EditingChange();
    virtual void UpdateData();
    // Qt's click step: runs Toggle; an error goes to the user as a message.
    void nextCheckState() override;

private:
    bool Bound() const { return link_.DataSource() != nullptr; }
    // Checks type and size of the field; returns the field padded to its size.
    std::string PaddedFieldText() const;
    bool Matches(const std::string& slice, const std::string& value) const;
    void ShowState(TCheckBoxState s);

    TWkFieldDataLink link_;
    uint16_t offSet_ = 1;
    uint16_t dataLength_ = 1;
    std::string valueForTrue_ = "T";
    std::string valueForFalse_ = "F";
    bool caseSensitive_ = false;
    bool allowGrayed_ = false;
    bool isNull_ = true;
    bool readOnly_ = true;   // not editing
};

// ---------------------------------------------------------------- list view
// A report-style list (columns; item caption in column 0, sub-items after)
// whose pop-up menu offers the worksheet export.
class TWkListView : public TWkCommonControl<QTreeWidget> {
public:
    explicit TWkListView(QWidget* parent = nullptr, const std::string& name = {});
    ~TWkListView() override;

    QMenu* PopupMenu() const { return popup_; }
    void SetPopupMenu(QMenu* menu) { popup_ = menu; }
    QMenu* InternalPopup() const { return internal_; }
    // After the window is built: an outside pop-up menu gets the export items
    // unless it has an export item already.
    void Loaded();

    // Writes the columns wider than 1 pixel and every item to a worksheet
    // file; false on an item with fewer sub-items than columns or a write error.
    bool ExportListToXls(const std::string& fileName) const;
    // The pop-up item: runs SaveHandler when set, else the shared save
    // dialogs with this view's export.
    void SaveListAsXls();
    std::function<void(TWkListView& view)> SaveHandler;

private:
    void AddExportItems(QMenu* menu);
    static bool HasExportItem(const QMenu* menu);

    QPointer<QMenu> popup_;
    QMenu* internal_ = nullptr;
};

// ---------------------------------------------------------------- radio group
class TWkRadioGroup : public TWkCommonControl<QGroupBox> {
public:
    explicit TWkRadioGroup(QWidget* parent = nullptr);

    bool DrawBorder() const { return drawBorder_; }
    void SetDrawBorder(bool v);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool v);

    void SetItems(const std::vector<std::string>& items);
    int ItemCount() const;
    int ItemIndex() const;           // -1: none
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool drawBorder_ = true;
    bool ctl3D_ = true;
    QButtonGroup* group_;
};

// ---------------------------------------------------------------- status bar
// Registered with the focus controller for its lifetime.
class TWkStatusBar : public TWkCommonControl<QStatusBar> {
public:
    explicit TWkStatusBar(QWidget* parent = nullptr);
    ~TWkStatusBar() override;
    int HintPanelIndex = 1;
};

// ---------------------------------------------------------------- bevel
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };
enum TCtl3DStyle { csSingleBorder, csDoubleBorder };

class TWkBevel : public TWkCommonControl<QWidget> {
public:
    explicit TWkBevel(QWidget* parent = nullptr);

    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape v) { shape_ = v; update(); }
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle v) { style_ = v; update(); }
    TCtl3DStyle Ctl3DStyle() const { return ctl3DStyle_; }
    void SetCtl3DStyle(TCtl3DStyle v) { ctl3DStyle_ = v; update(); }
    std::function<void(TWkBevel&)> OnPaint;   // after every paint

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
    TCtl3DStyle ctl3DStyle_ = csSingleBorder;
};

// ---------------------------------------------------------------- image
class TWkImage : public TWkCommonControl<QLabel> {
public:
    explicit TWkImage(QWidget* parent = nullptr) : TWkCommonControl(parent) {}
    std::function<void(TWkImage&)> OnMouseEnter, OnMouseLeave;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// ---------------------------------------------------------------- thin wrappers
class TWkProgressBar : public TWkCommonControl<QProgressBar> {
public:
    explicit TWkProgressBar(QWidget* parent = nullptr) : TWkCommonControl(parent) {}
};
class TWkRadioButton : public TWkCommonControl<QRadioButton> {
public:
    explicit TWkRadioButton(QWidget* parent = nullptr) : TWkCommonControl(parent) {}
};
class TWkRichEdit : public TWkCommonControl<QTextEdit> {
public:
    explicit TWkRichEdit(QWidget* parent = nullptr) : TWkCommonControl(parent) {}
};
class TWkTreeView : public TWkCommonControl<QTreeWidget> {
public:
    explicit TWkTreeView(QWidget* parent = nullptr) : TWkCommonControl(parent) {}
};

// A memo showing a field's text; typing marks the link modified and the
// text is written when the record is updated or the memo loses the focus.
class TWkDBMemo : public TWkCommonControl<QPlainTextEdit> {
public:
    explicit TWkDBMemo(QWidget* parent = nullptr);
    ~TWkDBMemo() override;

    const std::string& DataField() const { return link_.FieldName(); }
    void SetDataField(const std::string& name) { link_.SetFieldName(name); }
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* ds) { link_.SetDataSource(ds); }
    TWkFieldDataLink& DataLink() { return link_; }
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase v);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowField();
    void TextEdited();
    std::string CasedText(const std::string& text) const;

    TWkFieldDataLink link_;
    TEditCharCase charCase_ = ecNormal;
    bool showing_ = false;
    bool entering_ = false;
};

// ---------------------------------------------------------------- no code of their own
class TWkSplitter : public QSplitter { public: using QSplitter::QSplitter; };
class TWkGroupBox : public QGroupBox { public: using QGroupBox::QGroupBox; };
class TWkTimer : public QTimer { public: using QTimer::QTimer; };
class TWkDataSource : public TDataSource {};
