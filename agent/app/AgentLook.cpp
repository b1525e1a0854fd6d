/*
 * Gives the agent's windows a common look and keeps them inside their screen's available area.
 * Buttons get a flat, bold style at least wide enough for their caption, and a body panel scrolls
 * vertically inside a frameless area. Sizes and top-left corners are clamped to the screen before
 * a window is shown or moved.
 */
#include "AgentLook.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

#include "buttons/WkButtons.h"

QIcon AgentIcon() { return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon); }

void StyleProgramButton(TWkButton* button) {
    button->SetFlat(true);
    button->SetXPEffect(true);
    QFont f = button->font();
    f.setBold(true);
    button->setFont(f);
    // The bold caption with room on both sides inside the rounded frame.
    QString caption = button->text();
    // The ampersand marks a mnemonic and is not drawn, so it is dropped before measuring: a 60 px
    // caption gets 100, a 90 px one gets 114.
    caption.remove(QLatin1Char('&'));
    button->setMinimumWidth(std::max(100, QFontMetrics(f).horizontalAdvance(caption) + 24));
}

void TProgramToolButton::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is masked out so the keypad's Enter counts too; Shift or Alt combinations
    // fall through to the base class.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
        event->accept();
        // The key is consumed even when the button is disabled.
        if (isEnabled()) click();
        return;
    }
    QToolButton::keyPressEvent(event);
}

TBodyScrollArea::TBodyScrollArea(QWidget* panel, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundRole(QPalette::Window);
    panel->setAutoFillBackground(false);
    setWidget(panel);
}

QSize TBodyScrollArea::sizeHint() const {
    return widget() ? widget()->sizeHint().expandedTo(minimumSizeHint()) : QScrollArea::sizeHint();
}

QSize TBodyScrollArea::minimumSizeHint() const {
    if (!widget()) return QScrollArea::minimumSizeHint();
    // As wide as the panel with room for the scroll bar; a few text lines high.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The minimum height is six text lines or the panel's own minimum, whichever is smaller.
    const int lines = 6 * fontMetrics().height();
    return {widget()->minimumSizeHint().width() + bar, std::min(lines, widget()->minimumSizeHint().height())};
}

namespace {
// Borders and title bar a window manager adds, before the window has them.
constexpr int FrameAllowanceWidth = 10, FrameAllowanceHeight = 40;
}  // namespace

QSize SizeOnScreen(const QWidget* window, const QSize& wanted) {
    QScreen* screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return wanted;
    const QRect area = screen->availableGeometry();
    const QSize room(area.width() - FrameAllowanceWidth, area.height() - FrameAllowanceHeight);
    // Bounded first and enlarged last, so the minimum size wins on a small screen; a 1920x1080
    // area gives room 1910x1040, and a wanted 1200x1200 becomes 1200x1040.
    return wanted.boundedTo(room).expandedTo(window->minimumSize()).expandedTo(window->minimumSizeHint());
}

QPoint OnScreenPosition(const QWidget* window, const QPoint& topLeft) {
    QScreen* screen = QGuiApplication::screenAt(topLeft);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return topLeft;
    const QRect area = screen->availableGeometry();
    // The frame the window manager adds is counted once the window has one.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize size = window->size().expandedTo(window->sizeHint()) + frame;
    // The max applies last, so a window wider than the area starts at its left edge; with area
    // 0..1919 and width 800, x 1500 becomes 1120.
    const int x = std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - size.height()));
    return {x, y};
}

void MoveOnScreen(QWidget* window, const QPoint& topLeft) { window->move(OnScreenPosition(window, topLeft)); }
