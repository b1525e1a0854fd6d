#include "AgentLook.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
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
    caption.remove(QLatin1Char('&'));
    button->setMinimumWidth(std::max(100, QFontMetrics(f).horizontalAdvance(caption) + 24));
}

void TProgramToolButton::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
        event->accept();
        if (isEnabled()) click();
        return;
    }
    QToolButton::keyPressEvent(event);
}

void KeepLayoutRoom(QWidget* panel) {
    if (QLayout* l = panel->layout()) {
        l->activate();
        panel->setMinimumSize(l->minimumSize().expandedTo(l->sizeHint()));
    }
}

QPoint OnScreenPosition(const QWidget* window, const QPoint& topLeft) {
    QScreen* screen = QGuiApplication::screenAt(topLeft);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return topLeft;
    const QRect area = screen->availableGeometry();
    // The frame the window manager adds is counted once the window has one.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize size = window->size().expandedTo(window->sizeHint()) + frame;
    const int x = std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - size.height()));
    return {x, y};
}

void MoveOnScreen(QWidget* window, const QPoint& topLeft) { window->move(OnScreenPosition(window, topLeft)); }
