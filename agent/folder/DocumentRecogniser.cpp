#include "folder/DocumentRecogniser.h"

#include "engine/Reconhecimento.h"

namespace {
thread_local const std::function<void(const std::string&)>* threadLog = nullptr;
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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Runs nobody started are dropped; their results are never taken.
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(task));
        if (workers_.size() < threads_ && workers_.size() < queue_.size())
            workers_.emplace_back([this] { Work(); });
    }
    wake_.notify_one();
    return run;
}

void TRecognitionAhead::Work() {
    while (true) {
        std::packaged_task<TResult()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}
