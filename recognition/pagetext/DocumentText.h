#pragma once
// Getting one page's text of a document: the PDF's own text layer laid out
// as character-grid lines, or an OCR program run on the page. Holds the
// recognition engine's text fields; the engine derives from this class.
#include "KivUtils.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

enum TOcrEngine : uint8_t { oeNone = 0, oePdf2TxtOcr = 1, oeLumetra = 2 };

// Exit codes of the OCR programs beyond success (0) and their failures to
// read or write (1 to 4) that the engine tells apart: a page refused for its
// size (larger than the page text accepts), and a reading that ran out of
// memory within the program's limit. Either gives the page no text.
inline constexpr int kOcrExitPageTooLarge = 5;
inline constexpr int kOcrExitOutOfMemory = 6;

class TDocumentText {
public:
    static constexpr const char* kPdf2TxtOcr = "pdf2txtocr";   // in the program folder
    static constexpr const char* kLumetra = "Lumetra";

    explicit TDocumentText(std::string fileName = {}) : FileName(std::move(fileName)) {}
    virtual ~TDocumentText() = default;

    // Page (1-based) of FileName from source 1 (text layer) or 2 (OCR); any
    // other source gives the empty text. Store keeps the text in Text and
    // PageCount (source 1) or OcrText (source 2). Lines end with CR LF.
    // Errors of the PDF layer reach the caller; OCR failures are swallowed
    // and clear Text, OcrText and ExtraText.
    virtual std::string GetText(int page, uint8_t source, bool store);

    // Whether recognition debugging is on (the engine reads its setting);
    // in debug mode each non-empty text is also dumped in the program folder.
    virtual bool IsDebug() { return false; }

    bool LumetraFound = false;
    bool ForceLumetra = false;
    std::string FileName;        // path of the document, as the file system names it
    std::string Text;            // page-1 text layer
    std::string OcrText;         // last OCR text of page 1
    int PageCount = 0;
    std::mutex* Lock = nullptr;  // optional, not owned: serialises PDF and OCR use
    uint8_t TextSource = 0;
    std::string ExtraText;
    uint8_t OcrEngine = oeNone;
    std::string OcrDocument;     // the account's CNPJ or CPF; its digits go to Lumetra
    // Time the OCR reading of one page may take: the run and its turned
    // retry share it. A run still going when it is spent is killed with its
    // process group and the page gives no text. 0: no limit.
    static constexpr int64_t kDefaultOcrTimeLimitMs = 60000;
    int64_t OcrTimeLimitMs = kDefaultOcrTimeLimitMs;
    // Address space each OCR program run may take (see RunAndWaitLimited);
    // a run that ends for want of it gives the page no text. 0: no limit.
    static constexpr uint64_t kDefaultOcrMemoryLimitBytes = uint64_t{1} << 30;
    uint64_t OcrMemoryLimitBytes = kDefaultOcrMemoryLimitBytes;

    // Where failures that do not reach the caller are reported (the debug
    // dump that cannot be written, an OCR run refused or cut short); standard
    // error when unset.
    std::function<void(const std::string&)> OnLogError;

protected:
    // Starts an OCR program and waits for it at most timeLimitMs (0: no
    // limit) under OcrMemoryLimitBytes; gives its exit code (-1 when it
    // could not start) or that it timed out. Tests replace it to watch the
    // calls.
    virtual TRunResult RunOcrProgram(const std::string& program, const std::vector<std::string>& args,
                                     int64_t timeLimitMs);

private:
    void ReportError(const std::string& message);
    // Why a run gives the page no text (refused, killed, out of memory);
    // empty when it ended normally.
    std::string CutShort(const TRunResult& run) const;
    std::string TextLayer(int page, bool store);
    std::string Ocr(int page, bool store);
    void WriteDebugDump();
};

// Removes the OCR output files that runs of a process killed meanwhile left
// in the temporary folder (or in `folder`); see RemoveStaleTempFiles.
// Returns how many were removed.
int RemoveLeftoverOcrOutput(const std::string& folder = "");

// Reads an OCR output file: its lines joined with CR LF after each, from
// UTF-8 to Windows-1252; the empty text when any byte sequence is not valid
// UTF-8.
std::string ReadOcrOutput(const std::string& fileName);
