#pragma once
// A timer of the scheduler on Qt's main loop. Unlike a bare QTimer, an
// interval of 0 never fires: the timer runs only while it is enabled, has a
// positive interval and has a handler. Changing the interval of an enabled
// timer starts its period again. Use it on the thread that created it (the
// main thread); without a QCoreApplication it keeps its state but never fires.
#include <functional>
#include <memory>

class QTimer;

class TSchedulerTimer {
public:
    TSchedulerTimer(int interval, bool enabled, std::function<void()> onTimer = {});
    ~TSchedulerTimer();
    TSchedulerTimer(const TSchedulerTimer&) = delete;
    TSchedulerTimer& operator=(const TSchedulerTimer&) = delete;

    int Interval() const { return interval_; }
    bool Enabled() const { return enabled_; }
    void SetInterval(int ms);
    void SetEnabled(bool on);
    void SetOnTimer(std::function<void()> handler);
    // Whether the underlying timer is armed, i.e. it will fire.
    bool Armed() const;
    // Runs the handler as a tick would (tests, and the timer itself).
    void Fire();

private:
    void Update();
    int interval_;
    bool enabled_;
    std::function<void()> onTimer_;
    std::unique_ptr<QTimer> timer_;
};
