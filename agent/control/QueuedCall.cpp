#include "control/QueuedCall.h"

#include <QMetaObject>
#include <QObject>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>

extern "C" {
void AnnotateIgnoreReadsBegin(const char* file, int line);
void AnnotateIgnoreReadsEnd(const char* file, int line);
void AnnotateIgnoreWritesBegin(const char* file, int line);
void AnnotateIgnoreWritesEnd(const char* file, int line);
}

namespace {

// ThreadSanitizer does not see the lock of Qt's event queue (Qt is not built
// with it) and would take every call handed over for a race. It is told what
// the queue guarantees: what the caller did before posting comes before the
// call runs, or before it is dropped. The object Qt makes for the post, and
// reads and frees on either thread, is kept out of its sight.
class TQueuedCall {
public:
    explicit TQueuedCall(std::function<void()> fn) : fn_(new std::function<void()>(std::move(fn))) {
        __tsan_release(fn_);
    }
    TQueuedCall(TQueuedCall&& other) noexcept : fn_(other.fn_) { other.fn_ = nullptr; }
    TQueuedCall(const TQueuedCall&) = delete;
    TQueuedCall& operator=(const TQueuedCall&) = delete;
    TQueuedCall& operator=(TQueuedCall&&) = delete;
    ~TQueuedCall() { Drop(); }
    void operator()() {
        if (!fn_) return;
        __tsan_acquire(fn_);
        (*fn_)();
        Drop();
    }

private:
    void Drop() {
        if (!fn_) return;
        __tsan_acquire(fn_);
        delete fn_;
        fn_ = nullptr;
    }
    std::function<void()>* fn_;
};

}  // namespace

void PostQueued(QObject* context, std::function<void()> fn) {
    TQueuedCall call(std::move(fn));
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
}

#else

void PostQueued(QObject* context, std::function<void()> fn) {
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

#endif
