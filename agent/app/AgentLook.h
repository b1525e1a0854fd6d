#pragma once
// The look the agent's windows share: the program's icon, the push buttons'
// look, and windows kept wholly on the screen they open on.
#include <QIcon>
#include <QPoint>
#include <QToolButton>

class QWidget;
class TWkButton;

// The program's icon (window, tray, header picture).
QIcon AgentIcon();
// Flat, with the rounded frame, bold caption: every push button of the
// settings window, the options dialog and the monitor window.
void StyleProgramButton(TWkButton* button);
// A panel of the control set is a label underneath, whose size hint knows
// nothing of the controls laid out on it: it keeps at least the room its
// layout needs.
void KeepLayoutRoom(QWidget* panel);
// A small button beside a control ("...", "Chave", "Revogar", "+", "-"):
// Enter and Ctrl+Enter on it click it, as they click the focused push
// buttons of the program's windows; Shift+Enter does nothing.
class TProgramToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
// Where a window of the widget's size placed at topLeft stays wholly on the
// screen holding topLeft (the primary screen when none does); a window
// larger than the screen keeps its top-left corner on it.
QPoint OnScreenPosition(const QWidget* window, const QPoint& topLeft);
// Moves the window there.
void MoveOnScreen(QWidget* window, const QPoint& topLeft);
