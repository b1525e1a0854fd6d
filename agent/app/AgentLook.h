#pragma once
// The look the agent's windows share: the program's icon, the push buttons'
// look, and windows kept wholly on the screen they open on.
#include <QIcon>
#include <QPoint>
#include <QScrollArea>
#include <QSize>
#include <QToolButton>

class QWidget;
class TWkButton;

// The program's icon (window, tray, header picture).
QIcon AgentIcon();
// Flat, with the rounded frame, bold caption: every push button of the
// settings window, the options dialog and the monitor window.
void StyleProgramButton(TWkButton* button);
// A small button beside a control ("...", "Chave", "Revogar", "+", "-"):
// Enter and Ctrl+Enter on it click it, as they click the focused push
// buttons of the program's windows; Shift+Enter does nothing.
class TProgramToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
// A frameless area that scrolls its panel vertically when the window is too
// short for it. Its size hint is the panel's whole (a window opens showing
// it all where the screen has room); it can shrink to a few lines, never
// narrower than the panel.
class TBodyScrollArea : public QScrollArea {
public:
    explicit TBodyScrollArea(QWidget* panel, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
// The size a window wanting `wanted` opens at: no larger than the available
// area of its screen less a window manager's frame, no smaller than its
// minimum size.
QSize SizeOnScreen(const QWidget* window, const QSize& wanted);
// Where a window of the widget's size placed at topLeft stays wholly on the
// screen holding topLeft (the primary screen when none does); a window
// larger than the screen keeps its top-left corner on it.
QPoint OnScreenPosition(const QWidget* window, const QPoint& topLeft);
// Moves the window there.
void MoveOnScreen(QWidget* window, const QPoint& topLeft);
