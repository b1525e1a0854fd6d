/*
 * Produces one page's text either from the PDF text layer, laid out by LayoutPageText, or from an
 * external OCR program that writes a temporary text file, which is read back and then deleted.
 * GetText dispatches on the source, records it in TextSource and, in debug mode, dumps each
 * non-empty result. Both paths hold the optional Lock for their whole work. The OCR path picks
 * Lumetra or pdf2txtocr and runs it under a memory limit and a time budget that starts with the
 * first run. When pdf2txtocr's reading looks garbled it retries once turned, and runs that give no
 * text are reported through ReportError.
 */
#include "pagetext/DocumentText.h"

#include "ControleUtils.h"
#include "KivText.h"
#include "KivUtils.h"
#include "ground/OcrPatterns.h"
#include "pagetext/PDFTextFunnel.h"
#include "pagetext/PageText.h"
#include "pdf/WkPdfDocument.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

// Locks only when given a mutex, so a null Lock leaves TextLayer and Ocr unserialised; the
// destructor unlocks even when an exception leaves the scope.
class LockGuard {
public:
    explicit LockGuard(std::mutex* m) : m_(m) {
        if (m_) m_->lock();
    }
    ~LockGuard() {
        if (m_) m_->unlock();
    }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    std::mutex* m_;
};

// Removes the OCR output file however the request ends.
class OutputFile {
public:
    explicit OutputFile(std::string name) : name_(std::move(name)) {}
    // Unlinks whether or not the program ever created the file; unlink's result is not checked.
    ~OutputFile() { unlink(name_.c_str()); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

// The error-code form makes a path that cannot be examined count as absent instead of throwing;
// directories count as absent too.
bool FileExists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

constexpr const char* kOcrOutputPrefix = "qel";
constexpr const char* kOcrOutputExtension = ".txt";

// A fresh temporary name on each call, with the same prefix and extension that
// RemoveLeftoverOcrOutput looks for.
std::string OcrOutputName() { return MakeTempFileName(GetTempDir(), kOcrOutputPrefix, kOcrOutputExtension); }

// Milliseconds as seconds with a decimal comma when not whole: "60", "0,25".
std::string SecondsText(int64_t ms) {
    // For 1250 ms: "1", remainder 250 formatted as "250", trailing zero trimmed to "25", giving
    // "1,25"; 60000 gives "60".
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 == 0) return text;
    char frac[8];
    std::snprintf(frac, sizeof frac, "%03d", static_cast<int>(ms % 1000));
    std::string f = frac;
    while (!f.empty() && f.back() == '0') f.pop_back();
    return text + "," + f;
}

// A killed OCR program may leave the copy it was writing aside
// (the output name + "." + six characters).
void RemoveWriteAsideCopies(const std::string& output) {
    const std::filesystem::path path(output);
    const std::string stem = path.filename().string() + ".";
    std::error_code ec;
    // Only names equal to the output's name plus '.' plus exactly six characters are removed, for
    // example qelAB.txt.x1y2z3 next to qelAB.txt; a folder that cannot be opened gives no entries
    // instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == stem.size() + 6 && name.compare(0, stem.size(), stem) == 0)
            std::filesystem::remove(entry.path(), ec);
    }
}

}  // namespace

// Passes this unit's prefix and extension, so only files named like those of OcrOutputName are
// candidates.
int RemoveLeftoverOcrOutput(const std::string& folder) {
    return RemoveStaleTempFiles(folder, kOcrOutputPrefix, kOcrOutputExtension);
}

std::string ReadOcrOutput(const std::string& fileName) {
    TStringList lines;
    lines.LoadFromFile(fileName);
    return Utf8ToAnsi(lines.Text());
}

TRunResult TDocumentText::RunOcrProgram(const std::string& program, const std::vector<std::string>& args,
                                        int64_t timeLimitMs) {
    // One OCR thread per program: parallel folder scans already fill the cores.
    return RunAndWaitLimited(program, args, std::string(), {"OMP_THREAD_LIMIT=1"}, timeLimitMs, OcrMemoryLimitBytes);
}

std::string TDocumentText::CutShort(const TRunResult& run) const {
    // Mebibytes by shifting right 20 bits: the default 1 << 30 bytes reads "1024 MB".
    const std::string memory = std::to_string(OcrMemoryLimitBytes >> 20) + " MB";
    // The checks run in order, so a run that both timed out and ended on a signal is reported as
    // timed out, and the two known exit codes are told apart before any signal.
    if (run.TimedOut) return "encerrado por exceder o tempo limite de " + SecondsText(OcrTimeLimitMs) + " s";
    if (run.ExitCode == kOcrExitPageTooLarge)
        return "não leu a página, maior que " + std::to_string(static_cast<int>(TPDFTextFunnel::kMaxPageSide)) +
               " pontos de lado";
    if (run.ExitCode == kOcrExitOutOfMemory) return "excedeu o limite de memória de " + memory;
    if (run.Signal != 0)
        return "encerrado pelo sinal " + std::to_string(run.Signal) +
               (OcrMemoryLimitBytes > 0 ? ", com limite de memória de " + memory : std::string());
    // An empty reason makes the caller treat the run as finished, even for a nonzero exit code
    // other than the two named ones; the output file's presence decides then.
    return {};
}

int64_t TDocumentText::OcrBudgetLeftMs() {
    // With no limit the clock never starts and -1 comes back; the caller clamps it to 0, which
    // RunOcrProgram reads as no limit.
    if (OcrTimeLimitMs <= 0) return -1;
    const auto now = std::chrono::steady_clock::now();
    if (!ocrBudgetStarted_) {
        ocrBudgetStarted_ = true;
        ocrBudgetStart_ = now;
    }
    // With a 60000 ms limit and a first run started 45000 ms ago, 15000 ms remain for the turned
    // retry; once spent, the result stays 0.
    const int64_t spent = std::chrono::duration_cast<std::chrono::milliseconds>(now - ocrBudgetStart_).count();
    return std::max<int64_t>(0, OcrTimeLimitMs - spent);
}

void TDocumentText::ReportError(const std::string& message) {
    if (OnLogError)
        OnLogError(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

std::string TDocumentText::GetText(int page, uint8_t source, bool store) {
    std::string result;
    // TextSource is set before reading so that WriteDebugDump picks the matching text; it changes
    // even for a source other than 1 or 2, which gives the empty text.
    TextSource = source;
    if (source == 1)
        result = TextLayer(page, store);
    else if (source == 2)
        result = Ocr(page, store);
    // The dump writes the stored fields, not result, so with store false it shows text kept by an
    // earlier call.
    if (!result.empty() && IsDebug()) WriteDebugDump();
    return result;
}

std::string TDocumentText::TextLayer(int page, bool store) {
    // The lock covers loading, page selection and layout; PDF errors leave this method unchanged
    // and release it on the way out.
    LockGuard lock(Lock);
    TWkPdfDocument doc;
    doc.LoadFromFile(FileName);
    doc.SelectPage(page);
    std::string text = Utf16ToAnsi(LayoutPageText(doc));
    if (store) {
        Text = text;
        // Only the text-layer path sets PageCount.
        PageCount = doc.PageCount();
    }
    return text;
}

std::string TDocumentText::Ocr(int page, bool store) {
    std::string result;
    LockGuard lock(Lock);
    try {
        // Declared first inside the try, so its file is unlinked on every exit: normal end, the
        // early return after a failed retry, or an exception.
        OutputFile txt(OcrOutputName());
        const std::string dir = GetProgramFolder();
        const std::string pageText = std::to_string(page);
        // LumetraFound is refreshed on each call, before the engine choice below reads it.
        LumetraFound = FileExists(dir + kLumetra);

        std::string program;
        std::vector<std::string> args;
        auto pdf2txtocrArgs = [&](bool rotated) {
            std::vector<std::string> a = {"-firstpage", pageText, "-lastpage", pageText};
            // The turned reading differs only by the rotate pair placed before -ocr; it writes to
            // the same output file, overwriting the first reading.
            if (rotated) a.insert(a.end(), {"-rotate", "90"});
            a.insert(a.end(), {"-ocr", "-lang", "por", FileName, txt.Name()});
            return a;
        };
        if (LumetraFound && ForceLumetra) {
            OcrEngine = oeLumetra;
            program = dir + kLumetra;
            args = {"-page", pageText, "-pdf", FileName, "-txt", txt.Name(), "-doc"};
            // Only the digits of OcrDocument are passed, and the argument is left out when there
            // are none.
            std::string digits = OnlyDigits(OcrDocument);
            if (!digits.empty()) args.push_back(digits);
        } else {
            OcrEngine = oePdf2TxtOcr;
            program = dir + kPdf2TxtOcr;
            args = pdf2txtocrArgs(false);
        }
        // The runs share the document's time budget. A run refused, not
        // started for want of time or cut short (by the time limit, its
        // memory limit or the program's end) gives the page no text, even
        // when an earlier run left its output.
        auto run = [&](const std::vector<std::string>& a) {
            TRunResult r;
            const int64_t left = OcrBudgetLeftMs();
            const bool spent = left == 0;
            // When the budget is unlimited, left is -1 and the run gets 0, no limit; when it is
            // spent, no program starts.
            if (!spent) r = RunOcrProgram(program, a, std::max<int64_t>(left, 0));
            const std::string why =
                spent ? "não iniciado: o tempo limite de " + SecondsText(OcrTimeLimitMs) + " s do documento se esgotou"
                      : r.Stopped ? std::string() : CutShort(r);
            // Success needs a started run that is not flagged Stopped and for which CutShort found
            // no reason; a Stopped run cleans up but is not reported.
            if (why.empty() && !r.Stopped) return true;
            RemoveWriteAsideCopies(txt.Name());
            if (r.Stopped) return false;
            ReportError("GetText: OCR " + std::filesystem::path(program).filename().string() + " " + why +
                        " (página " + pageText + " de " + Utf8OrAnsiToAnsi(FileName) + "); página sem texto.");
            return false;
        };
        // The output file must also exist: a run that ended normally without writing leaves result
        // empty and stores nothing.
        if (run(args) && FileExists(txt.Name())) {
            result = ReadOcrOutput(txt.Name());
            // Only pdf2txtocr readings get the turned retry; Lumetra text is kept as read.
            if (OcrEngine == oePdf2TxtOcr && IsGarbledText(result)) {
                // Perhaps a page scanned sideways: read it once more turned.
                // A reading of plain characters that lacks only a stop word
                // (a page whose every "de" was misread) is the page upright:
                // it stays unless the turned reading is a readable text.
                if (!run(pdf2txtocrArgs(true))) return std::string();
                if (FileExists(txt.Name())) {
                    std::string turned = ReadOcrOutput(txt.Name());
                    // The first reading survives only when it has plain characters and the turned
                    // one is garbled too; in every other case the turned text replaces it.
                    if (!HasPlainCharacters(result) || !IsGarbledText(turned)) result = std::move(turned);
                }
            }
            // Storing happens only after a reading, so a failed run leaves the previous OcrText in
            // place.
            if (store) OcrText = result;
        }
    } catch (...) {
        // Any exception, from the temporary name, the run or the reading, clears the three text
        // fields instead of reaching the caller.
        Text.clear();
        OcrText.clear();
        ExtraText.clear();
    }
    return result;
}

void TDocumentText::WriteDebugDump() {
    try {
        // A fresh temporary name is used only for its file name part, prefixed by (_OCR) or
        // (_Text), so each dump lands in its own file in the program folder.
        std::string part = std::filesystem::path(OcrOutputName()).filename().string();
        TStringList dump;
        if (TextSource == 2) {
            part = "(_OCR)" + part;
            dump.SetText(OcrText + ExtraText);
        } else {
            part = "(_Text)" + part;
            dump.SetText(Text + ExtraText);
        }
        // ExtraText is appended whichever source was used; only std::exception is caught here.
        dump.SaveToFile(GetProgramFolder() + part);
    } catch (const std::exception& e) {
        // A lost copy of the text must not lose the document itself.
        ReportError(std::string("GetText: debug dump not written: ") + e.what());
    }
}
