/*
 * Implements several Qt controls: a data-aware check box that reads and writes one slice of a
 * string field, a tree-based list view whose context menu can export its rows to XLS, a radio
 * group that paints its own frame and caption, a status bar, a bevel, an image, and a data-aware
 * plain-text memo that enforces a character case. The two data-aware controls set their field data
 * link callbacks in the constructor and clear them in the destructor before detaching the data
 * source. Field changes reach the controls through those callbacks, and user edits go back through
 * the link's Edit, SetModified and UpdateRecord.
 */
#include "other/WkOther.h"

#include <QButtonGroup>
#include <QEnterEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

#include "KivText.h"
#include "worksheet/WkXlsExport.h"
#include "worksheet/WkXlsSaveDialog.h"

// ================================================================ check box

TWkCheckBox::TWkCheckBox(QWidget* parent) : TWkCommonControl(parent), link_(this) {
    link_.OnDataChange = [this](TWkFieldDataLink&) { DataChange(); };
    link_.OnEditingChange = [this](TWkFieldDataLink&) { EditingChange(); };
    link_.OnUpdateData = [this](TWkFieldDataLink&) { UpdateData(); };
}

TWkCheckBox::~TWkCheckBox() {
    // The callbacks are cleared before the data source is detached, so detaching cannot call
    // DataChange, EditingChange or UpdateData on an object that is being destroyed.
    link_.OnDataChange = nullptr;
    link_.OnEditingChange = nullptr;
    link_.OnUpdateData = nullptr;
    link_.SetDataSource(nullptr);
}

void TWkCheckBox::SetDataField(const std::string& name) {
    // The caption becomes the field's DisplayLabel only when a data set is linked and has the
    // field; otherwise the text stays as it was.
    link_.SetFieldName(AnsiUpperCase(name));
    TDataSet* ds = link_.DataSet();
    if (TField* f = ds ? ds->FindField(link_.FieldName()) : nullptr) setText(QtStr(f->DisplayLabel()));
}

void TWkCheckBox::SetDataSource(TDataSource* ds) {
    link_.SetDataSource(ds);
    readOnly_ = !link_.Editing();
}

// Values are cut to dataLength_ both when stored and when read, so a later change of dataLength_
// still limits them; with dataLength_ 1, "YES" becomes "Y".
std::string TWkCheckBox::ValueForTrue() const { return valueForTrue_.substr(0, dataLength_); }
void TWkCheckBox::SetValueForTrue(const std::string& v) { valueForTrue_ = v.substr(0, dataLength_); }
std::string TWkCheckBox::ValueForFalse() const { return valueForFalse_.substr(0, dataLength_); }
void TWkCheckBox::SetValueForFalse(const std::string& v) { valueForFalse_ = v.substr(0, dataLength_); }

void TWkCheckBox::SetAllowGrayed(bool v) {
    allowGrayed_ = v;
    // Tristate stays on while the box shows grayed, even when grayed is no longer allowed;
    // ShowState turns it off once a checked or unchecked state is shown.
    setTristate(v || checkState() == Qt::PartiallyChecked);
}

TCheckBoxState TWkCheckBox::State() const {
    switch (checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
    }
}

void TWkCheckBox::ShowState(TCheckBoxState s) {
    setCheckState(s == cbChecked ? Qt::Checked : s == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    if (s != cbGrayed && !allowGrayed_) setTristate(false);
}

void TWkCheckBox::SetState(TCheckBoxState s) { ShowState(s); }

void TWkCheckBox::SetChecked(bool v) {
    // A bound check box ignores SetChecked while its link is inactive.
    if (Bound() && !link_.Active()) return;
    ShowState(v ? cbChecked : cbUnchecked);
}

void TWkCheckBox::Toggle() {
    const bool bound = Bound();
    // Edit and SetModified come before the flip, so the record is in edit when UpdateRecord writes
    // the new state.
    if (bound) {
        link_.Edit();
        link_.SetModified();
    }
    // Toggling only swaps between checked and unchecked; grayed becomes checked.
    ShowState(State() == cbChecked ? cbUnchecked : cbChecked);
    if (!bound) return;
    try {
        link_.UpdateRecord();
    } catch (...) {
        // On failure the focus returns to the box, the link shows the record's value again, and
        // the original exception is rethrown to the caller.
        setFocus();
        // The record kept its value: show it again rather than a state the
        // record does not hold.
        try {
            link_.Reset();
        } catch (...) {
        }
        throw;
    }
}

// Qt calls this for clicks, so a click goes through Toggle and never cycles into grayed; a
// std::exception is shown as a message.
void TWkCheckBox::nextCheckState() {
    try {
        Toggle();
    } catch (const std::exception& e) {
        WkShowMessage(e.what());
    }
}

std::string TWkCheckBox::PaddedFieldText() const {
    // Callers have already checked that the field exists. The slice must fit inside the field:
    // with Size 10, offSet_ 9 and dataLength_ 2 it fits (9+2-1=10), but offSet_ 10 would need 11
    // and throws.
    TField* f = link_.Field();
    const std::string where = ". DataSet: " + f->DataSet()->Name + " - Field: " + f->FieldName +
                              " - Object: " + AnsiStr(objectName());
    if (f->DataType != ftString) throw Exception("Invalid Field Type" + where);
    if (f->Size < static_cast<int>(offSet_) + static_cast<int>(dataLength_) - 1 || offSet_ < 1)
        throw Exception("Invalid Field Size, OffSet or DataLength property value" + where);
    std::string text = f->AsString();
    // Padding to the full field size keeps later substr calls in range; "AB" in a field of size 5
    // becomes "AB   ".
    if (text.size() < static_cast<size_t>(f->Size)) text.append(f->Size - text.size(), ' ');
    return text;
}

bool TWkCheckBox::Matches(const std::string& slice, const std::string& value) const {
    const std::string v = value.substr(0, dataLength_);
    return caseSensitive_ ? slice == v : AnsiUpperCase(slice) == AnsiUpperCase(v);
}

// Without a field only isNull_ changes, and the shown state is left as it was.
void TWkCheckBox::DataChange() {
    TField* f = link_.Field();
    if (!f) {
        isNull_ = true;
        return;
    }
    // offSet_ is 1-based. With text "NY", offSet_ 2 and dataLength_ 1, the slice is "Y"; if
    // valueForTrue_ is "Y", the box shows checked.
    const std::string slice = PaddedFieldText().substr(offSet_ - 1, dataLength_);
    // The true value is tested first, so it wins when both values are equal. A slice that matches
    // neither value shows unchecked unless grayed is allowed.
    if (Matches(slice, valueForTrue_))
        ShowState(cbChecked);
    else if (Matches(slice, valueForFalse_) || !allowGrayed_)
        ShowState(cbUnchecked);
    else
        ShowState(cbGrayed);
    isNull_ = f->IsNull();
}

void TWkCheckBox::EditingChange() { readOnly_ = !link_.Editing(); }

// Only the slice is replaced, and the padded rest is written back too. With padded "NNN  ",
// offSet_ 2, dataLength_ 1 and a checked box whose true value is "Y", the field becomes "NYN  ".
void TWkCheckBox::UpdateData() {
    TField* f = link_.Field();
    if (!f) return;
    const std::string padded = PaddedFieldText();
    std::string piece;
    const TCheckBoxState s = State();
    // Grayed writes blanks only while grayed is allowed; otherwise it writes the false value.
    if (s == cbChecked)
        piece = LeftJustify(ValueForTrue(), dataLength_, true);
    else if (s == cbGrayed && allowGrayed_)
        piece = std::string(dataLength_, ' ');
    else
        piece = LeftJustify(ValueForFalse(), dataLength_, true);
    const size_t at = offSet_ - 1;
    f->AsString(padded.substr(0, at) + piece + padded.substr(at + dataLength_));
    isNull_ = f->IsNull();
}

// ================================================================ list view

TWkListView::TWkListView(QWidget* parent, const std::string& name) : TWkCommonControl(parent) {
    if (!name.empty()) setObjectName(QtStr(name));
    setRootIsDecorated(false);
    header()->setMinimumSectionSize(0);   // a column may be 0 wide
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The internal menu is the default popup. Export items are added to it on its first show, and
    // HasExportItem stops them from being added twice.
    internal_ = new QMenu(this);
    internal_->setObjectName(QStringLiteral("InternalPopUp") + objectName());
    popup_ = internal_;
    QObject::connect(internal_, &QMenu::aboutToShow, this, [this] {
        if (!HasExportItem(internal_)) AddExportItems(internal_);
    });
    // popup_ may be replaced by another menu; the request position is in viewport coordinates,
    // hence the mapping.
    QObject::connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (popup_) popup_->popup(viewport()->mapToGlobal(pos));
    });
}

TWkListView::~TWkListView() {
    // Deleting the child menu also removes it from this widget's children, so Qt does not delete
    // it a second time.
    popup_ = nullptr;
    delete internal_;
    internal_ = nullptr;
}

// An action counts as the export item when its text contains the export caption.
bool TWkListView::HasExportItem(const QMenu* menu) {
    for (const QAction* a : menu->actions())
        if (a->text().contains(QtStr(kXlsExportMenuCaption))) return true;
    return false;
}

void TWkListView::AddExportItems(QMenu* menu) {
    menu->addSeparator();
    QAction* a = menu->addAction(QtStr(kXlsExportMenuCaption));
    QObject::connect(a, &QAction::triggered, this, [this] { SaveListAsXls(); });
}

void TWkListView::Loaded() {
    // A replaced popup gets its export items here, at load time, instead of on first show.
    if (popup_ && popup_ != internal_ && !HasExportItem(popup_)) AddExportItems(popup_);
}

bool TWkListView::ExportListToXls(const std::string& fileName) const {
    std::vector<TXlsListColumn> columns;
    // Hidden columns are still exported, but with width 0.
    for (int i = 0; i < columnCount(); ++i)
        columns.push_back({AnsiStr(headerItem()->text(i)), isColumnHidden(i) ? 0 : columnWidth(i)});
    std::vector<TXlsListItem> items;
    for (int k = 0; k < topLevelItemCount(); ++k) {
        const QTreeWidgetItem* item = topLevelItem(k);
        // Column 0 gives the item caption and the other columns give the sub-items.
        TXlsListItem x{AnsiStr(item->text(0)), {}};
        for (int i = 1; i < item->columnCount(); ++i) x.SubItems.push_back(AnsiStr(item->text(i)));
        items.push_back(std::move(x));
    }
    // The global qualifier calls the worksheet export function rather than this method.
    return ::ExportListToXls(fileName, columns, items);
}

void TWkListView::SaveListAsXls() {
    // A SaveHandler replaces the default dialogs, and any exception it throws is swallowed.
    if (SaveHandler) {
        try {
            SaveHandler(*this);
        } catch (...) {
        }
        return;
    }
    SaveAsXlsWithDialogs([this](const std::string& name) { return ExportListToXls(name); });
}

// ================================================================ radio group

TWkRadioGroup::TWkRadioGroup(QWidget* parent) : TWkCommonControl(parent), group_(new QButtonGroup(this)) {
    // The layout belongs to this widget; SetItems relies on it existing.
    new QVBoxLayout(this);
}

void TWkRadioGroup::SetDrawBorder(bool v) {
    if (v == drawBorder_) return;
    drawBorder_ = v;
    update();
}

void TWkRadioGroup::SetCtl3D(bool v) {
    if (v == ctl3D_) return;
    ctl3D_ = v;
    update();
}

// Old buttons are removed and deleted. The new ids are their 0-based positions, so ItemIndex
// equals the position, or -1 when nothing is checked.
void TWkRadioGroup::SetItems(const std::vector<std::string>& items) {
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    int id = 0;
    for (const std::string& text : items) {
        auto* b = new QRadioButton(QtStr(text), this);
        group_->addButton(b, id++);
        layout()->addWidget(b);
    }
}

int TWkRadioGroup::ItemCount() const { return static_cast<int>(group_->buttons().size()); }
int TWkRadioGroup::ItemIndex() const { return group_->checkedId(); }
QRadioButton* TWkRadioGroup::Button(int index) const { return qobject_cast<QRadioButton*>(group_->button(index)); }

void TWkRadioGroup::SetItemIndex(int index) {
    // An index with no button clears the selection, so SetItemIndex(-1) unchecks everything. An
    // exclusive group does not let its checked button be unchecked, hence the brief switch.
    if (QAbstractButton* b = group_->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton* c = group_->checkedButton()) {
        group_->setExclusive(false);
        c->setChecked(false);
        group_->setExclusive(true);
    }
}

void TWkRadioGroup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    const QFontMetrics fm(font());
    const int h = fm.height();
    // The frame starts half a line down, so the caption sits across its top edge.
    QRect r(QPoint(0, h / 2 - 1), QPoint(width() - 1, height() - 1));
    const QPalette& pal = palette();
    if (drawBorder_) {
        p.setBrush(Qt::NoBrush);
        if (ctl3D_) {
            p.setPen(pal.color(QPalette::Light));
            p.drawRect(r.adjusted(1, 1, 0, 0).adjusted(0, 0, -1, -1));
            p.setPen(pal.color(QPalette::Dark));
            p.drawRect(r.adjusted(0, 0, -1, -1).adjusted(0, 0, -1, -1));
        } else {
            p.setPen(pal.color(QPalette::Shadow));
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
    const QString caption = title();
    if (!caption.isEmpty()) {
        const int tw = fm.horizontalAdvance(caption);
        const int left = layoutDirection() == Qt::RightToLeft ? width() - tw - 8 : 8;
        const QRect tr(left, 0, tw, h);
        // The caption's background is filled first to hide the frame line behind it; in
        // right-to-left layout it sits 8 pixels from the right edge.
        p.fillRect(tr, pal.color(QPalette::Window));
        p.setPen(pal.color(QPalette::WindowText));
        p.drawText(tr, Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignVCenter, caption);
    }
}

// ================================================================ status bar

TWkStatusBar::TWkStatusBar(QWidget* parent) : TWkCommonControl(parent) {
    // The status bar registers itself only when a focus controller exists; the destructor undoes
    // this.
    if (TWkFocusController* fc = TWkFocusController::Instance()) fc->AddStatusBar(this);
}

TWkStatusBar::~TWkStatusBar() {
    if (TWkFocusController* fc = TWkFocusController::Instance()) fc->RemoveStatusBar(this);
}

// ================================================================ bevel

TWkBevel::TWkBevel(QWidget* parent) : TWkCommonControl(parent) {}

void TWkBevel::paintEvent(QPaintEvent*) {
    {
        QPainter p(this);
        const QPalette& pal = palette();
        const int w = width(), h = height();
        // Lowered draws dark at the top and left and light at the bottom and right; raised swaps
        // the two colours.
        QColor c1 = pal.color(QPalette::Dark), c2 = pal.color(QPalette::Light);   // lowered
        if (style_ == bsRaised) std::swap(c1, c2);
        auto line = [&](const QColor& c, int x1, int y1, int x2, int y2) {
            p.setPen(c);
            p.drawLine(x1, y1, x2, y2);
        };
        switch (shape_) {
        case bsBox:
            line(c1, 0, 0, w - 1, 0);
            line(c1, 0, 0, 0, h - 1);
            line(c2, 0, h - 1, w - 1, h - 1);
            line(c2, w - 1, 0, w - 1, h - 1);
            break;
        // Two rectangles offset by one pixel give the frame its etched look.
        case bsFrame:
            p.setBrush(Qt::NoBrush);
            p.setPen(c1);
            p.drawRect(0, 0, w - 2, h - 2);
            p.setPen(c2);
            p.drawRect(1, 1, w - 2, h - 2);
            break;
        case bsTopLine: line(c1, 0, 0, w - 1, 0); line(c2, 0, 1, w - 1, 1); break;
        case bsBottomLine: line(c1, 0, h - 2, w - 1, h - 2); line(c2, 0, h - 1, w - 1, h - 1); break;
        case bsLeftLine: line(c1, 0, 0, 0, h - 1); line(c2, 1, 0, 1, h - 1); break;
        case bsRightLine: line(c1, w - 2, 0, w - 2, h - 1); line(c2, w - 1, 0, w - 1, h - 1); break;
        case bsSpacer: break;
        }
        if (ctl3DStyle_ == csDoubleBorder) {
            p.setPen(QPen(pal.color(QPalette::Shadow), 1, Qt::SolidLine));
            const QPoint dark[] = {{1, h - 3}, {1, 1}, {w - 2, 1}};
            p.drawPolyline(dark, 3);
            p.setPen(QPen(pal.color(QPalette::Midlight), 1, Qt::SolidLine));
            const QPoint light[] = {{1, h - 2}, {w - 2, h - 2}, {w - 2, 0}};
            p.drawPolyline(light, 3);
            p.setPen(pal.color(QPalette::Light));
            p.drawPoint(0, h - 1);
        }
    }
    if (OnPaint) OnPaint(*this);
}

// ================================================================ image

void TWkImage::enterEvent(QEnterEvent* event) {
    TWkCommonControl::enterEvent(event);
    if (OnMouseEnter) OnMouseEnter(*this);
}

void TWkImage::leaveEvent(QEvent* event) {
    TWkCommonControl::leaveEvent(event);
    if (OnMouseLeave) OnMouseLeave(*this);
}

// ================================================================ data-aware memo

TWkDBMemo::TWkDBMemo(QWidget* parent) : TWkCommonControl(parent), link_(this) {
    // Text written back to the field gets the same case as the memo shows.
    CommonProperties()->SetForwardEscape(true);
    link_.OnDataChange = [this](TWkFieldDataLink&) { ShowField(); };
    link_.OnUpdateData = [this](TWkFieldDataLink& l) {
        if (TField* f = l.Field()) f->AsString(CasedText(AnsiStr(toPlainText())));
    };
    // Errors from TextEdited are shown as messages instead of leaving the signal handler.
    QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
        try {
            TextEdited();
        } catch (const std::exception& e) {
            WkShowMessage(e.what());
        }
    });
}

TWkDBMemo::~TWkDBMemo() {
    link_.OnDataChange = nullptr;
    link_.OnUpdateData = nullptr;
    link_.SetDataSource(nullptr);
}

std::string TWkDBMemo::CasedText(const std::string& text) const {
    switch (charCase_) {
    case ecUpperCase: return AnsiUpperCase(text);
    case ecLowerCase: return AnsiLowerCase(text);
    default: return text;
    }
}

// Changing the case re-cases the current text at once and may start an edit.
void TWkDBMemo::SetCharCase(TEditCharCase v) {
    charCase_ = v;
    TextEdited();
}

void TWkDBMemo::ShowField() {
    // While an edit is starting, the field is not shown, so the typed text is not overwritten;
    // showing_ keeps TextEdited from treating the load as typing.
    if (entering_) return;
    showing_ = true;
    TField* f = link_.Field();
    setPlainText(f ? QtStr(CasedText(f->AsString())) : QString());
    showing_ = false;
}

void TWkDBMemo::TextEdited() {
    if (showing_) return;
    const std::string text = AnsiStr(toPlainText());
    const std::string cased = CasedText(text);
    if (cased != text) {
        showing_ = true;
        // After re-casing, the cursor returns to its old position, clamped to the new text length.
        const int pos = textCursor().position();
        setPlainText(QtStr(cased));
        QTextCursor c = textCursor();
        c.setPosition(std::min(pos, static_cast<int>(toPlainText().size())));
        setTextCursor(c);
        showing_ = false;
    }
    if (!link_.Field()) return;
    entering_ = true;   // starting the edit must not show the field over the typed text
    bool editing = false;
    try {
        editing = link_.Edit();
    } catch (...) {
        // entering_ is cleared before the rethrow so later field changes are shown again.
        entering_ = false;
        throw;
    }
    entering_ = false;
    if (editing)
        link_.SetModified();
    else
        link_.Reset();   // the field cannot be changed: show it again
}

void TWkDBMemo::focusOutEvent(QFocusEvent* event) {
    try {
        // If writing the record fails, the focus stays in the memo and the base focus-out handling
        // is skipped.
        if (link_.Modified()) link_.UpdateRecord();
    } catch (const std::exception& e) {
        setFocus();
        WkShowMessage(e.what());
        return;
    }
    TWkCommonControl::focusOutEvent(event);
}
