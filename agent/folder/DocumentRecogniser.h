#pragma once
// What the folder scan asks of recognition for one file, behind an interface
// so that a scan can run on another recogniser (tests, diagnostics).
#include "control/AgentSettings.h"
#include "ground/RecognitionTypes.h"

#include <functional>

#include <memory>
#include <string>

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
    virtual TRecognitionResult Recognise(const std::string& fsPath, bool useOcr, const std::string& ocrDocument) = 0;
};

// The recognition engine, set to declarations and receipts only.
class TEngineRecogniser : public IDocumentRecogniser {
public:
    TRecognitionResult Recognise(const std::string& fsPath, bool useOcr, const std::string& ocrDocument) override;
    std::string ProgramFolder;   // where the engine looks for its own settings; empty = the program's
    int OcrTimeLimitSeconds = DefaultOcrTimeLimitSeconds;   // per OCR program run
    // Where the engine's own reports go (an OCR run killed at its time
    // limit); standard error when unset.
    std::function<void(const std::string&)> OnLog;
};
