/*
 * Ties a companion widget to the control it follows and keeps the companion's own window colours.
 * The link registers a window listener on the control's properties object and watches the
 * control's destroyed signal. TWkSavedColors records the companion's colours before focus
 * highlighting and puts them back afterwards.
 */
#include "common/WkCompanionLink.h"

void SetPaletteRole(QWidget* w, QPalette::ColorRole role, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(role, c);
    w->setPalette(pal);
}

void TWkCompanionLink::Drop() {
    // The destroyed watch is cut before the listener is removed, so no late callback can reach
    // this link.
    if (gone_) QObject::disconnect(gone_);
    if (props_ && listener_) RemoveWindowListener(props_, listener_);
    listener_ = nullptr;
    props_ = nullptr;
}

void TWkCompanionLink::Follow(QObject* owner, QWidget* control, TEventFn onEvent, std::function<void()> onGone) {
    Drop();
    control_ = control;
    if (!control) return;
    props_ = FindCommonProperties(control);
    if (props_) listener_ = AddWindowListener(props_, std::move(onEvent));
    // Using owner as the context object ends the connection if the owner goes first. The listener
    // handle is only cleared, not removed, because the properties object dies with the control.
    gone_ = QObject::connect(control, &QObject::destroyed, owner, [this, onGone = std::move(onGone)] {
        listener_ = nullptr;   // its properties went with it
        control_ = nullptr;
        if (onGone) onGone();
    });
}

void TWkSavedColors::Save(const QWidget* w) {
    // Only the first Save counts until Restore runs, so repeated focus highlighting keeps the
    // original colours.
    if (saved_) return;
    color_ = w->palette().color(QPalette::Window);
    fontColor_ = w->palette().color(QPalette::WindowText);
    saved_ = true;
}

void TWkSavedColors::Restore(QWidget* w) {
    if (!saved_) return;
    SetPaletteRole(w, QPalette::Window, color_);
    SetPaletteRole(w, QPalette::WindowText, fontColor_);
    saved_ = false;
}
