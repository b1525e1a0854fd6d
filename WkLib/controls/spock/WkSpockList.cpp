// The list kind of the Spock edits, the drop-down window, the list box and
// memo wrappers, and the caption line inside an edit.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "KivText.h"
#include "spock/WkSpock.h"

namespace {
// An event filter made of a function.
class TEventHook : public QObject {
public:
    // The hook is a child of its parent, so it is destroyed together with the drop-down window.
    TEventHook(QObject* parent, std::function<bool(QObject*, QEvent*)> fn) : QObject(parent), fn_(std::move(fn)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override { return fn_(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> fn_;
};

// Passed to SelectItem as a marker that means "use the text of the list box's current row" instead
// of a literal text.
const std::string kSelectedRow(1, '\xFF');
}  // namespace

// ---------------------------------------------------------------- drop-down window

TWkSpockForm::TWkSpockForm(TWkSpockCustom* edit)
    : QWidget(edit, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    // Shown without activation and never taking focus, so the edit keeps the keyboard and its
    // listener drives the list.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

// ---------------------------------------------------------------- TWkSpockList

TWkSpockList::TWkSpockList(TWkSpockCustom* edit) : edit_(edit) {
    // The listener registered here is removed in the destructor, so edit events stop reaching this
    // object.
    listener_ = AddWindowListener(edit->CommonProperties(),
                                  [this](QWidget* c, QEvent* e) { return EditListener(c, e); });
}

TWkSpockList::~TWkSpockList() {
    RemoveWindowListener(edit_->CommonProperties(), listener_);
    // The destructor deletes the window at once instead of deferring it, after detaching the hook.
    if (form_) {
        ReleaseListBox();
        form_->hide();
        delete form_.data();
    }
}

void TWkSpockList::ReleaseListBox() {
    // The hook calls into this object: once the list box is let go (its
    // window may outlive this object, waiting for its deferred deletion), no
    // event of it may reach here any more.
    if (listBox_ && hook_) {
        // Installed on the viewport as well, because mouse events reach the viewport and not the
        // list box itself.
        listBox_->removeEventFilter(hook_);
        listBox_->viewport()->removeEventFilter(hook_);
    }
    hook_ = nullptr;
}

std::string TWkSpockList::ItemKey(const std::string& item) const {
    // With a blank separator the whole item is the key; otherwise the key is the text before the
    // first separator, and an item without one has an empty key.
    if (Trim(Separator).empty()) return item;
    const int p = Pos(Separator, item);
    return p > 0 ? Copy(item, 1, p - 1) : std::string();
}

int TWkSpockList::IndexOfItem(const std::string& value) const {
    for (size_t i = 0; i < Items.size(); ++i) {
        const std::string key = ItemKey(Items[i]);
        bool match;
        // A text that is not a number counts as 0 in integer comparison, and "007" matches "7";
        // the first match wins, and -1 means none.
        if (ListDataType == stInteger) match = StrToIntDef(Trim(key), 0) == StrToIntDef(Trim(value), 0);
        else if (TrimValue) match = Trim(key) == Trim(value);
        else match = key == value;
        if (match) return static_cast<int>(i);
    }
    return -1;
}

int TWkSpockList::IndexOfValue(const std::string& value) const {
    for (size_t i = 0; i < Values.size(); ++i) {
        const bool match = MapDataType == stInteger
                               ? StrToIntDef(Trim(Values[i]), 0) == StrToIntDef(Trim(value), 0)
                               : AnsiCompareText(Values[i], value) == 0;
        if (match) return static_cast<int>(i);
    }
    return -1;
}

int TWkSpockList::AutoWidth() const {
    // Spans from the edit's left edge to the right edge of its companion panel, so the list covers
    // both.
    if (QLabel* panel = edit_->WkPanel()) return panel->x() + panel->width() - edit_->x();
    return edit_->width();
}

void TWkSpockList::DropDown() {
    if (dropped_) return;
    // Built anew after each close, because CloseUp gives up the window and the list box.
    if (!form_) {
        form_ = new TWkSpockForm(edit_);
        listBox_ = new TWkListBox(form_);
        listBox_->setFocusPolicy(Qt::NoFocus);
        listBox_->setMouseTracking(true);
        hook_ = new TEventHook(form_, [this](QObject* w, QEvent* e) { return ListBoxEvent(w, e); });
        listBox_->installEventFilter(hook_);
        listBox_->viewport()->installEventFilter(hook_);
    }
    listBox_->clear();
    for (const auto& item : Items) listBox_->addItem(QtStr(item));
    // The first row is made current so Enter right away picks it.
    listBox_->setCurrentRow(Items.empty() ? -1 : 0);
    // Restored when Escape closes the list.
    textAtOpen_ = edit_->Text();

    int itemHeight = listBox_->sizeHintForRow(0);
    if (itemHeight <= 0) itemHeight = listBox_->fontMetrics().height();
    // Three 16-pixel rows give 52, capped at Height; an empty list is 4 pixels high.
    const int height = std::min(static_cast<int>(Items.size()) * itemHeight + 4, Height);
    const int width = Width > 0 ? Width : AutoWidth();
    // Global coordinates, because the window is top-level; it opens 2 pixels below the edit.
    const QPoint at = edit_->mapToGlobal(QPoint(0, edit_->height() + 2));
    form_->setGeometry(at.x(), at.y(), width, height);
    listBox_->setGeometry(0, 0, width, height);
    form_->show();

    const bool usable = edit_->isEnabled() && edit_->isVisible();
    if (usable) {
        edit_->Change();
        edit_->setFocus();
    }
    dropped_ = true;
    // dropped_ is set first so that CloseUp acts, clearing the state and still firing OnCloseUp
    // for an edit that cannot be used.
    if (!usable) CloseUp();
}

void TWkSpockList::CloseUp() {
    if (!dropped_) return;
    if (form_) {
        // Released, not freed: this may run inside the list box's own event.
        ReleaseListBox();
        form_->hide();
        form_->deleteLater();
    }
    form_ = nullptr;
    listBox_ = nullptr;
    dropped_ = false;
    mousePressed_ = false;
    // An exception from the handler is swallowed, so the list state above is already reset
    // whatever the handler does.
    try {
        if (edit_->OnCloseUp) edit_->OnCloseUp(*edit_);
    } catch (...) {
    }
}

void TWkSpockList::SelectItem(const std::string& text, bool close) {
    // The text is taken only when a row is current, but the edit text is selected in every case.
    if (listBox_ && listBox_->currentRow() >= 0) {
        const std::string value = text == kSelectedRow ? AnsiStr(listBox_->currentItem()->text()) : text;
        edit_->SetText(value);
    }
    edit_->selectAll();
    if (close && dropped_) CloseUp();
}

bool TWkSpockList::EditListener(QWidget*, QEvent* event) {
    if (event->type() == QEvent::FocusOut && form_) {
        QWidget* next = QApplication::focusWidget();
        // Accepts the current row and closes only when focus moves outside both the edit and the
        // window; the event still goes on to the edit.
        if (next != edit_ && next != form_ && !(next && form_->isAncestorOf(next))) SelectItem(kSelectedRow, true);
        return false;
    }
    if (!dropped_ || event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SelectItem(kSelectedRow, true);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (listBox_ && listBox_->count() > 0) {
            // Clamped, so Up on the first row stays there; the row is written into the edit while
            // the list stays open.
            const int row = std::clamp(listBox_->currentRow() + (key == Qt::Key_Up ? -1 : 1), 0, listBox_->count() - 1);
            listBox_->setCurrentRow(row);
        }
        SelectItem(kSelectedRow, false);
        return true;
    }
    case Qt::Key_Escape:
        edit_->SetText(textAtOpen_);
        CloseUp();
        return true;
    default:
        return false;
    }
}

bool TWkSpockList::ListBoxEvent(QObject*, QEvent* event) {
    if (!listBox_) return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const int row = listBox_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
        if (row >= 0) listBox_->setCurrentRow(row);
        return false;
    }
    case QEvent::MouseButtonPress:
        // A release picks a row only after a left press reached the list box, so a release whose
        // press started elsewhere picks nothing.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) mousePressed_ = true;
        return false;
    case QEvent::MouseButtonRelease:
        if (mousePressed_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            mousePressed_ = false;
            SelectItem(kSelectedRow, true);
            return true;
        }
        return false;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SelectItem(kSelectedRow, true);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- TWkStaticField

TWkStaticField::TWkStaticField(TWkSpockCustom* edit) : edit_(edit), link_(edit) {
    // The caption line sits inside the edit and is hidden until SetVisible(true).
    label_ = new QLabel(edit);
    label_->hide();
    link_.OnDataChange = [this](TWkFieldDataLink& l) {
        if (label_ && l.DataSource()) label_->setText(l.Field() ? QtStr(l.Field()->DisplayText()) : QString());
    };
}

TWkStaticField::~TWkStaticField() {
    // Cleared so the link no longer calls back into this object.
    link_.OnDataChange = nullptr;
}

void TWkStaticField::SetDataField(const std::string& v) {
    link_.SetFieldName(AnsiUpperCase(v));
}

void TWkStaticField::SetAlignment(TAlignment v) {
    alignment_ = v;
    if (label_)
        label_->setAlignment(v == taRightJustify ? Qt::AlignRight : v == taCenter ? Qt::AlignHCenter : Qt::AlignLeft);
}

void TWkStaticField::SetVisible(bool v) {
    // The same value returns early, so the edit is never grown or shrunk twice.
    if (v == visible_) return;
    visible_ = v;
    const int h = label_ ? label_->sizeHint().height() : 0;
    edit_->resize(edit_->width(), edit_->height() + (v ? h : -h));
    ArrangeLabel();
}

void TWkStaticField::ArrangeLabel() {
    if (!label_ || !edit_->parentWidget()) return;
    if (!link_.DataSource()) {
        // Unbound, the caption comes from the object name with its digits removed, such as
        // "edtName2" giving "edtNameTitle".
        std::string caption = DeleteChars(AnsiStr(edit_->objectName()), "0123456789") + "Title";
        label_->setText(QtStr(caption));
    }
    if (visible_) {
        label_->setGeometry(0, 0, edit_->width(), label_->sizeHint().height());
        label_->show();
    } else {
        label_->hide();
    }
    ApplyFocus(edit_->Focused());
    // Recomputed so the edit's text area allows for the label shown or hidden above.
    edit_->SetEditRect();
}

void TWkStaticField::ApplyFocus(bool focused) {
    if (!label_) return;
    label_->setAutoFillBackground(true);
    ApplyControlColors(label_, focused ? FocusColor : NormalColor, focused ? FocusFontColor : NormalFontColor);
}
