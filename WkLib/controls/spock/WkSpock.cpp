/*
 * A QLineEdit that can show and write a data field through a field data link, map list items to
 * stored values, look a typed key up in another data set, and keep companion label, panel and
 * speed button beside it. Field values reach the text through the link callbacks ActiveChange,
 * DataChange and EditingChange; typed text goes back through UpdateData when the link writes the
 * record. Each key press runs HandleKey, then KeyDown, then KeyPress, and only then QLineEdit's
 * own handling, so each step can put the record into edit mode or swallow the key. The counter
 * updating_ marks a text change made by the edit itself, so SetText does not write it back to the
 * field. Focus and enabled changes swap the colour pair, saving the old one and restoring it
 * afterwards.
 */
#include "spock/WkSpock.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QProxyStyle>
#include <QRegularExpression>
#include <cmath>

#include "KivDate.h"
#include "KivText.h"
#include "buttons/WkButtons.h"
#include "label/WkLabel.h"

// The Create methods build companions with these factories. A null label or panel factory falls
// back to a plain QLabel; a null speed-button factory means no button is made.
std::function<QLabel*(QWidget*)> TWkSpockCustom::LabelFactory = NewWkLabelCompanion;
std::function<QLabel*(QWidget*)> TWkSpockCustom::PanelFactory = NewWkPanelCompanion;
std::function<QAbstractButton*(QWidget*)> TWkSpockCustom::SpeedButtonFactory = NewWkSpeedButtonCompanion;

namespace {
// Raises the counter for its scope and lowers it again, also when an exception unwinds. Guards
// nest, so updating_ is zero only when no guarded step is running.
struct UpdatingGuard {
    explicit UpdatingGuard(int& c) : c_(c) { ++c_; }
    ~UpdatingGuard() { --c_; }
    int& c_;
};

// The field's own test of a typed character.
bool FieldAcceptsChar(const TField& f, unsigned char c) {
    // Integer types take digits and signs. Float and currency also take an exponent letter and the
    // decimal separator. BCD takes the separator but no exponent. Every other type takes any
    // character. For example, '.' typed into an ftInteger field gives false, and KeyPress beeps.
    const bool digit = c >= '0' && c <= '9';
    switch (f.DataType) {
    case ftSmallint: case ftInteger: case ftLargeint:
        return digit || c == '+' || c == '-';
    case ftFloat: case ftCurrency:
        return digit || c == '+' || c == '-' || c == 'E' || c == 'e' || c == static_cast<unsigned char>(FormatSettings.DecimalSeparator);
    case ftBCD:
        return digit || c == '+' || c == '-' || c == static_cast<unsigned char>(FormatSettings.DecimalSeparator);
    default:
        return true;
    }
}

// The Windows-1252 character a key press types: control codes for the keys
// the edits treat as characters, 0 for none, -1 for a character that has no
// Windows-1252 form.
int CharOfKey(const QKeyEvent* e) {
    // Backspace gives 8, Enter 13, Esc 27, Ctrl+V 22 and Ctrl+X 24. Any other Ctrl combination, an
    // empty text or a code below 32 gives 0.
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_V: if (ctrl) return 22; break;
    case Qt::Key_X: if (ctrl) return 24; break;
    default: break;
    }
    if (ctrl || e->text().isEmpty()) return 0;
    const char32_t cp = e->text().at(0).unicode();
    if (cp < 32) return 0;
    const int c = UnicodeToAnsiChar(cp);
    return c < 0 ? -1 : c;
}
}  // namespace

// ---------------------------------------------------------------- edit masks

std::string EditMaskToInputMask(const std::string& editMask) {
    // An empty edit mask gives an empty input mask, which clears Qt's mask.
    if (editMask.empty()) return {};
    std::string mask, blank = "_";
    // Split "mask;literals;blank" at unescaped semicolons.
    std::vector<std::string> parts(1);
    // An escaped pair is copied whole, so "\;" does not split. Only the first two unescaped
    // semicolons split; later ones stay in the third part.
    for (size_t i = 0; i < editMask.size(); ++i) {
        if (editMask[i] == '\\' && i + 1 < editMask.size()) {
            parts.back() += editMask.substr(i, 2);
            ++i;
        } else if (editMask[i] == ';' && parts.size() < 3) {
            parts.emplace_back();
        } else {
            parts.back() += editMask[i];
        }
    }
    // The blank is the first character of the third part, or '_' when there is no third part or it
    // is empty.
    if (parts.size() >= 3 && !parts[2].empty()) blank = parts[2].substr(0, 1);
    const std::string& m = parts[0];
    for (size_t i = 0; i < m.size(); ++i) {
        const char c = m[i];
        // The two mask languages swap some letters. '0' (a required digit) becomes Qt's '9', and
        // '9' becomes Qt's optional-digit '0'. 'L' and 'l' become 'A' and 'a', 'A' and 'a' become
        // 'N' and 'n', and 'C' and 'c' become 'X' and 'x'. '!' is dropped.
        switch (c) {
        case '!': break;
        case '\\': if (i + 1 < m.size()) { mask += '\\'; mask += m[++i]; } break;
        // "<>" turns case conversion off, which Qt writes as '!'. A lone '<' is kept.
        case '<': if (i + 1 < m.size() && m[i + 1] == '>') { mask += '!'; ++i; } else mask += '<'; break;
        case '>': mask += '>'; break;
        case 'L': mask += 'A'; break;
        case 'l': mask += 'a'; break;
        case 'A': mask += 'N'; break;
        case 'a': mask += 'n'; break;
        case 'C': mask += 'X'; break;
        case 'c': mask += 'x'; break;
        case '0': mask += '9'; break;
        case '9': mask += '0'; break;
        case '#': mask += '#'; break;
        // '_' stands for a literal space.
        case '_': mask += ' '; break;
        // These characters are Qt mask codes but plain text in the source mask, so they are
        // escaped to stay literal.
        case 'X': case 'x': case 'N': case 'n': case 'D': case 'd': case 'H': case 'h': case 'B': case 'b':
        case '[': case ']': case '{': case '}':
            mask += '\\';
            mask += c;
            break;
        default: mask += c; break;
        }
    }
    // For example, "!(999)000-0000;1;_" gives "(000)999-9999;_".
    return mask + ";" + blank;
}

// ---------------------------------------------------------------- TWkSpockCustom

TWkSpockCustom::TWkSpockCustom(QWidget* parent) : QLineEdit(parent), link_(this) {
    props_ = std::make_unique<TCommonProperties>(this);
    props_->SetForwardEscape(true);   // the edit keeps Esc; the form gets it after
    // The starting height is 21 pixels; the width is kept.
    resize(width(), 21);
    link_.OnActiveChange = [this](TWkFieldDataLink&) { ActiveChange(); };
    link_.OnDataChange = [this](TWkFieldDataLink&) { DataChange(); };
    link_.OnEditingChange = [this](TWkFieldDataLink&) { EditingChange(); };
    link_.OnUpdateData = [this](TWkFieldDataLink&) { UpdateData(); };
    // The list and the static field are owned here. The destructor releases them before detaching
    // the data source.
    list_ = std::make_unique<TWkSpockList>(this);
    staticField_ = std::make_unique<TWkStaticField>(this);
    // A cached copy, so changeEvent reacts only to real enabled or disabled transitions.
    enabled_ = isEnabled();
    // ApplyCharCase puts the cased text back, which raises textChanged a second time. So Change
    // runs once, with the final text.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!ApplyCharCase()) Change();   // a cased text comes round again
    });
}

TWkSpockCustom::~TWkSpockCustom() {
    // Disconnecting first keeps Change from running while the members are torn down. The lookup
    // set gets its earlier AfterOpen handler back, and the link callbacks are cleared before the
    // data source is detached, so neither can call into this edit.
    disconnect(this, &QLineEdit::textChanged, this, nullptr);
    if (lookUpDataSet_) lookUpDataSet_->AfterOpen = savedAfterOpen_;
    link_.OnActiveChange = link_.OnDataChange = link_.OnEditingChange = link_.OnUpdateData = nullptr;
    staticField_.reset();
    list_.reset();
    link_.SetDataSource(nullptr);
    props_.reset();
}

// ---- text ----

void TWkSpockCustom::SetText(const std::string& v) {
    // The field is written only for a text set from code on a bound field, outside any guarded
    // update, while the edit does not have focus. SetTextInternal raises the counter, so
    // DataChange's refresh never writes back.
    const bool writeField = !InDesign() && updating_ == 0 && Field() && !focused_;
    if (writeField) {
        link_.Edit();
        link_.SetModified();
    }
    // The same text again (a record re-announced while typing) keeps the
    // selection and the caret, so a key typed over a selection replaces it.
    const QString before = text();
    // Read before setText, because setText drops the selection and moves the caret.
    const int selStart = selectionStart(), selLength = static_cast<int>(selectedText().length()), caret = cursorPosition();
    setText(QtStr(v));
    if (text() == before) {
        if (selStart >= 0) setSelection(selStart, selLength);
        else setCursorPosition(caret);
    }
    // Runs after setText, so the link's UpdateData reads the new text.
    if (writeField) link_.UpdateRecord();
    UpdatingGuard g(updating_);
    // In list mode the text is split at the 1-based separator position. For example, "A01 - Apple"
    // with separator " - " gives p=4: the panel shows "Apple" and the edit keeps "A01". A text
    // that starts with the separator (p=1) is not split.
    if (editKind_ == ekList && !list_->Separator.empty()) {
        const std::string text = Text();
        const int p = Pos(list_->Separator, text);
        if (p > 1) {
            if (wkPanel_) wkPanel_->setText(QtStr(Copy(text, p + static_cast<int>(list_->Separator.size()), INT32_MAX)));
            setText(QtStr(Copy(text, 1, p - 1)));
        }
    }
}

void TWkSpockCustom::SetTextInternal(const std::string& v) {
    UpdatingGuard g(updating_);
    // The qualified call always runs this class's SetText, with the counter raised, so the field
    // is never written.
    TWkSpockCustom::SetText(v);
}

void TWkSpockCustom::SetMaxLength(int v) {
    maxLength_ = v;
    // Zero or less means no limit here, so Qt gets 32767. maxLength_ keeps the 0, which DataChange
    // reads as "take the field's size".
    setMaxLength(v > 0 ? v : 32767);
}

void TWkSpockCustom::SetEditMask(const std::string& v) {
    editMask_ = v;
    setInputMask(QtStr(EditMaskToInputMask(v)));
}

void TWkSpockCustom::SetCharCase(TEditCharCase v) {
    charCase_ = v;
    ApplyCharCase();
}

bool TWkSpockCustom::ApplyCharCase() {
    // Returns true only when it replaced the text. The caret and the modified flag are put back,
    // because setText resets both.
    if (charCase_ == ecNormal) return false;
    const std::string text = Text();
    const std::string cased = charCase_ == ecUpperCase ? AnsiUpperCase(text) : AnsiLowerCase(text);
    if (cased == text) return false;
    const int caret = cursorPosition();
    const bool modified = isModified();
    setText(QtStr(cased));
    setCursorPosition(caret);
    setModified(modified);
    return true;
}

void TWkSpockCustom::SetPasswordChar(char v) {
    passwordChar_ = v;
    if (!v) {
        setEchoMode(QLineEdit::Normal);
        return;
    }
    // The style answers the edit's own character for the password echo.
    class TPasswordStyle : public QProxyStyle {
    public:
        explicit TPasswordStyle(QChar c) : c_(c) {}
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* data) const override {
            if (hint == SH_LineEdit_PasswordCharacter) return c_.unicode();
            return QProxyStyle::styleHint(hint, option, widget, data);
        }

    private:
        QChar c_;
    };
    // The style is parented to the edit, so it is deleted with it. A previous style that the edit
    // owns, such as an earlier password style, is deleted later; a style the edit does not own is
    // left alone.
    auto* style = new TPasswordStyle(QChar(AnsiCharToUnicode(static_cast<unsigned char>(v))));
    style->setParent(this);
    QStyle* old = QLineEdit::style();
    setStyle(style);
    if (old && old->parent() == this) old->deleteLater();
    setEchoMode(QLineEdit::Password);
    ApplyColors();
}

void TWkSpockCustom::ValidateEdit() {
    // Raises only for a masked, modified text that the mask rejects. A text made only of the
    // characters "/:-.,()" and spaces counts as nothing typed and passes.
    if (!IsMasked() || !isModified() || hasAcceptableInput()) return;
    if (Trim(DeleteChars(Text(), "/:-.,()")).empty()) return;   // nothing typed
    throw EKivException("Invalid input value.  Use escape key to abandon changes");
}

// ---- lookup settings ----

void TWkSpockCustom::SetLookUpDataSet(TDataSet* ds) {
    // Setting the same set again would save this edit's own hook as the earlier handler, so it
    // returns early.
    if (ds == lookUpDataSet_) return;
    // The previous set gets its earlier AfterOpen handler back before the switch.
    if (lookUpDataSet_) lookUpDataSet_->AfterOpen = savedAfterOpen_;
    savedAfterOpen_ = nullptr;
    lookUpDataSet_ = ds;
    if (ds) {
        savedAfterOpen_ = ds->AfterOpen;
        ds->AfterOpen = [this](TDataSet& d) { LookUpAfterOpen(d); };
    }
}

void TWkSpockCustom::LookUpAfterOpen(TDataSet& ds) {
    UpdateLookUpPanel();
    // The panel is updated first, then the handler that was in place before is chained.
    if (savedAfterOpen_) savedAfterOpen_(ds);
}

void TWkSpockCustom::SetLookUpShowFields(const std::string& v) { lookUpShowFields_ = AnsiUpperCase(v); }
void TWkSpockCustom::SetLookUpKeyField(const std::string& v) { lookUpKeyField_ = AnsiUpperCase(v); }
void TWkSpockCustom::SetLookUpResultField(const std::string& v) { lookUpResultField_ = AnsiUpperCase(v); }

// ---- colours ----

void TWkSpockCustom::ApplyColors() {
    ApplyControlColors(this, color_, fontColor_);
}

void TWkSpockCustom::SetColor(TColor v) {
    color_ = v;
    ApplyColors();
}

void TWkSpockCustom::SetFontColor(TColor v) {
    fontColor_ = v;
    ApplyColors();
}

void TWkSpockCustom::SetFocusColor(TColor v) {
    focusColor_ = v;
    // Applied at once only while focused. Otherwise DoEnter uses the new value on the next
    // focus-in.
    if (focused_) SetColor(v);
}

void TWkSpockCustom::SetFocusFontColor(TColor v) {
    focusFontColor_ = v;
    if (focused_) SetFontColor(v);
}

void TWkSpockCustom::SetDisabledColor(TColor v) {
    disabledColor_ = v;
    // Applied at once only while disabled. Otherwise changeEvent uses the new value on the next
    // disable.
    if (!enabled_) SetColor(v);
}

void TWkSpockCustom::SetDisabledFontColor(TColor v) {
    disabledFontColor_ = v;
    if (!enabled_) SetFontColor(v);
}

void TWkSpockCustom::SetAlignment(TAlignment v) {
    alignment_ = v;
    const Qt::Alignment h = v == taRightJustify ? Qt::AlignRight : v == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    setAlignment(h | Qt::AlignVCenter);
}

// ---- companions ----

bool TWkSpockCustom::CompanionParentOk(QWidget* companion) const {
    // Companions are placed with the edit's x() and y(), which only make sense within the same
    // parent.
    return companion->parentWidget() == parentWidget();
}

void TWkSpockCustom::SetWkLabel(QLabel* label) {
    // A companion with another parent is ignored, and the current one stays. A null companion
    // clears it.
    if (label && !CompanionParentOk(label)) return;
    wkLabel_ = label;
    if (label) SetupLabel();
}

void TWkSpockCustom::SetWkPanel(QLabel* panel) {
    if (panel && !CompanionParentOk(panel)) return;
    wkPanel_ = panel;
    if (panel) SetupPanel();
}

void TWkSpockCustom::SetWkSpeedButton(QAbstractButton* button) {
    if (button && !CompanionParentOk(button)) return;
    wkSpeedButton_ = button;
    if (button) SetupSpeedButton();
}

void TWkSpockCustom::SetupLabel() {
    // A companion widget is given the edit as its focus control. A plain label is made its buddy
    // instead, so the label's mnemonic focuses the edit.
    if (auto* c = dynamic_cast<IWkCompanion*>(wkLabel_.data())) c->SetFocusControl(this);
    else wkLabel_->setBuddy(this);
    QPalette pal = wkLabel_->palette();
    pal.setColor(QPalette::WindowText, ColorToQColor(clNavy));
    wkLabel_->setPalette(pal);
    // The label sits 2 pixels above the edit, left-aligned with it. For example, an edit at y=40
    // with a 13-pixel label puts the label at y=25.
    wkLabel_->move(x(), y() - wkLabel_->height() - 2);
    if (TField* f = Field()) wkLabel_->setText(QtStr(f->DisplayLabel()));
}

void TWkSpockCustom::SetupPanel() {
    if (auto* c = dynamic_cast<IWkCompanion*>(wkPanel_.data())) c->SetFocusControl(this);
    // The panel sits 4 pixels right of the edit, at the same top and height, and keeps its own
    // width.
    wkPanel_->setGeometry(x() + width() + 4, y(), wkPanel_->width(), height());
    wkPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    wkPanel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TWkSpockCustom::SetupSpeedButton() {
    if (auto* c = dynamic_cast<IWkCompanion*>(wkSpeedButton_.data())) c->SetFocusControl(this);
    // The button is a square of the edit's height, 2 pixels to its left. For example, an edit 21
    // high at x=100 gets a 21x21 button at x=77.
    wkSpeedButton_->setGeometry(x() - height() - 2, y(), height(), height());
}

void TWkSpockCustom::CreateWkLabel() {
    if (wkLabel_ || !parentWidget()) return;
    // The name is unique within the window. The text shows the name until a field label replaces
    // it.
    const std::string name = UniqueComponentName(window(), "WkLabel");
    QLabel* l = LabelFactory ? LabelFactory(parentWidget()) : new QLabel(parentWidget());
    l->setObjectName(QtStr(name));
    l->setText(QtStr(name));
    l->adjustSize();
    l->show();
    SetWkLabel(l);
}

void TWkSpockCustom::CreateWkPanel() {
    if (wkPanel_ || !parentWidget()) return;
    const std::string name = UniqueComponentName(window(), "WkPanel");
    QLabel* p = PanelFactory ? PanelFactory(parentWidget()) : new QLabel(parentWidget());
    p->setObjectName(QtStr(name));
    p->setText(QtStr(name));
    p->show();
    SetWkPanel(p);
}

void TWkSpockCustom::CreateWkSpeedButton() {
    // Unlike the label and the panel, no factory means no button.
    if (wkSpeedButton_ || !parentWidget() || !SpeedButtonFactory) return;
    const std::string name = UniqueComponentName(window(), "WkSpeedButton");
    QAbstractButton* b = SpeedButtonFactory(parentWidget());
    b->setObjectName(QtStr(name));
    b->show();
    SetWkSpeedButton(b);
}

void TWkSpockCustom::AdjustListWidth() {
    // Only a dropped list with Width 0 (automatic width) follows AutoWidth, with its list box
    // filling the form. Called after each move and resize.
    if (list_->Dropped() && list_->Width == 0 && list_->Form()) {
        list_->Form()->resize(list_->AutoWidth(), list_->Form()->height());
        if (list_->ListBox()) list_->ListBox()->resize(list_->Form()->size());
    }
}

// ---- binding ----

void TWkSpockCustom::SetDataField(const std::string& v) {
    // The name is upper-cased. Without a data set or a matching field only the name is stored, and
    // the caption and width stay as they are.
    const std::string name = AnsiUpperCase(v);
    link_.SetFieldName(name);
    TDataSet* ds = link_.DataSet();
    TField* f = ds ? ds->FindField(name) : nullptr;
    if (!f) return;
    if (wkLabel_) wkLabel_->setText(QtStr(f->DisplayLabel()));
    // For example, DisplayWidth 10 gives 65.5, which rounds to r=66. Then 66/4*4+5 gives 69. A
    // wider label, say 80, gives 80/4*4+5=85 instead. Widths always come out as a multiple of 4
    // plus 5.
    const int r = static_cast<int>(std::nearbyint(f->DisplayWidth() * 6.5 + 0.5));
    int w = r / 4 * 4 + 5;
    if (wkLabel_ && w < wkLabel_->width()) w = wkLabel_->width() / 4 * 4 + 5;
    resize(w, height());
}

void TWkSpockCustom::SetDataSource(TDataSource* ds) {
    // Bound, the read-only state follows the link's editing state. Unbound, it follows the edit's
    // own flag.
    link_.SetDataSource(ds);
    if (ds) EditingChange();
    else QLineEdit::setReadOnly(readOnly_);
}

void TWkSpockCustom::SetReadOnly(bool v) {
    readOnly_ = v;
    link_.ReadOnly = v;
    link_.UpdateState();
    if (DataSource()) EditingChange();
    else QLineEdit::setReadOnly(v);
}

bool TWkSpockCustom::IsNull() const {
    // Bound, the edit counts as null when there is no field or the field is null.
    if (DataSource()) return !Field() || Field()->IsNull();
    return isNull_;
}

std::string TWkSpockCustom::GetDisplayText() const {
    return Field() ? Field()->DisplayText() : std::string();
}

std::string TWkSpockCustom::GetTrimmedText() const {
    return Trim(Text());
}

void TWkSpockCustom::Clear() {
    SetText("");
}

void TWkSpockCustom::Reset() {
    link_.Reset();
    selectAll();
}

bool TWkSpockCustom::EditCanModify() {
    // Unbound is always true. Bound gives whether the link entered edit mode.
    return DataSource() ? link_.Edit() : true;
}

void TWkSpockCustom::PasteFromClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only the first line of the clipboard text is pasted, and the clipboard is left holding only
    // that line.
    QString text = clipboard->text();
    // One line: up to the first line break (CR or LF).
    const int cut = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (cut >= 0) text.truncate(cut);
    clipboard->setText(text);
    // The record enters edit before the paste, so the textChanged that follows marks a record that
    // is being edited.
    if (DataSource()) link_.Edit();
    paste();
}

// ---- data link callbacks ----

void TWkSpockCustom::ActiveChange() {
    if (DataSource()) AdjustMaxLength();
}

void TWkSpockCustom::AdjustMaxLength() {
    TField* f = Field();
    // A limit equal to the field's size is taken as one the field set, and is reset to 0 so
    // DataChange takes the size of the field now bound. For example, Size 30 with maxLength_ 30
    // becomes 0.
    if (f && f->DataType == ftString && maxLength_ == f->Size) SetMaxLength(0);
}

void TWkSpockCustom::DataChange() {
    {
        UpdatingGuard g(updating_);
        if (DataSource()) {   // an unbound edit keeps its text
            if (TField* f = Field()) {
                // The field's edit mask is used only when the edit has none of its own.
                if (Trim(editMask_).empty() && !f->EditMask.empty()) SetEditMask(f->EditMask);
                if (f->DataType == ftString && maxLength_ == 0) SetMaxLength(f->Size);
                // While focused on a modifiable link the raw Text is shown for typing; otherwise
                // the formatted DisplayText.
                const bool editing = focused_ && link_.CanModify();
                const std::string fieldText = editing ? f->Text() : f->DisplayText();
                std::string shown;
                // With MapValues the field value is found among Values, and the Items entry at the
                // same index is shown. A value not found shows an empty text.
                if (editKind_ == ekList && list_->MapValues) {
                    const int i = list_->IndexOfValue(fieldText);
                    if (i >= 0 && i < static_cast<int>(list_->Items.size())) shown = list_->Items[i];
                } else {
                    shown = fieldText;
                }
                SetTextInternal(shown);
                // setText clears Qt's modified flag. An unfocused edit over a modified record gets
                // it back, so ValidateEdit still checks the mask.
                if (!editing && link_.Editing() && link_.Modified()) setModified(true);
            } else {
                SetTextInternal("");
            }
        }
    }
    // These run for unbound edits too, outside the guard.
    UpdateLookUpPanel();
    if (OnDataChange) OnDataChange(*this);
}

void TWkSpockCustom::EditingChange() {
    if (DataSource()) QLineEdit::setReadOnly(!link_.Editing());
}

void TWkSpockCustom::UpdateData() {
    if (!DataSource()) return;
    UpdatingGuard g(updating_);
    // Runs outside the try, so a mask error reaches the caller. focusOutEvent then returns the
    // focus.
    ValidateEdit();
    TField* f = Field();
    if (!f) return;
    try {
        std::string value = Text();
        // The reverse mapping: the index of the text among Items picks the value stored. A text
        // not in Items gives -1, and the error is handled below.
        if (editKind_ == ekList && list_->MapValues) {
            const int i = list_->IndexOfItem(value);
            if (i < 0 || i >= static_cast<int>(list_->Values.size()))
                throw EStringListError("List index out of bounds (" + std::to_string(i) + ")");
            value = list_->Values[i];
        }
        // Any failed conversion clears the edit and the field, and tells OnUpdateError; the
        // exception goes no further. A failure to clear the field is ignored.
        f->AsString(value);
    } catch (const std::exception&) {
        setText(QString());
        try {
            f->Clear();
        } catch (const std::exception&) {
        }
        if (OnUpdateError) OnUpdateError(*this);
    }
}

void TWkSpockCustom::SetFocused(bool v) {
    // Only a real change counts. focused_ is set before Reset, so whatever Reset triggers sees the
    // new state, for instance DataChange choosing Text or DisplayText.
    if (focused_ == v) return;
    focused_ = v;
    link_.Reset();
}

void TWkSpockCustom::SetEditRect() {
    // While the static field's label is visible, the top margin equals its height, so the text
    // sits below it.
    const int top = staticField_ && staticField_->Visible() && staticField_->Label() ? staticField_->Label()->height() : 0;
    setTextMargins(0, top, 0, 0);
}

void TWkSpockCustom::Change() {
    if (OnChange) OnChange(*this);
    if (DataSource()) link_.SetModified();
    // Keeping the list box and the panel in step applies only to a list with a separator.
    if (editKind_ != ekList || list_->Separator.empty()) return;
    const std::string text = Text();
    const int index = list_->IndexOfItem(text);
    if (TWkListBox* box = list_->ListBox()) {
        // The row is cleared first, so a text that matches no item leaves nothing selected.
        box->clearSelection();
        box->setCurrentRow(-1);
        if (index >= 0) box->setCurrentRow(index);
    }
    if (wkPanel_) {
        if (!text.empty() && index >= 0) {
            const std::string& item = list_->Items[index];
            const int p = Pos(list_->Separator, item);
            // The panel shows the part of the matching item after its separator, or nothing when
            // the item has no separator.
            wkPanel_->setText(p > 0 ? QtStr(Copy(item, p + static_cast<int>(list_->Separator.size()), INT32_MAX)) : QString());
        } else {
            wkPanel_->clear();
        }
    }
}

// ---- keys ----

void TWkSpockCustom::KeyDown(int& key, Qt::KeyboardModifiers modifiers) {
    if (!DataSource()) return;
    // Delete and Shift+Insert change the text without a typed character, so the record enters edit
    // here.
    if (key == Qt::Key_Delete || (key == Qt::Key_Insert && (modifiers & Qt::ShiftModifier))) {
        link_.Edit();
    } else if (key == Qt::Key_Escape && link_.Modified() && GetTrimmedText() != GetDisplayText()) {
        link_.Reset();
        selectAll();
        key = 0;
    }
}

void TWkSpockCustom::KeyPress(char& key) {
    const auto k = static_cast<unsigned char>(key);
    // Line breaks never reach the edit.
    if (k == 13 || k == 10) {
        key = 0;
        return;
    }
    // A printable character the bound field rejects beeps and is dropped.
    if (DataSource() && k >= 32 && Field() && !FieldAcceptsChar(*Field(), k)) {
        QApplication::beep();
        key = 0;
        return;
    }
    // Backspace, Ctrl+V, Ctrl+X and printable characters put a bound record into edit. Esc,
    // reached only when KeyDown did not consume it, resets and selects all.
    if (k == 8 || k == 22 || k == 24 || k >= 32) {
        if (DataSource()) link_.Edit();
    } else if (k == 27) {
        link_.Reset();
        selectAll();
        key = 0;
    }
}

void TWkSpockCustom::keyPressEvent(QKeyEvent* e) {
    // A data set that refuses to edit must not unwind through the event loop.
    try {
        HandleKey(e);
    } catch (const std::exception& ex) {
        // Accepted, so the key does not go on to the parent after the message.
        e->accept();
        WkShowMessage(ex.what());
    }
}

void TWkSpockCustom::HandleKey(QKeyEvent* e) {
    const int key = e->key();
    const auto mods = e->modifiers();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Ctrl+Enter opens or closes the list or lookup through the message that event handles.
    if (enter && (mods & Qt::ControlModifier)) {
        SendWkMessage(this, WM_WK_DROPDOWN, 0, 0);
        e->accept();
        return;
    }
    // Shift+Enter moves backwards through the focus chain.
    if (enter && EnterToNext) {
        focusNextPrevChild(!(mods & Qt::ShiftModifier));
        e->accept();
        return;
    }
    // Paste goes through PasteFromClipboard, so only one line is pasted.
    if (e->matches(QKeySequence::Paste)) {
        PasteFromClipboard();
        e->accept();
        return;
    }
    // Cut and undo change the text without a typed character.
    if ((e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo)) && DataSource()) link_.Edit();

    int down = key;
    KeyDown(down, mods);
    // A key KeyDown consumed stops here. A consumed Esc is also swallowed by the properties
    // object, so the form does not get it.
    if (down == 0) {
        if (key == Qt::Key_Escape) props_->SwallowKey();
        e->accept();
        return;
    }
    const int typed = CharOfKey(e);
    if (typed < 0) {   // no Windows-1252 form
        e->accept();
        return;
    }
    if (typed > 0) {
        char c = static_cast<char>(typed);
        KeyPress(c);
        if (c == 0) {
            e->accept();
            return;
        }
        // KeyPress replaced the character with another printable one. That one is typed through a
        // new event carrying only the text.
        if (c != static_cast<char>(typed) && static_cast<unsigned char>(c) >= 32) {
            QKeyEvent replaced(QEvent::KeyPress, 0, Qt::NoModifier, QtStr(std::string(1, c)));
            QLineEdit::keyPressEvent(&replaced);
            e->accept();
            return;
        }
    }
    // Enter and Esc that get this far are accepted and never reach QLineEdit's handling.
    if (enter || key == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ---- messages ----

bool TWkSpockCustom::event(QEvent* e) {
    // Errors from the drop-down are shown, not passed up through the event loop.
    if (e->type() == WkEventType(WM_WK_DROPDOWN)) {
        try {
            DropDownMessage();
        } catch (const std::exception& ex) {
            WkShowMessage(ex.what());
        }
        return true;
    }
    const bool handled = QLineEdit::event(e);
    // A click into a masked edit with nothing typed yet puts the cursor at
    // the first blank: the click's own position, past the blanks, would
    // swallow the digits typed next.
    if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) && IsMasked() &&
        !hasSelectedText()) {
        bool typed = false;
        // Only letters and digits count as typed; mask literals and blanks do not.
        for (const QChar c : text()) typed = typed || c.isLetterOrNumber();
        if (!typed) setCursorPosition(0);
    }
    return handled;
}

void TWkSpockCustom::DropDownMessage() {
    // OnCtrlEnter runs on every drop-down message, before any mode-specific step.
    if (OnCtrlEnter) OnCtrlEnter(*this);
    if (editKind_ == ekList) {
        if (list_->Dropped()) {
            list_->CloseUp();
        } else {
            if (OnDropDown) OnDropDown(*this);
            // A bound record enters edit and is marked modified before the list opens.
            if (DataSource()) {
                link_.Edit();
                link_.SetModified();
            }
            list_->DropDown();
        }
    } else if (editKind_ == ekLookup) {
        if (!LookUpFunction) {
            WkShowMessage("Property LookUpFunction not Assigned");
            return;
        }
        if (!LookUpFormClass) {
            WkShowMessage("Property LookUpFormClass not Assigned");
            return;
        }
        // A missing lookup set, show fields or result field ends the step without a message.
        if (!lookUpDataSet_ || lookUpShowFields_.empty() || lookUpResultField_.empty()) return;
        if (OnInitDialog) OnInitDialog(*this);
        // On a choice, the key is read from the lookup set's current record.
        if (LookUpFunction(lookUpDataSet_, lookUpShowFields_, LookUpCaption, LookUpFormClass, LookUpArgument)) {
            const TField& key = lookUpDataSet_->FieldByName(lookUpKeyField_);
            if (DataSource() && link_.DataSet()) {
                link_.Edit();   // the chosen key goes into the record being edited
                // Bound, the key's value goes into the field. Unbound, its text becomes the edit's
                // text.
                if (TField* f = Field()) f->SetValue(key.Value());
            } else {
                SetText(key.Text());
            }
            UpdateLookUpPanel();
        }
        if (OnCloseDialog) OnCloseDialog(*this);
    }
}

void TWkSpockCustom::UpdateLookUpPanel() {
    // Only lookup mode with a panel, outside design.
    if (editKind_ != ekLookup || !wkPanel_ || InDesign()) return;
    bool found = false;
    TDataSet* ds = lookUpDataSet_;
    try {
        if (ds && ds->Active() && !lookUpKeyField_.empty() && !lookUpResultField_.empty()) {
            const TField& key = ds->FieldByName(lookUpKeyField_);
            const std::string text = Trim(Text());
            // When the current record already holds the typed key, no Locate is needed.
            if (key.Text() == text) {
                found = true;
            } else if (TField* f = Field()) {
                // Bound, the record is found by the field's value. Unbound, the text is converted
                // to the key's type below.
                found = ds->Locate(lookUpKeyField_, {f->Value()}, loCaseInsensitive);
            } else {
                TFbVariant v;
                bool convertible = true;
                switch (key.DataType) {
                case ftString: case ftMemo: v.AsString(text); break;
                case ftSmallint: case ftInteger: case ftLargeint: case ftBoolean:
                    // A non-numeric text becomes 0.
                    v.AsInteger(StrToIntDef(text, 0));
                    break;
                case ftFloat: case ftCurrency: case ftBCD:
                    // Thousand separators are removed first, so with ',' as separator "1,234.5"
                    // becomes "1234.5".
                    v.AsDouble(StrToFloat(DeleteChars(text, std::string(1, FormatSettings.ThousandSeparator))));
                    break;
                case ftDate: case ftTime: case ftDateTime: v.AsDateTime(StrToDateTime(text)); break;
                default: convertible = false; break;
                }
                // A key of any other type is never found.
                if (convertible) found = ds->Locate(lookUpKeyField_, {v}, loCaseInsensitive);
            }
        }
        if (found) wkPanel_->setText(QtStr(ds->FieldByName(lookUpResultField_).Text()));
    } catch (const std::exception&) {
        // Any error counts as not found, and the panel is cleared.
        found = false;
    }
    if (!found) wkPanel_->clear();
    // OnChangeLookUp is told the result on every call that gets past the first check.
    if (OnChangeLookUp) OnChangeLookUp(*this, found);
}

// ---- focus, state and geometry ----

void TWkSpockCustom::DoEnter() {
    SetFocused(true);
    // The normal colours are saved here, and DoExit puts them back.
    savedFocusColor_ = color_;
    savedFocusFontColor_ = fontColor_;
    color_ = focusColor_;
    fontColor_ = focusFontColor_;
    ApplyColors();
    staticField_->ApplyFocus(true);
    selectAll();
}

void TWkSpockCustom::DoExit() {
    SetFocused(false);
    color_ = savedFocusColor_;
    fontColor_ = savedFocusFontColor_;
    ApplyColors();
    staticField_->ApplyFocus(false);
    selectAll();
    UpdateLookUpPanel();
}

void TWkSpockCustom::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // Ignored when already focused, so a repeated focus-in cannot save the focus colours as the
    // normal ones.
    if (focused_) return;
    try {
        DoEnter();
    } catch (const std::exception& ex) {
        WkShowMessage(ex.what());
    }
}

void TWkSpockCustom::focusOutEvent(QFocusEvent* e) {
    // Switching windows or opening a pop-up does not count as leaving: no write and no colour
    // change.
    const bool leaving = focused_ && e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
    if (leaving) {
        if (DataSource()) {
            try {
                link_.UpdateRecord();
            } catch (const std::exception& ex) {
                // The value cannot be written: the focus comes back and the user sees why.
                QLineEdit::focusOutEvent(e);
                // Queued, so the focus comes back after the current focus change has finished.
                QMetaObject::invokeMethod(
                    this, [this] { setFocus(Qt::OtherFocusReason); selectAll(); }, Qt::QueuedConnection);
                WkShowMessage(ex.what());
                return;
            }
        }
        try {
            DoExit();
        } catch (const std::exception& ex) {
            WkShowMessage(ex.what());
        }
    }
    QLineEdit::focusOutEvent(e);
}

void TWkSpockCustom::changeEvent(QEvent* e) {
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        const bool en = isEnabled();
        // Only a real transition swaps colours; the normal pair is saved and restored like the
        // focus pair.
        if (en == enabled_) return;
        enabled_ = en;
        if (!en) {
            savedDisabledColor_ = color_;
            savedDisabledFontColor_ = fontColor_;
            color_ = disabledColor_;
            fontColor_ = disabledFontColor_;
        } else {
            color_ = savedDisabledColor_;
            fontColor_ = savedDisabledFontColor_;
        }
        ApplyColors();
        if (!focused_) update();
    } else if (e->type() == QEvent::FontChange) {
        // A font change reapplies the edit rectangle.
        SetEditRect();
        update();
    } else if (e->type() == QEvent::ParentChange) {
        staticField_->ArrangeLabel();
    }
}

void TWkSpockCustom::moveEvent(QMoveEvent* e) {
    QLineEdit::moveEvent(e);
    AdjustListWidth();
}

void TWkSpockCustom::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    AdjustListWidth();
    // A visible static label keeps the edit's width.
    if (staticField_ && staticField_->Visible() && staticField_->Label())
        staticField_->Label()->resize(width(), staticField_->Label()->height());
}

void TWkSpockCustom::contextMenuEvent(QContextMenuEvent* e) {
    QMenu* menu = createStandardContextMenu();
    for (QAction* a : menu->actions()) {
        // The standard Paste item is routed to PasteFromClipboard, so a menu paste also takes one
        // line and enters edit.
        if (a->objectName() == QLatin1String("edit-paste")) {
            disconnect(a, &QAction::triggered, nullptr, nullptr);
            connect(a, &QAction::triggered, this, [this] { PasteFromClipboard(); });
        }
    }
    // The menu deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}
