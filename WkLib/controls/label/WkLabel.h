#pragma once
// Companion label and panel, and the data-driven areas.
//
// TWkLabel follows a control (FocusControl): its font colour turns to
// FocusFontColor while the control has the focus and it moves with the
// control. Bound to a field it shows the field's display text. A click opens
// a zoom window of field values, or a locate dialog that searches the
// companion edit's data set.
//
// TWkPanel follows a control the same way (focus colours, enabled state,
// position), shows a bound field and can draw a picture with a frame.
//
// TWkArea (a panel) and TWkPageArea (a tab widget; TKivPageArea has no code
// of its own) enable and disable their in-house children by the state of a
// data set: editing, inserting or browsing. Without a data source an area
// counts as editing.
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/WkCommon.h"
#include "common/WkCompanionLink.h"
#include "common/WkFieldDataLink.h"
#include "spock/WkSpock.h"

class TWkLabel;
class QMoveEvent;

// One field of the zoom window.
class TZoomItem {
public:
    TZoomItem() = default;
    explicit TZoomItem(const std::string& dataField) { SetDataField(dataField); }
    const std::string& DataField() const { return dataField_; }
    void SetDataField(const std::string& v);   // stored upper-cased
    std::string DisplayName() const { return dataField_; }

private:
    std::string dataField_;
};
using TZoomItems = std::vector<TZoomItem>;

// The zoom switch and its data source. Zoom and locate exclude each other:
// switching one on switches the other off.
class TZoomOptions {
public:
    explicit TZoomOptions(TWkLabel* label) : label_(label) {}
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    TDataSource* DataSource = nullptr;

private:
    friend class TWkLabel;
    TWkLabel* label_;
    bool enabled_ = false;
};

// Moves a companion by the movement of the control it follows.
void FollowControl(QWidget* companion, const QMoveEvent* controlMove);

// What label and panel share: the properties object, the bound field shown
// as the caption, the link to the followed control and the colours saved
// while that control has the focus.
class TWkCompanionLabel : public QLabel, public IWkCompanion {
public:
    explicit TWkCompanionLabel(QWidget* parent = nullptr);
    ~TWkCompanionLabel() override;

    TCommonProperties* CommonProperties() const { return props_.get(); }

    // ---- binding: with a data source the caption is the field's display text ----
    const std::string& DataField() const { return link_.FieldName(); }
    void SetDataField(const std::string& v);
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* ds);
    TWkFieldDataLink& DataLink() { return link_; }

    QWidget* FocusControl() const { return companion_.Control(); }
    void SetColor(TColor v);
    void SetFontColor(TColor v);

protected:
    virtual void DataChange();
    virtual void ActiveChange();
    // Follows control; onGone runs once the control was destroyed.
    void FollowCompanion(QWidget* control, std::function<void()> onGone = nullptr);
    // Stops following and puts the own colours back.
    void DropCompanion();
    virtual bool CompanionEvent(QWidget* control, QEvent* event) = 0;
    // Takes the focus colours (background only when focusColor is given).
    void ShowFocusColors(const TColor* focusColor, TColor focusFontColor);
    void HideFocusColors() { colors_.Restore(this); }

private:
    std::unique_ptr<TCommonProperties> props_;
    TWkCompanionLink companion_;
    TWkSavedColors colors_;
    TWkFieldDataLink link_;
};

class TWkLabel : public TWkCompanionLabel {
    friend class TZoomOptions;

public:
    explicit TWkLabel(QWidget* parent = nullptr);
    ~TWkLabel() override;

    // Written only while not bound.
    std::string Caption() const { return AnsiStr(text()); }
    void SetCaption(const std::string& v);

    // ---- companion ----
    void SetFocusControl(QWidget* control) override;
    TColor FocusColor() const { return focusColor_; }   // kept; not applied
    virtual void SetFocusColor(TColor v) { focusColor_ = v; }
    TColor FocusFontColor() const { return focusFontColor_; }
    virtual void SetFocusFontColor(TColor v) { focusFontColor_ = v; }
    // The companion was a Spock edit with a DataField when it was linked.
    bool BoundCompanion() const { return boundCompanion_; }

    bool Transparent() const { return !autoFillBackground(); }
    void SetTransparent(bool v) { setAutoFillBackground(!v); }

    // ---- zoom and locate ----
    TZoomItems ZoomItems;
    TZoomOptions& ZoomOptions() { return zoomOptions_; }
    bool LocateEnabled() const { return locateEnabled_; }
    void SetLocateEnabled(bool v);

    virtual bool CanLocate() const;
    virtual bool CanZoom() const;
    // Opens the zoom window, or closes it when it is open (from: the window
    // asking to close itself, which is then released later).
    virtual void ToggleZoom(QWidget* from = nullptr);
    QWidget* ZoomWindow() const { return zoom_; }
    // Modal: searches the companion's data set for the typed value.
    virtual void ShowLocateDialog();
    QDialog* LocateDialog() const { return locate_; }
    static constexpr const char* kLocateEditName = "WkLocateEdit";

protected:
    virtual bool LocateEditKeyDown(QDialog* dialog, QKeyEvent* key);

    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

    bool CompanionEvent(QWidget* control, QEvent* event) override;

private:
    void BuildZoom();

    bool boundCompanion_ = false;
    TColor focusColor_ = clWindow;
    TColor focusFontColor_ = clRed;
    bool locateEnabled_ = true;
    TZoomOptions zoomOptions_{this};
    QPointer<QDialog> locate_;
    QPointer<QWidget> zoom_;
};

enum TWkPanelKind { pkExternal, pkInternal };

class TWkPanel : public TWkCompanionLabel {
    Q_OBJECT

public:
    explicit TWkPanel(QWidget* parent = nullptr);
    ~TWkPanel() override;

    void SetFocusControl(QWidget* control) override;
    TColor FocusColor = cl3DLight;          // background while the companion has the focus
    TColor FocusFontColor = clWindowText;   // font colour while the companion has the focus
    TWkPanelKind PanelKind = pkExternal;    // kept; not read

    std::string Caption() const { return AnsiStr(text()); }
    void SetCaption(const std::string& v) { setText(QtStr(v)); }

    // Drawn at the top left inside a frame.
    QPixmap Picture;

    // A panel holding a layout needs the room of its controls (a label's
    // own hints know only its caption).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    std::function<void(TWkPanel&)> OnMouseEnter, OnMouseLeave;

protected:
    bool CompanionEvent(QWidget* control, QEvent* event) override;
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

};

// Draws a panel's or area's picture at the top left with its frame.
void PaintPicture(QWidget* w, const QPixmap& picture);

// ---- areas ----

class IWkArea {
public:
    virtual ~IWkArea() = default;
    virtual bool Active() const = 0;
    virtual void SetActive(bool v) = 0;
    virtual QWidget* AreaWidget() = 0;
};

// Connects an area to its data source: editing or inserting activates the
// area, browsing deactivates it.
class TAreaDataLink : public TDataLink {
public:
    explicit TAreaDataLink(IWkArea* area) : area_(area) {}
    ~TAreaDataLink() override { SetDataSource(nullptr); }
    // The data set's state; dsEdit without a data set.
    TDataSetState State() const;
    // Shows the page that holds the control bound to the field.
    void FocusControl(TField* field);

protected:
    void EditingChanged() override;
    void DataSetChanged() override;
    void ActiveChanged() override;

private:
    bool CanAct() const;
    IWkArea* area_;
};

// Enables and disables the in-house children of container (those whose
// properties hold ocDoControl) for the area's state, hands the lookup
// settings to lookup edits, and focuses the first tab stop when asked.
void ApplyAreaState(QWidget* container, bool activate, TDataSetState state, bool focusFirst,
                    const TWkLookUpFunction& lookUpFunction, const TWkFormClass& lookUpFormClass);

// The part both areas share.
class TWkAreaCore {
public:
    using TNotifyEvent = std::function<void(QWidget&)>;
    TNotifyEvent BeforeActivate, AfterActivate, BeforeDeactivate, AfterDeactivate;
    TWkLookUpFunction LookUpFunction;
    TWkFormClass LookUpFormClass;

protected:
    void ActivateArea(QWidget* self, QWidget* container, bool active, TDataSetState state);
};

class TWkArea : public TWkCommonControl<QFrame>, public IWkArea, public TWkAreaCore {
public:
    explicit TWkArea(QWidget* parent = nullptr);
    ~TWkArea() override;

    bool Active() const override { return active_; }
    void SetActive(bool v) override;
    QWidget* AreaWidget() override { return this; }
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* ds) { link_.SetDataSource(ds); }
    TAreaDataLink& DataLink() { return link_; }
    QPixmap Picture;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool active_ = true;
    TAreaDataLink link_{this};
};

class TWkPageArea : public QTabWidget, public IWkArea, public TWkAreaCore {
public:
    explicit TWkPageArea(QWidget* parent = nullptr);
    ~TWkPageArea() override;

    bool Active() const override { return active_; }
    void SetActive(bool v) override;
    QWidget* AreaWidget() override { return this; }
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* ds) { link_.SetDataSource(ds); }
    TAreaDataLink& DataLink() { return link_; }
    bool AutoChangePages = false;   // kept; not read

    std::function<void(TWkPageArea&)> OnChange;
    // First and last focusable tab stops of the active page at the last activation.
    QWidget* FirstControl() const { return first_; }
    QWidget* LastControl() const { return last_; }

private:
    void PageChanged();
    void RecordTabStops();

    bool active_ = true;
    QPointer<QWidget> first_, last_;
    TAreaDataLink link_{this};
};

class TKivPageArea : public TWkPageArea {
public:
    using TWkPageArea::TWkPageArea;
};

// The companions a Spock edit creates for itself.
QLabel* NewWkLabelCompanion(QWidget* parent);
QLabel* NewWkPanelCompanion(QWidget* parent);
