/*
 * Shared ground for the control set: text conversion at the Qt boundary, private messages carried
 * as user-range QEvents, colour mapping onto palettes, a replaceable sink for user messages, and
 * small string, date and tab helpers. Each control gets a TCommonProperties child that filters the
 * control's events. It hands them to registered listeners first and, when Esc forwarding is on,
 * passes an Esc on to the form through SendDialogKey. Creating a properties object also creates
 * the single TWkFocusController on the application. That controller watches arrow keys on push
 * buttons and installs the date-change broadcast.
 */
#include "common/WkCommon.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

#include "KivDate.h"
#include "KivText.h"

// ---------------------------------------------------------------- text

QString QtStr(std::string_view ansi) {
    // The text goes through UTF-16 because that is QString's own encoding; AnsiStr takes the same
    // route back.
    return QString::fromStdU16String(AnsiToUtf16(ansi));
}

std::string AnsiStr(const QString& s) {
    return Utf16ToAnsi(s.toStdU16String());
}

// ---------------------------------------------------------------- messages

QEvent::Type WkEventType(int message) {
    // Offsetting from QEvent::User gives each private message its own event type, so a handler
    // compares event->type() with WkEventType(n).
    return static_cast<QEvent::Type>(QEvent::User + message);
}

void SendWkMessage(QObject* target, int message, intptr_t wParam, intptr_t lParam) {
    if (!target) return;
    // The event lives on the stack because sendEvent returns only after the target's event filters
    // and event() have run. Any TCommonProperties listeners on the target see it before this call
    // returns.
    TWkMessageEvent ev(message, wParam, lParam);
    QCoreApplication::sendEvent(target, &ev);
}

void PostWkMessage(QObject* target, int message, intptr_t wParam, intptr_t lParam) {
    if (!target) return;
    // Posted events must be on the heap, because Qt takes ownership and deletes them after
    // delivery. A null target returns before anything is allocated.
    QCoreApplication::postEvent(target, new TWkMessageEvent(message, wParam, lParam));
}

// ---------------------------------------------------------------- colours

QColor ColorToQColor(TColor color) {
    // A high byte of 0xFF marks a system colour. For example, clBtnFace resolves to the palette's
    // active Button colour, and any system colour not listed falls back to Window.
    const auto c = static_cast<uint32_t>(color);
    if ((c & 0xFF000000u) == 0xFF000000u) {
        const QPalette pal = QApplication::palette();
        switch (color) {
        case clWindow: return pal.color(QPalette::Active, QPalette::Base);
        case clWindowText: return pal.color(QPalette::Active, QPalette::Text);
        case clBtnFace: return pal.color(QPalette::Active, QPalette::Button);
        case clInactiveCaptionText: return pal.color(QPalette::Disabled, QPalette::WindowText);
        case cl3DLight: return pal.color(QPalette::Active, QPalette::Light);
        default: return pal.color(QPalette::Active, QPalette::Window);
        }
    }
    // Plain colours are stored as 0x00BBGGRR, so red is the low byte: clNavy (0x800000) gives
    // QColor(0, 0, 128).
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

void ApplyControlColors(QWidget* w, TColor background, TColor text) {
    if (!w) return;
    // Base and Window both get the background, and Text and WindowText both get the foreground, so
    // the colours show whichever role the style paints with. setColor without a group sets every
    // colour group.
    QPalette pal = w->palette();
    const QColor bg = ColorToQColor(background), fg = ColorToQColor(text);
    pal.setColor(QPalette::Base, bg);
    pal.setColor(QPalette::Window, bg);
    pal.setColor(QPalette::Text, fg);
    pal.setColor(QPalette::WindowText, fg);
    w->setPalette(pal);
}

// ---------------------------------------------------------------- user messages

namespace {
// A function-local static exists from its first use, whatever the static initialisation order.
TWkMessageHandler& MessageHandler() {
    static TWkMessageHandler handler;
    return handler;
}
}  // namespace

TWkMessageHandler SetWkMessageHandler(TWkMessageHandler handler) {
    // The previous handler is moved out first so the caller can reinstall it later; installing an
    // empty function brings back the message box.
    TWkMessageHandler old = std::move(MessageHandler());
    MessageHandler() = std::move(handler);
    return old;
}

void WkShowMessage(const std::string& text, TWkMsgKind kind) {
    // While a handler is set it takes every message and no box appears.
    if (MessageHandler()) {
        MessageHandler()(text, kind);
        return;
    }
    const QMessageBox::Icon icon = kind == TWkMsgKind::Error     ? QMessageBox::Critical
                                   : kind == TWkMsgKind::Warning ? QMessageBox::Warning
                                                                 : QMessageBox::Information;
    // exec blocks until the user closes the modal box; the title is the application's display
    // name.
    QMessageBox box(icon, QApplication::applicationDisplayName(), QtStr(text), QMessageBox::Ok);
    box.exec();
}

// ---------------------------------------------------------------- TCommonProperties

struct TListenerRecord {
    // Each listener lives in its own heap record, so the record's address can serve as a handle
    // that stays valid while other records are added or erased.
    TWindowListener fn;
};

namespace {
// FindCommonProperties looks for this fixed object name among the control's direct children.
const char* const kPropertiesName = "WkCommonProperties";
}

// Parenting to the control makes this object a direct child for FindCommonProperties, and the
// filter lets eventFilter see each event before the control does. Rich and plain text edits
// forward Esc by default.
TCommonProperties::TCommonProperties(QWidget* control) : QObject(control), control_(control) {
    setObjectName(kPropertiesName);
    if (control) {
        control->installEventFilter(this);
        forwardEscape_ = control->inherits("QPlainTextEdit") || control->inherits("QTextEdit");
    }
    // This makes sure the application-wide focus controller exists once the first control is set
    // up.
    TWkFocusController::Instance();
}

TCommonProperties::~TCommonProperties() {
    // control_ is a QPointer, so the filter is removed only while the control still exists.
    if (control_) control_->removeEventFilter(this);
    listeners_.reset();
}

bool TCommonProperties::eventFilter(QObject* watched, QEvent* event) {
    // Events for other objects pass through untouched. So does any event reaching the control
    // while it handles the forwarded Esc itself.
    if (watched != control_.data() || inOwnHandling_) return false;
    QWidget* control = control_.data();
    bool swallow = false;
    if (listeners_) {
        const size_t count = listeners_->size();
        // The count is fixed up front and listeners_ is rechecked on each pass. A listener may
        // remove records, and removing the last one resets the whole vector. Listeners appended
        // during the loop are not called this time.
        for (size_t i = 0; i < count && listeners_ && i < listeners_->size(); ++i) {
            const TWindowListener fn = (*listeners_)[i]->fn;   // a listener may remove itself
            // Every listener is still called after one of them swallows the event; a single true
            // is enough to swallow it.
            if (fn && fn(control, event)) swallow = true;
        }
    }
    if (swallow) {
        event->accept();   // a swallowed key does not travel on to the parents
        return true;
    }
    // Only a control inside another window qualifies, since a top-level control has no form to
    // forward to. The key goes straight to the control's own event().
    if (forwardEscape_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && control->window() != control) {
        // The control handles Esc first, then the form's cancel handling runs.
        const QPointer<QWidget> guard(control);
        // Cleared here so that only a SwallowKey made during this very key press counts.
        swallowed_ = false;
        inOwnHandling_ = true;
        static_cast<QObject*>(control)->event(event);
        inOwnHandling_ = false;
        // The guard checks that the control survived its own Esc handling before its window is
        // looked up.
        if (guard && !swallowed_) SendDialogKey(control, Qt::Key_Escape);
        // Accepting and filtering the key in either case keeps the Esc from also reaching the
        // parents.
        event->accept();
        return true;
    }
    return false;
}

TCommonProperties* FindCommonProperties(const QWidget* control) {
    if (!control) return nullptr;
    // Only direct children are searched, so a nested control's properties object is never returned
    // for its parent.
    return control->findChild<TCommonProperties*>(kPropertiesName, Qt::FindDirectChildrenOnly);
}

TListenerHandle AddWindowListener(TCommonProperties* props, TWindowListener listener) {
    if (!props) return nullptr;
    // The vector is created lazily; until the first listener is added, HasListeners reports false
    // and eventFilter skips the loop.
    if (!props->listeners_) props->listeners_ = std::make_unique<std::vector<std::unique_ptr<TListenerRecord>>>();
    props->listeners_->push_back(std::make_unique<TListenerRecord>(TListenerRecord{std::move(listener)}));
    // The record's address is the handle, and it stays valid until RemoveWindowListener erases
    // that record.
    return props->listeners_->back().get();
}

void RemoveWindowListener(TCommonProperties* props, TListenerHandle handle) {
    if (!props || !props->listeners_ || !handle) return;
    auto& list = *props->listeners_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == handle) {
            list.erase(it);
            break;
        }
    }
    // An emptied vector is freed, so HasListeners goes back to false and eventFilter skips the
    // listener loop.
    if (list.empty()) props->listeners_.reset();
}

void SendDialogKey(QWidget* control, int qtKey) {
    if (!control) return;
    QWidget* form = control->window();
    // A top-level control is its own window, so it gets nothing.
    if (!form || form == control) return;
    QKeyEvent ev(QEvent::KeyPress, qtKey, Qt::NoModifier);
    // The press is delivered by calling the form's event() directly, which bypasses the form's
    // event filters. With no modifier, a dialog treats it as a plain key.
    static_cast<QObject*>(form)->event(&ev);
}

// ---------------------------------------------------------------- TWkFocusController

TWkFocusController::TWkFocusController(QObject* app) : QObject(app) {
    // Filtering the application object shows this controller every event of every object before it
    // is delivered.
    app->installEventFilter(this);
    InstallDateChangedBroadcast();
}

void InstallDateChangedBroadcast() {
    // This replaces any previous broadcast. Only plain windows and dialogs are reached, and a form
    // whose Tag property is 1 opts out. Because the message is posted, forms react after the date
    // change has finished.
    TWkSQLGlobals::DateChangedBroadcast() = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = w->windowType();
            if (type != Qt::Window && type != Qt::Dialog) continue;
            if (w->property(kFormTagProperty).toInt() == 1) continue;
            PostWkMessage(w, WM_WK_DATECHANGED, 0, 0);
        }
    };
}

TWkFocusController* TWkFocusController::Instance() {
    // The QPointer clears when the controller dies with the application, so a later call under a
    // new QApplication creates a fresh one.
    static QPointer<TWkFocusController> instance;
    if (!instance && qApp) instance = new TWkFocusController(qApp);
    return instance.data();
}

void TWkFocusController::AddStatusBar(QWidget* bar) {
    statusBars_.push_back(bar);
}

void TWkFocusController::RemoveStatusBar(QWidget* bar) {
    // std::erase removes every copy of bar, including duplicates that AddStatusBar allowed.
    std::erase(statusBars_, bar);
}

bool TWkFocusController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    int vk = 0;
    switch (key) {
    case Qt::Key_Left: vk = 37; break;
    case Qt::Key_Up: vk = 38; break;
    case Qt::Key_Right: vk = 39; break;
    case Qt::Key_Down: vk = 40; break;
    default: return false;
    }
    // Only the first delivery (to the focused control), not its propagation to parents.
    QWidget* focused = QApplication::focusWidget();
    // The filter sees a press once for each object it travels through. Requiring watched to be the
    // focus widget yields one message per key, and only a focused QPushButton triggers it.
    if (!focused || watched != focused || !qobject_cast<QPushButton*>(focused)) return false;
    QWidget* form = QApplication::activeWindow();
    // When no window is active, the button's own window receives the message.
    if (!form) form = focused->window();
    PostWkMessage(form, WM_WK_ARROWKEY, vk, 0);
    return false;
}

// ---------------------------------------------------------------- routines

std::string UniqueComponentName(const QObject* owner, const std::string& prefix) {
    // Counting starts at 1, and a null owner returns prefix1 at once. findChild searches
    // recursively, so with Edit1 and Edit2 present anywhere below owner, prefix "Edit" gives
    // Edit3.
    for (int i = 1;; ++i) {
        const std::string name = prefix + std::to_string(i);
        if (!owner || !owner->findChild<QObject*>(QtStr(name))) return name;
    }
}

// Each byte of text is kept unless it occurs anywhere in chars; for example,
// DeleteChars("1.234,5", ".") gives "1234,5".
std::string DeleteChars(std::string_view text, std::string_view chars) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (chars.find(c) == std::string_view::npos) out += c;
    return out;
}

bool IsFloatText(std::string_view text, long double& value, char decimalSeparator) {
    // The character check rejects anything but signs, digits, exponent letters and the given
    // separator before parsing. The parse sees at most the first 63 characters, and value is
    // written only on success.
    for (char c : text) {
        const bool ok = c == '+' || c == '-' || (c >= '0' && c <= '9') || c == 'E' || c == 'e' || c == decimalSeparator;
        if (!ok) return false;
    }
    double v = 0;
    if (!TryStrToFloat(text.substr(0, 63), v, decimalSeparator)) return false;
    value = v;
    return true;
}

void ExpandYear(int& year, uint8_t pivot) {
    // Worked with pivot 50: 5 becomes 2005, 45 becomes 2045, 50 becomes 2050, 51 becomes 1951, 850
    // becomes 2850 and 950 becomes 1950. Years of 1000 and up are left alone.
    if (year < 10) year += 2000;
    else if (year < 100) year += year <= pivot ? 2000 : 1900;
    else if (year < 900) year += 2000;
    else if (year < 1000) year += 1000;
}

int DayOfDate(double date) { return DayOf(date); }
int MonthOfDate(double date) { return MonthOf(date); }
int YearOfDate(double date) { return YearOf(date); }

// A width of 0 or less yields an empty string. Longer text keeps its rightmost width characters,
// so ("12345", 3) gives "345". Shorter text is left-padded only when pad is set, so ("7", 3, true)
// gives "  7".
std::string RightJustify(std::string_view text, int width, bool pad) {
    if (width <= 0) return {};
    const auto n = static_cast<size_t>(width);
    if (text.size() >= n) return std::string(text.substr(text.size() - n));
    return pad ? std::string(n - text.size(), ' ') + std::string(text) : std::string(text);
}

// Longer text keeps its leftmost width characters, so ("12345", 3) gives "123". Shorter text is
// right-padded with spaces only when pad is set.
std::string LeftJustify(std::string_view text, int width, bool pad) {
    if (width <= 0) return {};
    const auto n = static_cast<size_t>(width);
    if (text.size() >= n) return std::string(text.substr(0, n));
    return pad ? std::string(text) + std::string(n - text.size(), ' ') : std::string(text);
}

void ActivateOwnerTabSheet(QWidget* control) {
    // The walk goes from the control up to its window. A QTabWidget page is a child of the tab
    // widget's internal QStackedWidget, which identifies a widget as a page.
    for (QWidget* w = control; w && !w->isWindow(); w = w->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (!tabs) continue;
        const int index = tabs->indexOf(w);
        // A stack that does not hold the tab widget's pages gives -1 here, and the walk continues
        // upward.
        if (index < 0) continue;
        // Switching only when needed avoids a redundant currentChanged. A hidden tab is made
        // visible first so the page shows with its tab.
        if (tabs->currentIndex() != index) {
            if (!tabs->isTabVisible(index)) tabs->setTabVisible(index, true);
            tabs->setCurrentIndex(index);
        }
        // Only the innermost tab page holding the control is activated; outer tab widgets stay as
        // they are.
        return;
    }
}
