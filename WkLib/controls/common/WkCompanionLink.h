#pragma once
// The link a companion (label, panel, speed button) keeps to the control it
// follows: it listens to the control's window events and forgets the control
// when it is destroyed.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "common/WkCommon.h"

class TWkCompanionLink {
public:
    using TEventFn = std::function<bool(QWidget*, QEvent*)>;

    QWidget* Control() const { return control_; }
    // Drops the old link and follows control (nullptr: follows nothing).
    // onEvent sees the control's window events; onGone runs after the
    // control was destroyed and the link forgot it.
    void Follow(QObject* owner, QWidget* control, TEventFn onEvent, std::function<void()> onGone);
    // Stops listening; the control stays recorded.
    void Drop();

private:
    QPointer<QWidget> control_;
    QPointer<TCommonProperties> props_;
    TListenerHandle listener_ = nullptr;
    QMetaObject::Connection gone_;
};

// A companion's own window and font colours while it shows the focus colours.
class TWkSavedColors {
public:
    // Records w's colours unless they are already recorded.
    void Save(const QWidget* w);
    // Puts the recorded colours back on w, once.
    void Restore(QWidget* w);

private:
    QColor color_, fontColor_;
    bool saved_ = false;
};

void SetPaletteRole(QWidget* w, QPalette::ColorRole role, const QColor& c);
