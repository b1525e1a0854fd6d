/*
 * Provides labels and panels that sit beside an edit control: they follow it when it moves, take
 * focus colours when it gains focus, and can show a data field. It also provides areas that enable
 * or disable their child controls according to the data set's edit state. TWkCompanionLabel holds
 * the shared field link, the followed control and the saved colours; TWkLabel adds a zoom window
 * and a locate dialog on a left click, and TWkPanel adds the mirrored enabled state and a framed
 * picture. TAreaDataLink calls SetActive on its area when the data set enters or leaves edit or
 * insert. TWkArea and TWkPageArea then run ApplyAreaState over their children or their current
 * page, with before and after events around it.
 */
#include "label/WkLabel.h"

#include <QLayout>
#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <algorithm>
#include <vector>

#include "KivText.h"
#include "buttons/WkButtons.h"
#include "spock/WkSpockDate.h"
#include "spock/WkSpockFloat.h"

// ---------------------------------------------------------------- helpers

void FollowControl(QWidget* companion, const QMoveEvent* controlMove) {
    // Shifts the companion by the distance the control moved, so it keeps its offset; a move from
    // (10,20) to (15,20) shifts it 5 pixels right.
    if (!companion || !controlMove) return;
    const QPoint delta = controlMove->pos() - controlMove->oldPos();
    if (!delta.isNull()) companion->move(companion->pos() + delta);
}

namespace {
// The screen rectangle a window at p should stay inside.
QRect ScreenRectAt(const QPoint& p) {
    // Falls back to the primary screen when the point is on no screen, and to a large square when
    // there is no screen at all.
    QScreen* s = QGuiApplication::screenAt(p);
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
}

// The locate dialog's edit: one of the companion's kind.
TWkSpockCustom* NewLocateEdit(const TWkSpockCustom* companion, QWidget* parent) {
    // A companion of none of these kinds gives null, and ShowLocateDialog then opens nothing.
    if (dynamic_cast<const TWkSpockFloat*>(companion)) return new TWkSpockFloat(parent);
    if (dynamic_cast<const TWkSpockDate*>(companion)) return new TWkSpockDate(parent);
    if (dynamic_cast<const TWkSpockEdit*>(companion)) return new TWkSpockEdit(parent);
    return nullptr;
}
}  // namespace

// Draws the picture at the top-left and a 3-pixel frame inset from the widget's edge, over what
// the widget already painted; a null picture draws nothing, not even the frame.
void PaintPicture(QWidget* w, const QPixmap& picture) {
    if (picture.isNull()) return;
    QPainter p(w);
    p.drawPixmap(0, 0, picture);
    QPen pen(QColor(199, 207, 220));
    pen.setWidth(3);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(w->rect().adjusted(1, 1, -2, -2));
}

QLabel* NewWkLabelCompanion(QWidget* parent) { return new TWkLabel(parent); }
QLabel* NewWkPanelCompanion(QWidget* parent) { return new TWkPanel(parent); }

// ---------------------------------------------------------------- zoom items

void TZoomItem::SetDataField(const std::string& v) { dataField_ = AnsiUpperCase(v); }

// Enabling zoom turns locate off on the owning label, so a click does only one of the two;
// SetLocateEnabled does the reverse.
void TZoomOptions::SetEnabled(bool v) {
    enabled_ = v;
    if (v && label_) label_->locateEnabled_ = false;
}

// ---------------------------------------------------------------- companion label

TWkCompanionLabel::TWkCompanionLabel(QWidget* parent) : QLabel(parent), link_(this) {
    props_ = std::make_unique<TCommonProperties>(this);
    // The field link's notifications refresh the shown text.
    link_.OnDataChange = [this](TWkFieldDataLink&) { DataChange(); };
    link_.OnActiveChange = [this](TWkFieldDataLink&) { ActiveChange(); };
}

// Stops following the control and restores the colours first, then clears the callbacks before
// detaching, so detaching cannot call back into a label that is being destroyed.
TWkCompanionLabel::~TWkCompanionLabel() {
    DropCompanion();
    link_.OnDataChange = link_.OnActiveChange = nullptr;
    link_.SetDataSource(nullptr);
    props_.reset();
}

// Field names are kept in upper case.
void TWkCompanionLabel::SetDataField(const std::string& v) {
    link_.SetFieldName(AnsiUpperCase(v));
    DataChange();
}

void TWkCompanionLabel::SetDataSource(TDataSource* ds) {
    link_.SetDataSource(ds);
    DataChange();
}

void TWkCompanionLabel::DataChange() {
    // Without a data source the text set by SetCaption or setText stays; with one, a missing field
    // shows empty.
    if (!DataSource()) return;
    TField* f = link_.Field();
    setText(f ? QtStr(f->DisplayText()) : QString());
}

void TWkCompanionLabel::ActiveChange() {
    DataChange();
    update();
}

void TWkCompanionLabel::SetColor(TColor v) { SetPaletteRole(this, QPalette::Window, ColorToQColor(v)); }
void TWkCompanionLabel::SetFontColor(TColor v) { SetPaletteRole(this, QPalette::WindowText, ColorToQColor(v)); }

// Restoring the saved colours here undoes any focus colours still showing when the companion is
// dropped.
void TWkCompanionLabel::DropCompanion() {
    companion_.Drop();
    colors_.Restore(this);
}

// Any previous companion is dropped first, so only one control is followed. The last callback runs
// the caller's onGone and then drops the companion.
void TWkCompanionLabel::FollowCompanion(QWidget* control, std::function<void()> onGone) {
    DropCompanion();
    companion_.Follow(
        this, control, [this](QWidget* c, QEvent* e) { return CompanionEvent(c, e); },
        [this, onGone = std::move(onGone)] {
            if (onGone) onGone();
            DropCompanion();
        });
}

void TWkCompanionLabel::ShowFocusColors(const TColor* focusColor, TColor focusFontColor) {
    // Saves the current colours before changing them so they can be restored; a null focusColor
    // leaves the background as it is.
    colors_.Save(this);
    if (focusColor) SetColor(*focusColor);
    SetFontColor(focusFontColor);
}

// ---------------------------------------------------------------- TWkLabel

TWkLabel::TWkLabel(QWidget* parent) : TWkCompanionLabel(parent) { SetTransparent(true); }

TWkLabel::~TWkLabel() {
    if (zoom_) delete zoom_.data();
    DropCompanion();
}

// The caption shows only while no data source is set; with one, the field's text wins.
void TWkLabel::SetCaption(const std::string& v) {
    if (!DataSource()) setText(QtStr(v));
}

void TWkLabel::SetFocusControl(QWidget* control) {
    QWidget* old = FocusControl();
    // The previous control is unlinked only if it still points to this label.
    if (old && old != control) {
        if (auto* edit = dynamic_cast<TWkSpockCustom*>(old); edit && edit->WkLabel() == this) edit->SetWkLabel(nullptr);
    }
    auto* edit = dynamic_cast<TWkSpockCustom*>(control);
    // Locate is offered only for an edit bound to a field; the flag is cleared when that control
    // goes away.
    boundCompanion_ = edit && !edit->DataField().empty();
    FollowCompanion(control, [this] { boundCompanion_ = false; });
    setBuddy(control);
}

// Returns false for every event, so the control still gets to handle it.
bool TWkLabel::CompanionEvent(QWidget*, QEvent* e) {
    switch (e->type()) {
    case QEvent::FocusIn: ShowFocusColors(nullptr, focusFontColor_); break;
    case QEvent::FocusOut: HideFocusColors(); break;
    case QEvent::Move: FollowControl(this, static_cast<QMoveEvent*>(e)); break;
    default: break;
    }
    return false;
}

void TWkLabel::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange) update();
}

// ---- zoom and locate ----

void TWkLabel::SetLocateEnabled(bool v) {
    // Locate and zoom exclude each other; turning one on turns the other off.
    locateEnabled_ = v;
    if (v) zoomOptions_.enabled_ = false;
}

// Zoom needs a data source with a data set, at least one zoom item, and zoom enabled.
bool TWkLabel::CanZoom() const {
    return zoomOptions_.DataSource && zoomOptions_.DataSource->DataSet() && !ZoomItems.empty() && zoomOptions_.Enabled();
}

// Locate needs the focus control to be an edit bound to a field of a data set that is neither in
// edit nor in insert, with locate enabled and the edit bound when it was set.
bool TWkLabel::CanLocate() const {
    auto* edit = dynamic_cast<TWkSpockCustom*>(FocusControl());
    if (!edit || !edit->DataSource() || !edit->DataSource()->DataSet() || edit->DataField().empty()) return false;
    const TDataSetState st = edit->DataSource()->DataSet()->State();
    return st != dsEdit && st != dsInsert && locateEnabled_ && boundCompanion_;
}

void TWkLabel::enterEvent(QEnterEvent* e) {
    QLabel::enterEvent(e);
    // The hand cursor shows only when a click would do something.
    if (CanLocate() || CanZoom()) setCursor(Qt::PointingHandCursor);
    else unsetCursor();
}

void TWkLabel::leaveEvent(QEvent* e) {
    QLabel::leaveEvent(e);
    unsetCursor();
}

void TWkLabel::mousePressEvent(QMouseEvent* e) {
    QLabel::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    try {
        // Zoom comes first when enabled. A failure while building the window or searching is shown
        // as a message.
        if (zoomOptions_.Enabled()) ToggleZoom();
        else if (CanLocate()) ShowLocateDialog();
    } catch (const std::exception& ex) {
        WkShowMessage(ex.what());
    }
}

namespace {
// Closing the zoom window (hiding it) toggles it away.
class ZoomCloser : public QObject {
public:
    ZoomCloser(TWkLabel* label, QObject* parent) : QObject(parent), label_(label) {}

protected:
    // When the zoom window hides (its close button, say), the label is told which window it was,
    // so ToggleZoom defers the deletion; the event itself is never consumed.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Hide && label_->ZoomWindow() == watched)
            label_->ToggleZoom(static_cast<QWidget*>(watched));
        return false;
    }

private:
    TWkLabel* label_;
};
}  // namespace

// A second call closes the open window. zoom_ is cleared before deletion, so a Hide raised during
// deletion finds no zoom window and does not toggle again.
void TWkLabel::ToggleZoom(QWidget* from) {
    if (zoom_) {
        QWidget* w = zoom_;
        zoom_ = nullptr;
        if (from == w) w->deleteLater();   // still inside its own handling
        else delete w;
        return;
    }
    BuildZoom();
}

// Builds a tool window with one row per zoom item: a right-aligned caption panel and a value panel
// bound to the item's field, 19 pixels high and 20 apart. Column widths are the widest caption
// plus 8 and the largest field display width times 12; display widths 10 and 30 give a 360-pixel
// value column. An exception at any step deletes the half-built window and is rethrown.
void TWkLabel::BuildZoom() {
    auto* w = new QWidget(this, Qt::Tool | Qt::WindowStaysOnTopHint);
    try {
        w->setWindowTitle(text());
        TDataSet* ds = zoomOptions_.DataSource ? zoomOptions_.DataSource->DataSet() : nullptr;
        if (!ds) throw EKivException("Zoom sem fonte de dados");
        std::vector<TWkPanel*> values, descrs;
        int y = 1, valueWidth = 0, labelWidth = 0;
        const QFontMetrics fm(font());
        for (size_t i = 0; i < ZoomItems.size(); ++i) {
            const TField& f = ds->FieldByName(ZoomItems[i].DataField());
            auto* v = new TWkPanel(w);
            v->setObjectName(QStringLiteral("pnlValue%1").arg(i));
            v->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            v->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            v->setMargin(2);
            v->setGeometry(0, y, v->width(), 19);
            v->SetDataSource(zoomOptions_.DataSource);
            v->SetDataField(ZoomItems[i].DataField());
            auto* d = new TWkPanel(w);
            d->setObjectName(QStringLiteral("pnlDescr%1").arg(i));
            d->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            d->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            d->setMargin(2);
            d->setGeometry(1, y, d->width(), 19);
            d->SetFontColor(clNavy);
            d->SetCaption(f.DisplayLabel() + ":");
            valueWidth = std::max(valueWidth, f.DisplayWidth() * 12);
            labelWidth = std::max(labelWidth, fm.horizontalAdvance(d->text()) + 8);
            values.push_back(v);
            descrs.push_back(d);
            y += 20;
        }
        // Second pass: once all widths are known, every caption gets the same width and every
        // value panel starts 2 pixels right of it.
        for (size_t i = 0; i < values.size(); ++i) {
            descrs[i]->resize(labelWidth, 19);
            values[i]->setGeometry(labelWidth + 2, values[i]->y(), valueWidth + 2, 19);
        }
        // The height is the next free y, which is 1 plus 20 per item; 3 items give 61.
        w->setFixedSize(labelWidth + valueWidth + 5, y);
        // Opens below the label. It is pushed left to stay on screen, and placed above the label
        // when it would pass the bottom edge.
        QPoint at = mapToGlobal(QPoint(0, height()));
        const QRect screen = ScreenRectAt(at);
        if (at.x() + w->width() > screen.right() + 1) at.rx() -= at.x() + w->width() - screen.right() - 1;
        if (at.y() + w->height() > screen.bottom() + 1) at.ry() = mapToGlobal(QPoint(0, 0)).y() - w->height();
        w->move(at);
        zoom_ = w;
        // The closer is a child of the window, so it is deleted with it.
        w->installEventFilter(new ZoomCloser(this, w));
        w->show();
    } catch (...) {
        zoom_ = nullptr;
        delete w;
        throw;
    }
}

namespace {
class LocateKeys : public QObject {
public:
    LocateKeys(QDialog* dialog, std::function<bool(QKeyEvent*)> handler)
        : QObject(dialog), handler_(std::move(handler)) {}

protected:
    // Only key presses reach the handler, and its result decides whether the key is consumed.
    bool eventFilter(QObject*, QEvent* e) override {
        return e->type() == QEvent::KeyPress && handler_(static_cast<QKeyEvent*>(e));
    }

private:
    std::function<bool(QKeyEvent*)> handler_;
};
}  // namespace

// Opens a modal dialog under the companion edit, holding an edit of the same kind, and searches
// the companion's field on Enter. The unique_ptr deletes the dialog on every return, including
// when no edit kind matches.
void TWkLabel::ShowLocateDialog() {
    auto* companion = dynamic_cast<TWkSpockCustom*>(FocusControl());
    if (!companion) return;
    auto* dialog = new QDialog(this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    std::unique_ptr<QDialog> owner(dialog);
    TWkSpockCustom* edit = NewLocateEdit(companion, dialog);
    if (!edit) return;
    dialog->setFixedSize(342, 93);
    dialog->setWindowTitle(QtStr("Procurar por <" + AnsiStr(text()) + ">"));
    auto* prompt = new QLabel(QString::fromUtf16(u"Informe o valor que você procura"), dialog);
    prompt->move(4, 4);
    edit->setObjectName(kLocateEditName);
    edit->setGeometry(4, 20, 325, 21);
    edit->SetText("");
    auto* bar = new QStatusBar(dialog);
    bar->setSizeGripEnabled(false);
    auto* enterHint = new QLabel(QStringLiteral("<ENTER> - Procurar"), bar);
    enterHint->setFixedWidth(110);
    bar->addWidget(enterHint);
    bar->addWidget(new QLabel(QStringLiteral("<ESC> - Sair"), bar), 1);
    bar->setGeometry(0, 93 - 20, 342, 20);

    // Placed just under the companion and clamped so the whole dialog stays on its screen; a
    // dialog wider than the screen sticks to the left edge.
    const QPoint origin = companion->mapToGlobal(QPoint(0, 0));
    QPoint at(origin.x() - 3, origin.y() + companion->height() - 1);
    const QRect screen = ScreenRectAt(at);
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - dialog->width())));
    at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - dialog->height())));
    dialog->move(at);

    // One filter watches the dialog and the edit, so Enter and Esc work wherever the focus is.
    auto* keys = new LocateKeys(dialog, [this, dialog](QKeyEvent* k) { return LocateEditKeyDown(dialog, k); });
    dialog->installEventFilter(keys);
    edit->installEventFilter(keys);
    // locate_ is set only while exec runs.
    locate_ = dialog;
    edit->setFocus();
    dialog->exec();
    locate_ = nullptr;
}

// Esc rejects the dialog. Enter runs a case-insensitive, partial-key Locate on the companion's
// field and closes the dialog only on a match; other keys pass on. A failed search shows a message
// and keeps the dialog open.
bool TWkLabel::LocateEditKeyDown(QDialog* dialog, QKeyEvent* key) {
    if (key->key() == Qt::Key_Escape) {
        dialog->reject();
        return true;
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* companion = dynamic_cast<TWkSpockCustom*>(FocusControl());
    auto* edit = dialog->findChild<TWkSpockCustom*>(kLocateEditName);
    // Enter is consumed even when either control is missing.
    if (!companion || !edit) return true;
    TDataSet* ds = companion->DataSource() ? companion->DataSource()->DataSet() : nullptr;
    try {
        if (ds && ds->Locate(companion->DataField(), edit->Text(), loCaseInsensitive | loPartialKey)) {
            dialog->accept();
            return true;
        }
    } catch (const std::exception& ex) {
        WkShowMessage(ex.what());
        return true;
    }
    WkShowMessage("Não encontrado", TWkMsgKind::Information);
    return true;
}

// ---------------------------------------------------------------- TWkPanel

TWkPanel::TWkPanel(QWidget* parent) : TWkCompanionLabel(parent) {
    setAutoFillBackground(true);
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
}

TWkPanel::~TWkPanel() { DropCompanion(); }

// The panel's size grows to fit a layout placed on it, as well as its own text.
QSize TWkPanel::sizeHint() const {
    const QSize own = TWkCompanionLabel::sizeHint();
    return layout() ? own.expandedTo(layout()->totalSizeHint()) : own;
}

QSize TWkPanel::minimumSizeHint() const {
    const QSize own = TWkCompanionLabel::minimumSizeHint();
    return layout() ? own.expandedTo(layout()->totalMinimumSize()) : own;
}

// Unlike TWkLabel, a panel follows any control and sets no buddy.
void TWkPanel::SetFocusControl(QWidget* control) {
    QWidget* old = FocusControl();
    if (old && old != control) {
        if (auto* edit = dynamic_cast<TWkSpockCustom*>(old); edit && edit->WkPanel() == this) edit->SetWkPanel(nullptr);
    }
    FollowCompanion(control);
}

bool TWkPanel::CompanionEvent(QWidget* control, QEvent* e) {
    switch (e->type()) {
    // The panel mirrors the control's enabled state.
    case QEvent::EnabledChange: setEnabled(control->isEnabled()); break;
    case QEvent::FocusIn: ShowFocusColors(&FocusColor, FocusFontColor); break;
    case QEvent::FocusOut: HideFocusColors(); break;
    case QEvent::Move: FollowControl(this, static_cast<QMoveEvent*>(e)); break;
    default: break;
    }
    return false;
}

void TWkPanel::paintEvent(QPaintEvent* e) {
    QLabel::paintEvent(e);
    PaintPicture(this, Picture);
}

void TWkPanel::enterEvent(QEnterEvent* e) {
    QLabel::enterEvent(e);
    if (OnMouseEnter) OnMouseEnter(*this);
}

void TWkPanel::leaveEvent(QEvent* e) {
    QLabel::leaveEvent(e);
    if (OnMouseLeave) OnMouseLeave(*this);
}

// ---------------------------------------------------------------- areas

TDataSetState TAreaDataLink::State() const {
    // With no data set, the state reads as dsEdit.
    TDataSet* ds = DataSet();
    return ds ? ds->State() : dsEdit;
}

// Nothing is done while the data set's controls are disabled.
bool TAreaDataLink::CanAct() const {
    TDataSet* ds = DataSet();
    return area_ && ds && ds->Active() && !ds->ControlsDisabled();
}

// The area is active only while the data set is in edit or insert.
void TAreaDataLink::EditingChanged() {
    if (!CanAct()) return;
    const TDataSetState st = DataSet()->State();
    area_->SetActive(st == dsEdit || st == dsInsert);
}

void TAreaDataLink::DataSetChanged() { EditingChanged(); }

// A change of active state makes the area inactive, but only while the data set is open and its
// controls are enabled.
void TAreaDataLink::ActiveChanged() {
    if (CanAct()) area_->SetActive(false);
}

void TAreaDataLink::FocusControl(TField* field) {
    // Page areas only: finds the edit or panel on the same data source that is bound to the field,
    // and brings its tab sheet forward.
    if (!area_ || !field || !dynamic_cast<TWkPageArea*>(area_)) return;
    for (QWidget* w : area_->AreaWidget()->findChildren<QWidget*>()) {
        TWkFieldDataLink* link = nullptr;
        if (auto* e = dynamic_cast<TWkSpockCustom*>(w)) link = &e->DataLink();
        else if (auto* p = dynamic_cast<TWkPanel*>(w)) link = &p->DataLink();
        if (link && link->DataSource() == DataSource() && link->Field() == field) {
            ActivateOwnerTabSheet(w);
            return;
        }
    }
}

namespace {
// Labels and speed buttons are drawn on their parent; they take no part.
bool IsWindowed(const QWidget* w) {
    // Panels count although they derive from QLabel; other labels, speed buttons and top-level
    // windows do not.
    if (dynamic_cast<const TWkPanel*>(w)) return true;
    if (qobject_cast<const QLabel*>(w)) return false;
    return !dynamic_cast<const TWkSpeedButton*>(w) && !w->isWindow();
}

void SetTextColor(QWidget* w, TColor c) {
    if (auto* e = dynamic_cast<TWkSpockCustom*>(w)) e->SetFontColor(c);
    else SetPaletteRole(w, QPalette::Text, ColorToQColor(c));
}

void SetBackground(QWidget* w, TColor c) {
    if (auto* e = dynamic_cast<TWkSpockCustom*>(w)) {
        e->SetColor(c);
    } else {
        SetPaletteRole(w, QPalette::Base, ColorToQColor(c));
        SetPaletteRole(w, QPalette::Window, ColorToQColor(c));
    }
}

bool IsEditControl(const QWidget* w) {
    return w->inherits("QLineEdit") || w->inherits("QPlainTextEdit") || w->inherits("QTextEdit") ||
           w->inherits("QAbstractSpinBox");
}

void ApplyState(QWidget* container, bool activate, TDataSetState state, const TWkLookUpFunction& fn,
                const TWkFormClass& formClass) {
    // Every lookup edit among the direct children gets the area's lookup function and form class.
    // After that, only windowed children are searched further and, when they carry ocDoControl,
    // enabled or disabled.
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* e = dynamic_cast<TWkSpockCustom*>(child); e && e->EditKind() == ekLookup) {
            e->LookUpFunction = fn;
            e->LookUpFormClass = formClass;
        }
        if (!IsWindowed(child)) continue;
        if (!child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
            ApplyState(child, activate, state, fn, formClass);
        TCommonProperties* props = FindCommonProperties(child);
        if (!props || !props->OwnerCommands().Contains(ocDoControl)) continue;
        const TKivOwnerCommands oc = props->OwnerCommands();
        // A control is editable while active in insert, or in edit unless it is insert-only;
        // ocInverseBehave flips that. Example: active, dsEdit and ocInsertOnly give disabled;
        // adding ocInverseBehave gives enabled.
        const bool editable = activate && (state == dsInsert || (state == dsEdit && !oc.Contains(ocInsertOnly)));
        const bool enabled = oc.Contains(ocInverseBehave) ? !editable : editable;
        // The enabled state first: an edit saves its colours when it is disabled,
        // and the area's colours are the ones that must show.
        child->setEnabled(enabled);
        const TColor text = enabled ? clWindowText : clInactiveCaptionText;
        // A disabled insert-only control shows the button face while the area is active and the
        // window colour otherwise.
        if (!enabled && oc.Contains(ocInsertOnly)) SetBackground(child, activate ? clBtnFace : clWindow);
        if (IsEditControl(child)) SetTextColor(child, text);
    }
}

// Walks the focus chain after the container for the first enabled, visible, windowed descendant
// that takes Tab focus; the guard ends the walk on a chain that never comes back to the container.
QWidget* FirstTabStop(QWidget* container) {
    QWidget* w = container->nextInFocusChain();
    for (int guard = 0; w && w != container && guard < 10000; ++guard, w = w->nextInFocusChain()) {
        if (container->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() &&
            IsWindowed(w))
            return w;
    }
    return nullptr;
}

QWidget* LastTabStop(QWidget* container) {
    // Walks the focus chain backwards in the same way to find the last tab stop.
    QWidget* w = container->previousInFocusChain();
    for (int guard = 0; w && w != container && guard < 10000; ++guard, w = w->previousInFocusChain()) {
        if (container->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() &&
            IsWindowed(w))
            return w;
    }
    return nullptr;
}
}  // namespace

void ApplyAreaState(QWidget* container, bool activate, TDataSetState state, bool focusFirst,
                    const TWkLookUpFunction& lookUpFunction, const TWkFormClass& lookUpFormClass) {
    if (!container) return;
    ApplyState(container, activate, state, lookUpFunction, lookUpFormClass);
    // Focus moves only when the form is showing, so setting up a hidden form leaves the focus
    // alone.
    if (activate && focusFirst && container->window()->isVisible()) {
        if (QWidget* first = FirstTabStop(container)) first->setFocus(Qt::TabFocusReason);
    }
}

void TWkAreaCore::ActivateArea(QWidget* self, QWidget* container, bool active, TDataSetState state) {
    // The before and after events for the matching direction run around the state change, and
    // activation focuses the first tab stop.
    const TNotifyEvent& before = active ? BeforeActivate : BeforeDeactivate;
    if (before) before(*self);
    ApplyAreaState(container, active, state, true, LookUpFunction, LookUpFormClass);
    const TNotifyEvent& after = active ? AfterActivate : AfterDeactivate;
    if (after) after(*self);
}

// ---- TWkArea ----

TWkArea::TWkArea(QWidget* parent) : TWkCommonControl<QFrame>(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
}

TWkArea::~TWkArea() { link_.SetDataSource(nullptr); }

void TWkArea::SetActive(bool v) {
    // Activating always reapplies the state, even when already active, because the data set may
    // have moved between edit and insert; deactivating acts only on a change. An area with no
    // child widgets does nothing.
    const bool changed = v != active_;
    active_ = v;
    if ((v || changed) && !findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
        ActivateArea(this, this, v, link_.State());
}

void TWkArea::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    PaintPicture(this, Picture);
}

// ---- TWkPageArea ----

TWkPageArea::TWkPageArea(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
}

TWkPageArea::~TWkPageArea() {
    // Disconnected first, so page changes during destruction no longer reach PageChanged.
    disconnect(this, &QTabWidget::currentChanged, this, nullptr);
    link_.SetDataSource(nullptr);
}

void TWkPageArea::SetActive(bool v) {
    const bool changed = v != active_;
    active_ = v;
    // Only the current page is set; other pages get the state through PageChanged when they become
    // current.
    QWidget* page = currentWidget();
    if ((v || changed) && count() > 0 && page) {
        ActivateArea(this, page, v, link_.State());
        RecordTabStops();
    }
}

void TWkPageArea::PageChanged() {
    if (OnChange) OnChange(*this);
    // A newly shown page takes the area's current state, and then its first and last tab stops are
    // recorded.
    if (QWidget* page = currentWidget()) ActivateArea(this, page, active_, link_.State());
    RecordTabStops();
}

void TWkPageArea::RecordTabStops() {
    QWidget* page = currentWidget();
    // first_ and last_ are null when there is no page or no tab stop.
    first_ = page ? FirstTabStop(page) : nullptr;
    last_ = page ? LastTabStop(page) : nullptr;
}
