#pragma once
// Marks for clang's thread-safety analysis (-Wthread-safety), and locks it
// can follow. Outside clang the marks are empty: they change nothing in the
// program, they let the compiler check what a comment would only state.
//
//   class TQueue {
//       TMutex mutex_;
//       std::deque<int> items_ GUARDED_BY(mutex_);   // read or written only under mutex_
//       void Drop() REQUIRES(mutex_);                // called with mutex_ held
//   public:
//       void Push(int v) EXCLUDES(mutex_) {
//           TMutexLock lock(mutex_);
//           items_.push_back(v);
//       }
//   };
//
// std::mutex carries no marks in the standard library we build with, so
// guarded state is guarded by TMutex and waited on with TCondVar (a wait
// is written as a loop in the function that holds the lock: the body of a
// predicate lambda is checked as a function of its own, without the lock).
//
// TRecursiveMutex is std::recursive_mutex with marks, so the scheduler's
// locks are still taken by code that names them std::recursive_mutex. The
// analysis knows no re-entrant lock: it is told of one acquisition per
// function, and a function that needs the lock held says REQUIRES instead
// of taking it again.
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define WK_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define WK_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) WK_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY WK_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) WK_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) WK_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) WK_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) WK_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) WK_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) WK_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) WK_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) WK_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) WK_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) WK_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) WK_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS WK_THREAD_ANNOTATION(no_thread_safety_analysis)

class TCondVar;

// std::mutex the analysis can follow.
class CAPABILITY("mutex") TMutex {
public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

private:
    friend class TCondVar;
    std::mutex mutex_;
};

// Holds a TMutex for its scope; Unlock and Lock let go of it and take it
// again within the scope.
class SCOPED_CAPABILITY TMutexLock {
public:
    explicit TMutexLock(TMutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~TMutexLock() RELEASE() {
        if (held_) mutex_.unlock();
    }
    void Unlock() RELEASE() {
        mutex_.unlock();
        held_ = false;
    }
    void Lock() ACQUIRE() {
        mutex_.lock();
        held_ = true;
    }
    TMutexLock(const TMutexLock&) = delete;
    TMutexLock& operator=(const TMutexLock&) = delete;

private:
    TMutex& mutex_;
    bool held_ = true;
};

// A condition variable waited on with a TMutex held.
class TCondVar {
public:
    // Lets go of the mutex until notified (or woken spuriously), then takes
    // it again.
    void Wait(TMutex& mutex) REQUIRES(mutex) {
        std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
        cv_.wait(lock);
        lock.release();
    }
    void NotifyOne() { cv_.notify_one(); }
    void NotifyAll() { cv_.notify_all(); }

private:
    std::condition_variable cv_;
};

// std::recursive_mutex the analysis can follow (see above).
class CAPABILITY("mutex") TRecursiveMutex : public std::recursive_mutex {
public:
    void lock() ACQUIRE() { std::recursive_mutex::lock(); }
    void unlock() RELEASE() { std::recursive_mutex::unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return std::recursive_mutex::try_lock(); }
};

class SCOPED_CAPABILITY TRecursiveLock {
public:
    explicit TRecursiveLock(TRecursiveMutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~TRecursiveLock() RELEASE() { mutex_.unlock(); }
    TRecursiveLock(const TRecursiveLock&) = delete;
    TRecursiveLock& operator=(const TRecursiveLock&) = delete;

private:
    TRecursiveMutex& mutex_;
};
