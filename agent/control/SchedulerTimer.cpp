/*
 * Wraps an owned QTimer so that the constructor and each setter store their value and then call
 * Update, which stops the timer and restarts it only when enabled, with a positive interval, a
 * handler and a QCoreApplication. Each timeout runs Fire.
 */
#include "control/SchedulerTimer.h"

#include <QCoreApplication>
#include <QTimer>

TSchedulerTimer::TSchedulerTimer(int interval, bool enabled, std::function<void()> onTimer)
    : interval_(interval), enabled_(enabled), onTimer_(std::move(onTimer)), timer_(std::make_unique<QTimer>()) {
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Fire(); });
    Update();
}

TSchedulerTimer::~TSchedulerTimer() { timer_->stop(); }

void TSchedulerTimer::SetInterval(int ms) {
    interval_ = ms;
    Update();
}

void TSchedulerTimer::SetEnabled(bool on) {
    enabled_ = on;
    Update();
}

void TSchedulerTimer::SetOnTimer(std::function<void()> handler) {
    onTimer_ = std::move(handler);
    Update();
}

bool TSchedulerTimer::Armed() const { return timer_->isActive(); }

void TSchedulerTimer::Fire() {
    if (onTimer_) onTimer_();
}

void TSchedulerTimer::Update() {
    timer_->stop();
    // Stopping first means every change restarts the period.
    if (enabled_ && interval_ > 0 && onTimer_ && QCoreApplication::instance()) timer_->start(interval_);
}
