#pragma once
// Common ground of the in-house controls: the properties object every
// control carries (message listeners for companion controls, Esc reaching
// the form), the process-wide focus controller, the set's private messages,
// colours, and small helpers shared by the edits, the grid and the areas.
//
// Texts are Windows-1252 std::string; Qt strings are made at the boundary
// with QtStr/AnsiStr.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "KivTypes.h"
#include "WkSQLGlobals.h"

class QColor;
class QPalette;
class QWidget;

// ---- text at the Qt boundary ----
QString QtStr(std::string_view ansi);
std::string AnsiStr(const QString& s);

// ---- private messages ----
// The message numbers stay as the set's constants; each travels as a QEvent
// of type WkEventType(number) carrying the two parameters.
constexpr int WM_WK_DROPDOWN = 1526;
constexpr int WM_WK_ARROWKEY = 1527;
// WM_WK_DATECHANGED (1125) comes with the session globals.

QEvent::Type WkEventType(int message);

class TWkMessageEvent : public QEvent {
public:
    TWkMessageEvent(int message, intptr_t wParam = 0, intptr_t lParam = 0)
        : QEvent(WkEventType(message)), Message(message), WParam(wParam), LParam(lParam) {}
    int Message;
    intptr_t WParam;
    intptr_t LParam;
};

// Delivers a message at once (through the target's listeners).
void SendWkMessage(QObject* target, int message, intptr_t wParam = 0, intptr_t lParam = 0);
// Queues a message for the event loop.
void PostWkMessage(QObject* target, int message, intptr_t wParam = 0, intptr_t lParam = 0);

// ---- colours ----
// A colour as the published properties store it: 0x00BBGGRR, or a system
// colour (high byte 0xFF) resolved against the application's palette.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindow = static_cast<TColor>(0xFF000005);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
constexpr TColor clInactiveCaptionText = static_cast<TColor>(0xFF000013);
constexpr TColor cl3DLight = static_cast<TColor>(0xFF000016);
QColor ColorToQColor(TColor color);
// Paints a widget's background and text roles (all colour groups).
void ApplyControlColors(QWidget* w, TColor background, TColor text);

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// The case an edit keeps its text in.
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// ---- messages to the user ----
enum class TWkMsgKind { Information, Warning, Error };
// Shows a message box, or hands the text to the handler set for tests and
// unattended runs.
void WkShowMessage(const std::string& text, TWkMsgKind kind = TWkMsgKind::Error);
using TWkMessageHandler = std::function<void(const std::string& text, TWkMsgKind kind)>;
TWkMessageHandler SetWkMessageHandler(TWkMessageHandler handler);   // returns the previous one

// ---- the properties object ----
// A listener sees every event of the control before the control handles it.
// Returning true swallows the event: the control does not handle it (the
// remaining listeners are still called).
using TWindowListener = std::function<bool(QWidget* control, QEvent* event)>;
struct TListenerRecord;
using TListenerHandle = TListenerRecord*;

class TCommonProperties : public QObject {
    Q_OBJECT

public:
    explicit TCommonProperties(QWidget* control);
    ~TCommonProperties() override;

    QWidget* Control() const { return control_; }
    TKivOwnerCommands OwnerCommands() const { return ownerCommands_; }
    void SetOwnerCommands(TKivOwnerCommands v) { ownerCommands_ = v; }

    // Esc reaches the form after the control handled it (multi-line controls:
    // memos and the Spock edits, which keep Esc for themselves otherwise).
    bool ForwardEscape() const { return forwardEscape_; }
    void SetForwardEscape(bool v) { forwardEscape_ = v; }
    // Called by the control while it handles an Esc key press that it uses
    // itself (an edit undoing a change): the form then gets no Esc.
    void SwallowKey() { swallowed_ = true; }

    bool HasListeners() const { return listeners_ != nullptr; }
    int ListenerCount() const { return listeners_ ? static_cast<int>(listeners_->size()) : 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend TListenerHandle AddWindowListener(TCommonProperties*, TWindowListener);
    friend void RemoveWindowListener(TCommonProperties*, TListenerHandle);

    QPointer<QWidget> control_;
    TKivOwnerCommands ownerCommands_{ocDoControl};
    bool forwardEscape_ = false;
    bool swallowed_ = false;
    bool inOwnHandling_ = false;
    std::unique_ptr<std::vector<std::unique_ptr<TListenerRecord>>> listeners_;
};

// A Qt control with the set's properties object, for the thin wrappers:
//   class TWkProgressBar : public TWkCommonControl<QProgressBar> { using TWkCommonControl::TWkCommonControl; };
template <class Base>
class TWkCommonControl : public Base {
public:
    template <class... Args>
    explicit TWkCommonControl(Args&&... args)
        : Base(std::forward<Args>(args)...), props_(std::make_unique<TCommonProperties>(this)) {}
    ~TWkCommonControl() override { props_.reset(); }   // before the control itself goes
    TCommonProperties* CommonProperties() const { return props_.get(); }

private:
    std::unique_ptr<TCommonProperties> props_;
};

// The properties object of a control that carries one, else nullptr.
TCommonProperties* FindCommonProperties(const QWidget* control);
TListenerHandle AddWindowListener(TCommonProperties* props, TWindowListener listener);
// A handle must come from AddWindowListener on the same object; nullptr or
// an object without listeners does nothing.
void RemoveWindowListener(TCommonProperties* props, TListenerHandle handle);

// The form's cancel handling for a key: the key press is delivered to the
// window holding the control (a QDialog rejects on Esc). Nothing happens for
// a control that lies on no form.
void SendDialogKey(QWidget* control, int qtKey);

// ---- working date ----
// Makes the session globals' date change post WM_WK_DATECHANGED (0, 0) to
// every open window (dialogs included) whose "Tag" property is not 1. The
// focus controller installs it when it is created.
constexpr const char* kFormTagProperty = "Tag";
void InstallDateChangedBroadcast();

// ---- focus controller ----
// One per application (created with the first control, freed with the
// application): an arrow key while a push button has the focus posts
// WM_WK_ARROWKEY (wParam = the Windows virtual-key code 37..40) to the active
// window; the key itself goes on as usual.
class TWkFocusController : public QObject {
public:
    static TWkFocusController* Instance();   // nullptr without a QApplication
    void AddStatusBar(QWidget* bar);
    void RemoveStatusBar(QWidget* bar);
    const std::vector<QWidget*>& StatusBars() const { return statusBars_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TWkFocusController(QObject* app);
    std::vector<QWidget*> statusBars_;
};

// ---- routines ----
// prefix + the first number from 1 up that no descendant of owner is named.
std::string UniqueComponentName(const QObject* owner, const std::string& prefix);
std::string DeleteChars(std::string_view text, std::string_view chars);
bool IsFloatText(std::string_view text, long double& value, char decimalSeparator = ',');
// One of two values (the numeric edit's mask builder).
template <class T>
T VarIfThen(bool condition, const T& ifTrue, const T& ifFalse) {
    return condition ? ifTrue : ifFalse;
}
// Years below 1000: below 10 and 100-899 go up by 2000, 900-999 by 1000,
// 10-99 by 2000 up to the pivot and by 1900 above it.
void ExpandYear(int& year, uint8_t pivot);
int DayOfDate(double date);
int MonthOfDate(double date);
int YearOfDate(double date);
std::string RightJustify(std::string_view text, int width, bool pad);
std::string LeftJustify(std::string_view text, int width, bool pad);
// Shows the tab page that holds the control (a QTabWidget page), making its
// tab visible first; the tab widget's currentChanged fires.
void ActivateOwnerTabSheet(QWidget* control);
