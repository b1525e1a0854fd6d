#include "folder/DocumentRecogniser.h"

#include "engine/Reconhecimento.h"

#include <algorithm>

namespace {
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
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(job));
            const unsigned most = std::max(1u, std::thread::hardware_concurrency());
            if (workers_.size() < most && jobs_.size() > idle_) workers_.emplace_back([this] { Work(); });
        }
        wake_.notify_one();
    }
    ~TRecognitionThreads() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

private:
    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> workers_;
    unsigned idle_ = 0;
    bool stopping_ = false;
};
}

const std::function<void(const std::string&)>* RecognitionLog() { return threadLog; }

TRecognitionResult TEngineRecogniser::Recognise(const std::string& fsPath, bool useOcr,
                                                const std::string& ocrDocument) {
    auto engine = std::make_unique<TReconhecimento>(fsPath);
    engine->SetOptions(ooDeclarations);
    engine->UseOcr = useOcr;
    engine->OcrDocument = ocrDocument;
    if (!ProgramFolder.empty()) engine->ProgramFolder = ProgramFolder;
    engine->OcrTimeLimitMs = static_cast<int64_t>(OcrTimeLimitSeconds) * 1000;
    engine->OnLogError = threadLog ? *threadLog : OnLog;
    engine->Execute();
    TRecognitionResult r;
    r.Guia = engine->Guia;
    r.Text = engine->Text;
    r.OcrText = engine->OcrText;
    r.OcrEngine = static_cast<int>(engine->OcrEngine);
    return r;
}

TRecognitionAhead::TRecognitionAhead(std::shared_ptr<IDocumentRecogniser> recogniser, unsigned threads)
    : recogniser_(std::move(recogniser)), threads_(threads ? threads : 1) {}

TRecognitionAhead::~TRecognitionAhead() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Runs nobody started are dropped; their results are never taken.
    queue_.clear();
    idle_.wait(lock, [this] { return running_ == 0; });
}

TRecognitionAhead::TRun TRecognitionAhead::Submit(const std::string& fsPath, bool useOcr,
                                                  const std::string& ocrDocument) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    std::packaged_task<TResult()> task([recogniser = recogniser_, fsPath, useOcr, ocrDocument, cancelled] {
        TResult r;
        if (cancelled->load()) return r;
        const std::function<void(const std::string&)> keep = [&r](const std::string& line) { r.Log.push_back(line); };
        threadLog = &keep;
        struct TReset {
            ~TReset() { threadLog = nullptr; }
        } reset;
        r.Result = recogniser->Recognise(fsPath, useOcr, ocrDocument);
        return r;
    });
    TRun run{task.get_future().share(), cancelled};
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(task));
    Dispatch();
    return run;
}

void TRecognitionAhead::Dispatch() {
    while (running_ < threads_ && !queue_.empty()) {
        auto task = std::make_shared<std::packaged_task<TResult()>>(std::move(queue_.front()));
        queue_.pop_front();
        ++running_;
        TRecognitionThreads::Instance().Run([this, task] {
            (*task)();
            std::lock_guard<std::mutex> lock(mutex_);
            --running_;
            Dispatch();
            // Notified under the lock: the destructor may free this object
            // as soon as it sees nothing running.
            if (running_ == 0) idle_.notify_all();
        });
    }
}
