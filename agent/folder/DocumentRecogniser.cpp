/*
 * Runs document recognition ahead of need on a process-wide thread pool and hands finished results
 * to a later caller asking for the same file. TRecognitionAhead queues one packaged task per file
 * and keeps at most its thread count running; each finished job starts the next queued one.
 * RecognitionHandOver keeps one store: Offer cancels the previous batch and submits the new files
 * under exact keys, Take removes a matching run within a minute of the offer, and Drop cancels and
 * waits. Error lines an engine emits during a run are collected into that run's result through a
 * thread-local pointer.
 */
#include "folder/DocumentRecogniser.h"

#include "engine/Reconhecimento.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>

namespace {
// Set only while a run is recognising on this thread, so Recognise sends engine errors into that
// run's Log instead of OnLog.
thread_local const std::function<void(const std::string&)>* threadLog = nullptr;

// The process's recognition threads, one per core, started with the first
// job. Jobs never wait for each other: a job ends by handing its owner's
// next run over (TRecognitionAhead::Dispatch).
class TRecognitionThreads {
public:
    static TRecognitionThreads& Instance() {
        static TRecognitionThreads threads;
        return threads;
    }
    void Run(std::function<void()> job) {
        {
            TMutexLock lock(mutex_);
            jobs_.push_back(std::move(job));
            const unsigned most = std::max(1u, std::thread::hardware_concurrency());
            // A worker is added only when fewer than one per core exist and the queued jobs
            // outnumber idle workers: with 4 cores, 2 workers both idle and 3 jobs queued, a third
            // starts.
            if (workers_.size() < most && jobs_.size() > idle_) workers_.emplace_back([this] { Work(); });
        }
        wake_.NotifyOne();
    }
    ~TRecognitionThreads() {
        std::vector<std::thread> workers;
        {
            TMutexLock lock(mutex_);
            stopping_ = true;
            workers.swap(workers_);
        }
        wake_.NotifyAll();
        for (std::thread& t : workers) t.join();
    }

private:
    void Work() {
        TMutexLock lock(mutex_);
        while (true) {
            ++idle_;
            while (!stopping_ && jobs_.empty()) wake_.Wait(mutex_);
            --idle_;
            // Waking with jobs still queued takes them even when stopping, so the pool drains its
            // queue before its workers return.
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            // The lock is released while the job runs so other jobs can be queued and taken
            // meanwhile.
            lock.Unlock();
            job();
            lock.Lock();
        }
    }
    TMutex mutex_;
    TCondVar wake_;
    std::deque<std::function<void()>> jobs_ GUARDED_BY(mutex_);
    std::vector<std::thread> workers_ GUARDED_BY(mutex_);
    unsigned idle_ GUARDED_BY(mutex_) = 0;
    bool stopping_ GUARDED_BY(mutex_) = false;
};
}

const std::function<void(const std::string&)>* RecognitionLog() { return threadLog; }

// Two engine recognisers with the same folder and limits give the same key, so a run offered by
// one can be taken by the other.
std::string TEngineRecogniser::ShareKey() const {
    return "engine\n" + ProgramFolder + "\n" + std::to_string(OcrTimeLimitSeconds) + "\n" +
           std::to_string(OcrMemoryLimitMb);
}

TRecognitionResult TEngineRecogniser::Recognise(const std::string& fsPath, bool useOcr,
                                                const std::string& ocrDocument) {
    auto engine = std::make_unique<TReconhecimento>(fsPath);
    engine->SetOptions(ooDeclarations);
    engine->UseOcr = useOcr;
    engine->OcrDocument = ocrDocument;
    if (!ProgramFolder.empty()) engine->ProgramFolder = ProgramFolder;
    engine->OcrTimeLimitMs = static_cast<int64_t>(OcrTimeLimitSeconds) * 1000;
    // Megabytes to bytes by shifting 20 bits: 512 MB becomes 536870912.
    engine->OcrMemoryLimitBytes = static_cast<uint64_t>(OcrMemoryLimitMb) << 20;
    engine->OnLogError = threadLog ? *threadLog : OnLog;
    engine->Execute();
    TRecognitionResult r;
    r.Guia = engine->Guia;
    r.Text = engine->Text;
    r.OcrText = engine->OcrText;
    r.OcrEngine = static_cast<int>(engine->OcrEngine);
    return r;
}

// A thread count of 0 is treated as 1.
TRecognitionAhead::TRecognitionAhead(std::shared_ptr<IDocumentRecogniser> recogniser, unsigned threads)
    : recogniser_(std::move(recogniser)), threads_(threads ? threads : 1) {}

TRecognitionAhead::~TRecognitionAhead() {
    TMutexLock lock(mutex_);
    // Runs nobody started are dropped; their results are never taken.
    queue_.clear();
    while (running_ != 0) idle_.Wait(mutex_);
}

TRecognitionAhead::TRun TRecognitionAhead::Submit(const std::string& fsPath, bool useOcr,
                                                  const std::string& ocrDocument) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    std::packaged_task<TResult()> task([recogniser = recogniser_, fsPath, useOcr, ocrDocument, cancelled] {
        TResult r;
        // The flag is checked only before recognition starts; a cancelled run that already began
        // still finishes, and one not yet begun yields an empty result.
        if (cancelled->load()) return r;
        const std::function<void(const std::string&)> keep = [&r](const std::string& line) { r.Log.push_back(line); };
        threadLog = &keep;
        struct TReset {
            // Clears the pointer even when Recognise throws, so a later job on this thread never
            // writes into a destroyed run's log.
            ~TReset() { threadLog = nullptr; }
        } reset;
        r.Result = recogniser->Recognise(fsPath, useOcr, ocrDocument);
        return r;
    });
    // A shared future lets the store and the taker hold copies of the same result.
    TRun run{task.get_future().share(), cancelled};
    TMutexLock lock(mutex_);
    queue_.push_back(std::move(task));
    // Called with mutex_ held, as it is from each finishing job.
    Dispatch();
    return run;
}

void TRecognitionAhead::Dispatch() {
    while (running_ < threads_ && !queue_.empty()) {
        // A packaged_task is move-only while the pool takes a copyable std::function, so the task
        // is moved into a shared_ptr.
        auto task = std::make_shared<std::packaged_task<TResult()>>(std::move(queue_.front()));
        queue_.pop_front();
        ++running_;
        // The job uses this after the task ends; the destructor waits for running_ to reach zero,
        // which keeps the object alive until then.
        TRecognitionThreads::Instance().Run([this, task] {
            (*task)();
            TMutexLock lock(mutex_);
            --running_;
            Dispatch();
            // Notified under the lock: the destructor may free this object
            // as soon as it sees nothing running.
            if (running_ == 0) idle_.NotifyAll();
        });
    }
}

namespace RecognitionHandOver {
namespace {

std::string RecogniserKey(const IDocumentRecogniser& recogniser) {
    std::string key = recogniser.ShareKey();
    // Without a share key, the object's address keys it, so its runs can be taken only through
    // that same object.
    if (key.empty()) key = "object " + std::to_string(reinterpret_cast<uintptr_t>(&recogniser));
    return key;
}

std::string RunKey(const std::string& recogniser, const TFile& file, bool useOcr, const std::string& ocrDocument) {
    // NUL separators keep fields from running into each other; a changed fingerprint, OCR flag or
    // OCR document misses the earlier run.
    return recogniser + '\0' + file.FsPath + '\0' + file.Fingerprint + '\0' + (useOcr ? "1" : "0") + '\0' +
           ocrDocument;
}

class TStore {
public:
    static TStore& Instance() {
        static TStore store;
        return store;
    }
    // The threads its runs go to are destroyed after it.
    TStore() { TRecognitionThreads::Instance(); }
    void Offer(const std::shared_ptr<IDocumentRecogniser>& recogniser, unsigned threads,
               const std::vector<TFile>& files, bool useOcr, const std::string& ocrDocument) {
        TMutexLock lock(mutex_);
        CancelAll();
        // The runs of the last offer were taken and waited for, or
        // cancelled, by the task that followed it: few if any still run.
        ahead_.reset();
        ahead_ = std::make_unique<TRecognitionAhead>(recogniser, threads);
        const std::string key = RecogniserKey(*recogniser);
        offered_ = std::chrono::steady_clock::now();
        // A file listed twice gets two runs; the later one replaces the earlier in the map.
        for (const TFile& f : files) runs_[RunKey(key, f, useOcr, ocrDocument)] = ahead_->Submit(f.FsPath, useOcr, ocrDocument);
    }
    bool Take(const IDocumentRecogniser& recogniser, const TFile& file, bool useOcr, const std::string& ocrDocument,
              TRecognitionAhead::TRun& run) {
        TMutexLock lock(mutex_);
        if (runs_.empty()) return false;
        // An offer older than one minute is discarded whole: every pending run is cancelled and
        // nothing is handed over.
        if (std::chrono::steady_clock::now() - offered_ > std::chrono::minutes(1)) {
            CancelAll();
            return false;
        }
        auto it = runs_.find(RunKey(RecogniserKey(recogniser), file, useOcr, ocrDocument));
        if (it == runs_.end()) return false;
        run = it->second;
        // Each run is handed over once; a second Take for the same file finds nothing.
        runs_.erase(it);
        return true;
    }
    void Drop() {
        std::unique_ptr<TRecognitionAhead> ahead;
        {
            TMutexLock lock(mutex_);
            CancelAll();
            ahead = std::move(ahead_);
        }
        // Destroyed outside the store lock, so waiting for started runs does not block Offer or
        // Take on other threads.
        ahead.reset();   // waits for the runs that started
    }
    ~TStore() { Drop(); }

private:
    void CancelAll() REQUIRES(mutex_) {
        for (auto& [key, run] : runs_) run.Cancelled->store(true);
        runs_.clear();
    }
    TMutex mutex_;
    std::unique_ptr<TRecognitionAhead> ahead_ GUARDED_BY(mutex_);
    std::chrono::steady_clock::time_point offered_ GUARDED_BY(mutex_);
    std::map<std::string, TRecognitionAhead::TRun> runs_ GUARDED_BY(mutex_);
};

}  // namespace

void Offer(const std::shared_ptr<IDocumentRecogniser>& recogniser, unsigned threads, const std::vector<TFile>& files,
           bool useOcr, const std::string& ocrDocument) {
    TStore::Instance().Offer(recogniser, threads, files, useOcr, ocrDocument);
}

bool Take(const IDocumentRecogniser& recogniser, const TFile& file, bool useOcr, const std::string& ocrDocument,
          TRecognitionAhead::TRun& run) {
    return TStore::Instance().Take(recogniser, file, useOcr, ocrDocument, run);
}

void Drop() { TStore::Instance().Drop(); }

}  // namespace RecognitionHandOver
