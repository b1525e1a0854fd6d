#pragma once
// What the folder scan asks of recognition for one file, behind an interface
// so that a scan can run on another recogniser (tests, diagnostics).
#include "settings/AgentSettings.h"
#include "ground/RecognitionTypes.h"
#include "ThreadSafety.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TRecognitionResult {
    TGuia Guia;
    std::string Text;      // page-1 text layer
    std::string OcrText;   // text the OCR programs gave
    int OcrEngine = 0;     // 2 when the second OCR program was used
};

class IDocumentRecogniser {
public:
    virtual ~IDocumentRecogniser() = default;
    // fsPath is the file's path as the file system names it. Never raises
    // for a document it cannot read: the record then has kind 0.
    // May run on several threads at once (TRecognitionAhead); a recogniser
    // that reports on its own sends its reports to RecognitionLog() when
    // that is set on the calling thread.
    virtual TRecognitionResult Recognise(const std::string& fsPath, bool useOcr, const std::string& ocrDocument) = 0;
    // Recognisers with the same non-empty key give the same result for the
    // same file and options; empty: only this object's results are its own.
    virtual std::string ShareKey() const { return {}; }
};

// Where the calling thread's recognition reports go instead of the
// recogniser's own target; null when it has none.
const std::function<void(const std::string&)>* RecognitionLog();

// The recognition engine, set to declarations and receipts only.
class TEngineRecogniser : public IDocumentRecogniser {
public:
    TRecognitionResult Recognise(const std::string& fsPath, bool useOcr, const std::string& ocrDocument) override;
    std::string ShareKey() const override;
    std::string ProgramFolder;   // where the engine looks for its own settings; empty = the program's
    int OcrTimeLimitSeconds = DefaultOcrTimeLimitSeconds;   // per page read by OCR
    int OcrMemoryLimitMb = DefaultOcrMemoryLimitMb;         // per OCR program run
    // Both OCR limits from the agent's settings.
    void TakeOcrLimits(const TAgentSettings& s) {
        OcrTimeLimitSeconds = s.TempoLimiteOcr;
        OcrMemoryLimitMb = s.MemoriaLimiteOcr;
    }
    // Where the engine's own reports go (an OCR run refused or cut short);
    // standard error when unset.
    std::function<void(const std::string&)> OnLog;
};

// Recognises documents ahead of the walk, up to `threads` at once, on the
// process's recognition threads (one per core, started on the first
// document and kept for the tasks that follow: a scan task no longer starts
// and joins threads of its own). When it is destroyed the runs it has not
// started are dropped and it waits for those running. A run keeps the
// recogniser's reports with its result; the walk gives them out when it
// takes the result, where it would have recognised the document itself. A
// run not yet started when it is cancelled does not start.
//
// Threads and locks: Submit and the destructor run on the walk's thread, a
// run on a recognition thread. mutex_ guards the queue; the recognition
// threads' own lock is taken inside it (Dispatch), and the hand-over's lock
// outside it (RecognitionHandOver::Offer submits under its own).
class TRecognitionAhead {
public:
    struct TResult {
        TRecognitionResult Result;
        std::vector<std::string> Log;
    };
    struct TRun {
        std::shared_future<TResult> Result;
        std::shared_ptr<std::atomic<bool>> Cancelled;
    };
    TRecognitionAhead(std::shared_ptr<IDocumentRecogniser> recogniser, unsigned threads);
    ~TRecognitionAhead();
    TRecognitionAhead(const TRecognitionAhead&) = delete;
    TRecognitionAhead& operator=(const TRecognitionAhead&) = delete;
    TRun Submit(const std::string& fsPath, bool useOcr, const std::string& ocrDocument);

private:
    // Hands queued runs to the process's threads while fewer than threads_
    // run.
    void Dispatch() REQUIRES(mutex_);
    const std::shared_ptr<IDocumentRecogniser> recogniser_;
    const unsigned threads_;
    TMutex mutex_;
    TCondVar idle_;
    std::deque<std::packaged_task<TResult()>> queue_ GUARDED_BY(mutex_);
    unsigned running_ GUARDED_BY(mutex_) = 0;
};

// Runs started for the documents the next task of a capture folder will
// take (the files after those of a full upload), while this task uploads
// and files its own: the next task takes a run instead of starting one when
// it is for the same file, content fingerprint, options and recogniser. One
// offer at a time: a new one cancels what the last left untaken, and what
// is not taken within a minute is dropped.
namespace RecognitionHandOver {
struct TFile {
    std::string FsPath;
    std::string Fingerprint;   // content fingerprint when it was examined
};
void Offer(const std::shared_ptr<IDocumentRecogniser>& recogniser, unsigned threads, const std::vector<TFile>& files,
           bool useOcr, const std::string& ocrDocument);
bool Take(const IDocumentRecogniser& recogniser, const TFile& file, bool useOcr, const std::string& ocrDocument,
          TRecognitionAhead::TRun& run);
// Cancels every run offered (those running are waited for).
void Drop();
}  // namespace RecognitionHandOver
