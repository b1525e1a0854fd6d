#include "OcrPage.h"

#include "GrayPix.h"
#include "KivText.h"
#include "OcrDoubtedDigits.h"
#include "OcrGlyphVotes.h"
#include "OcrHexCodes.h"
#include "OcrStrayMarks.h"
#include "OcrVocabulary.h"
#include "pagetext/DocumentText.h"
#include "pagetext/PDFTextFunnel.h"
#include "pdf/WkPdfDocument.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The folder of the engine's trained data for language ("por", or "por+eng"):
// the "tessdata" folder beside the program when it holds the data of every
// language named (the agent places it there), else empty, for the engine's
// own folder (TESSDATA_PREFIX, else the system's).
std::string TrainedDataFolder(const std::string& language) {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0 || language.empty()) return {};
    std::string folder(self, static_cast<size_t>(n));
    folder = folder.substr(0, folder.rfind('/') + 1) + "tessdata/";
    for (size_t at = 0; at <= language.size();) {
        size_t end = language.find('+', at);
        if (end == std::string::npos) end = language.size();
        struct stat st;
        const std::string file = folder + language.substr(at, end - at) + ".traineddata";
        if (end == at || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
        at = end + 1;
    }
    return folder;
}

// Starts the engine on the language's trained data (TrainedDataFolder).
bool InitEngine(tesseract::TessBaseAPI& api, const std::string& language) {
    const std::string folder = TrainedDataFolder(language);
    return api.Init(folder.empty() ? nullptr : folder.c_str(), language.c_str(), tesseract::OEM_LSTM_ONLY) == 0;
}

}  // namespace

// The engine of the second readings of doubted digits: the English model,
// whose weights are its own (the Portuguese model read again sees much as it
// saw the first time), kept to digits and the separators of numbers, each
// box read as one line. Started at the first word that needs it.
class TSecondReader {
public:
    tesseract::TessBaseAPI* Get() { return Kept(api_, tried_, "0123456789./-:,"); }
    // The engine of the further readings of words that may be misread
    // labels: the Portuguese model (the labels' accents are its own), on
    // every letter. Started at the first word that needs it.
    tesseract::TessBaseAPI* Words() {
        if (!wordsTried_) {
            wordsTried_ = true;
            auto api = std::make_unique<tesseract::TessBaseAPI>();
            api->SetVariable("debug_file", "/dev/null");
            if (InitEngine(*api, "por")) words_ = std::move(api);
        }
        return words_.get();
    }
    // The engine of the further readings of hexadecimal codes
    // (OcrHexCodes.h): the English model kept to the codes' characters,
    // each box read as one line. Started at the first code that needs it.
    tesseract::TessBaseAPI* Hex() { return Kept(hex_, hexTried_, "0123456789abcdef"); }
    ~TSecondReader() {
        if (api_) api_->End();
        if (words_) words_->End();
        if (hex_) hex_->End();
    }

private:
    // The English model kept to the characters of whitelist, each box read
    // as one line, started in api at the first call (tried set then).
    static tesseract::TessBaseAPI* Kept(std::unique_ptr<tesseract::TessBaseAPI>& api, bool& tried,
                                        const char* whitelist) {
        if (!tried) {
            tried = true;
            auto started = std::make_unique<tesseract::TessBaseAPI>();
            started->SetVariable("debug_file", "/dev/null");
            if (InitEngine(*started, "eng")) {
                started->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
                started->SetVariable("tessedit_char_whitelist", whitelist);
                api = std::move(started);
            }
        }
        return api.get();
    }

    std::unique_ptr<tesseract::TessBaseAPI> api_, words_, hex_;
    bool tried_ = false, wordsTried_ = false, hexTried_ = false;
};

struct TOcrReader::Impl {
    tesseract::TessBaseAPI api;
    TSecondReader second;
};

// The height of the page's capitals in pixels: the upper quartile of the
// heights of its marks of letter size (8 to 300 pixels high and at most 300
// wide), above the lower-case letters and as high as capitals and
// ascenders; 0 when the page has too few such marks to tell.
int CapHeight(PIX* binary) {
    BOXA* boxes = pixConnCompBB(binary, 8);
    if (!boxes) return 0;
    std::vector<int> heights;
    for (int i = 0; i < boxaGetCount(boxes); ++i) {
        l_int32 x = 0, y = 0, w = 0, h = 0;
        if (boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h) == 0 && h >= 8 && h <= 300 && w <= 300) heights.push_back(h);
    }
    boxaDestroy(&boxes);
    if (heights.size() < 20) return 0;
    const auto quartile = heights.begin() + static_cast<std::ptrdiff_t>(heights.size() * 3 / 4);
    std::nth_element(heights.begin(), quartile, heights.end());
    return *quartile;
}

bool BrokenPrint(int capHeight) {
    return capHeight > 0 && capHeight < 17;
}

// Print of capitals 22 pixels high and more (8 points and over at 300 dpi)
// takes the page as rendered; so does broken print (a page of it, enlarged
// twice, took minutes to read as noise).
double ReadingScale(int capHeight) {
    if (capHeight < 17 || capHeight >= 22) return 1;
    return std::round(4.0 * 30 / capHeight) / 4;
}

namespace {

// Owns one Leptonica image.
struct TPix {
    PIX* p = nullptr;
    explicit TPix(PIX* pix = nullptr) : p(pix) {}
    ~TPix() { pixDestroy(&p); }
    TPix(const TPix&) = delete;
    TPix& operator=(const TPix&) = delete;
    void Reset(PIX* pix) {
        if (pix == p) return;
        pixDestroy(&p);
        p = pix;
    }
};

// The grey below which the evened page (paper at 200) is print: 120, or
// for light print 60 above its ink, yet at most 150 and four times the
// paper's grain below the paper, so the grain stays paper.
// The ink is the grey of the darkest tenth of the pixels darker than 160
// (the cores of the strokes, however much print the page holds), the paper
// the commonest grey, the grain how far below that the darkest 16 percent
// of the paper starts.
int PrintThreshold(PIX* evened) {
    NUMA* hist = pixGetGrayHistogram(evened, 2);
    if (!hist) return 120;
    float counts[256] = {};
    for (int v = 0; v < 256 && v < numaGetCount(hist); ++v) numaGetFValue(hist, v, &counts[v]);
    numaDestroy(&hist);
    float dark = 0;
    for (int v = 0; v < 160; ++v) dark += counts[v];
    if (dark < 500) return 120;
    int ink = 0, paper = 255;
    for (float seen = 0; ink < 160 && (seen += counts[ink]) < dark * 0.1f;) ++ink;
    for (int v = 0; v < 256; ++v)
        if (counts[v] > counts[paper]) paper = v;
    float paperCount = 0;
    for (int v = 150; v < 256; ++v) paperCount += counts[v];
    int low = 150;
    for (float seen = 0; low < paper && (seen += counts[low]) < paperCount * 0.16f;) ++low;
    const int grain = paper - low;
    return std::clamp(ink + 60, 120, std::max(120, std::min(150, paper - 4 * grain)));
}

}  // namespace

// A scanned page made ready for the recogniser (8-bit grey in and out):
//  1. the background is normalised, so toned or unevenly lit paper turns
//     white and faint ink keeps its contrast;
//  2. the sheet's turn is measured on a thresholded copy and undone on the
//     grey page (a turned line drifts across its neighbours over a wide
//     page; the interpolation of the turn also softens the grain);
//  3. print is told from paper by a threshold of 120, below the evened
//     paper (200) by more than its grain; for light print (the cores of its
//     strokes lighter than 60) higher, 60 above the ink, as long as the
//     paper's grain stays paper (PrintThreshold). At 120,
//     print of grey 80 to 110 and thin faces (Courier's) broke up and read
//     as noise;
//  3a. small print (capitals 17 to 21 pixels high, 7 points and some
//     8-point faces at 300 dpi) is enlarged on the evened grey page with
//     linear interpolation to capitals about 30 pixels high (ReadingScale)
//     and thresholded again there; the steps below and the reading take the
//     enlarged page. On the scan benchmark's small print this made more
//     records right (separators and thin strokes kept apart); enlarging
//     8-point print of capitals 22 and 23 high by a quarter made fewer, and
//     cleaning at the rendered size and enlarging the cleaned page made
//     fewer too. Print whose capitals, enlarged, measure under 17 pixels
//     is thin print the scan broke (Courier at 7 points, heavy, at 200
//     dpi): enlarged, its fragments pass for marks of letter size; it is
//     read as rendered, as broken print. Enlarged, such a page read a 5 of
//     the taxpayer's number as 3, and the engine's table search took it
//     past the minute the engine waits for a page; as rendered, the digit
//     is left unread, in a few seconds. Targets of 26 and 34 pixels in
//     place of 30, a threshold 15 lower on the enlarged page, and sharpened
//     interpolation made no more records right on the benchmark's 7- and
//     8-point print;
//  4. dark specks smaller than any printed mark are dropped from the print:
//     both sides under 2/15 of the page's capital height (CapHeight), never
//     under 3 pixels; 4 for 10-point print at 300 dpi, where a full stop is
//     4 to 5 pixels across and the capitals about 31 high. Left on the
//     page, specks of 3 pixels are read as stray letters and punctuation,
//     and near the print they turn "." into ":" and split "14:05:09";
//  5. everything but the print and a pixel around it turns white: the
//     recogniser reads the print's own grey edges on clean paper. Read as
//     thresholded outlines, long digit runs gained or changed digits
//     ("123456789012345678901234" as "1234567890123456789012934", a 3 as 8).
// On the scan benchmark (bench/ocrscan) thresholds of 115 to 130 give the
// same records for print of common darkness; 120 the fewest wrong
// characters.
// Tried there and dropped: a median filter against the grain (it rounds the
// hook of a J into a parenthesis, "CNP)"); a tile-wise threshold (it turns
// the grain of blank paper into print), Sauvola's or Otsu's in place of the
// fixed one (fewer records right); thresholds of 110 and under, and of
// 145 and over (fewer records right); reading the evened grey page with its
// grain and specks; reading every page at 1.5 or twice the resolution (fewer
// records right, twice the time); page segmentation as one block (psm 6) or fully
// automatic (psm 3), which changed no record; reading both the cleaned and
// the rendered page and keeping the more confident reading; and the
// documents' fixed vocabulary (labels, month names, shapes of dates and
// numbers) given to the engine as user words and patterns, which changed no
// record.
// Any step that fails leaves the page as the step before gave it. When
// evened is given, it receives the page of step 2, enlarged as in step 3a
// (the caller destroys it); reading receives the enlargement (1 for none)
// and whether the print of step 3 is broken (BrokenPrint), or turned out
// broken when enlarged (step 3a).
PIX* CleanScannedPage(PIX* grey, PIX** evened, TPageReading* reading) {
    if (reading) *reading = TPageReading();
    TPix page(pixClone(grey));
    if (PIX* even = pixBackgroundNormSimple(page.p, nullptr, nullptr)) page.Reset(even);
    if (PIX* probe = pixConvertTo1(page.p, 160)) {
        l_float32 angle = 0, conf = 0;
        if (pixFindSkew(probe, &angle, &conf) == 0 && conf > 2.5f && std::fabs(angle) >= 0.1f &&
            std::fabs(angle) <= 5.0f) {
            if (PIX* straight = pixRotateAMGray(page.p, static_cast<l_float32>(angle * M_PI / 180.0), 255))
                page.Reset(straight);
        }
        pixDestroy(&probe);
    }
    const int threshold = PrintThreshold(page.p);
    TPix print(pixConvertTo1(page.p, threshold));
    if (!print.p) return nullptr;
    int capHeight = CapHeight(print.p);
    if (reading) reading->BrokenPrint = BrokenPrint(capHeight);
    const double enlarge = ReadingScale(capHeight);
    if (enlarge > 1) {
        const l_float32 by = static_cast<l_float32>(enlarge);
        TPix large(pixScaleGrayLI(page.p, by, by));
        TPix largePrint(large.p ? pixConvertTo1(large.p, threshold) : nullptr);
        const int largeCapHeight = largePrint.p ? CapHeight(largePrint.p) : 0;
        if (BrokenPrint(largeCapHeight)) {
            if (reading) reading->BrokenPrint = true;
        } else if (largePrint.p) {
            std::swap(page.p, large.p);
            std::swap(print.p, largePrint.p);
            capHeight = largeCapHeight;
            if (reading) reading->Scale = enlarge;
        }
    }
    if (evened) *evened = pixClone(page.p);
    const int speck = std::max(3, static_cast<int>(std::lround(capHeight * 2 / 15.0)));
    if (PIX* clean = pixSelectBySize(print.p, speck, speck, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GTE, nullptr))
        print.Reset(clean);
    TPix paper(pixDilateBrick(nullptr, print.p, 3, 3));
    if (!paper.p || !pixInvert(paper.p, paper.p)) return pixClone(print.p);
    PIX* out = pixCopy(nullptr, page.p);
    if (!out || pixSetMasked(out, paper.p, 255) != 0) {
        pixDestroy(&out);
        return pixClone(print.p);
    }
    return out;
}

namespace {

// UTF-8 to UTF-16; a malformed byte becomes U+FFFD.
std::u16string Utf16Of(const char* s) {
    std::u16string out;
    const std::string_view text(s);
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const int n = DecodeUtf8(text, i, c);
        i += n > 0 ? n : 1;
        if (n <= 0) c = 0xFFFD;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

// UTF-16 to UTF-8, CR LF line ends becoming LF as in the engine's plain
// text, and the vertical gaps of the grid squeezed as in that text: no empty
// line before the first line, at most one between two lines. A sparse page
// laid out on the grid is mostly line ends, which the engine's check for
// garbled OCR text counts against the page (it then reads the page once
// more, turned sideways, and keeps that reading).
std::string Utf8Of(const std::u16string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c == u'\r') continue;
        if (c == u'\n' && (out.empty() || (out.size() >= 2 && out[out.size() - 1] == '\n' &&
                                            out[out.size() - 2] == '\n')))
            continue;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

// A recognised word as the layout places it.
struct TLaidWord {
    bool NewLine = false;
    std::u16string Text;
    std::u16string Rivals;              // beside Text (TOcrWordReading::Rivals)
    double X = 0, Width = 0;            // points
    double LowPx = 0, HeightPx = 0;     // the line's descender depth and height, pixels
    double BaselinePx = 0;              // the line's baseline at the word's left, pixels
    double Size = 0;                    // point size
    int Left = 0, Top = 0, Right = 0, Bottom = 0;   // box on the page, pixels
    TOcrWord Symbols;                   // the engine's choices, for the vocabulary
    bool DroppedDigit = false;          // holds a digit unread for a glyph the engine dropped
    TGlyphBox Dropped;                  // that glyph's ink, where there is one such digit
    std::u16string Backed;              // beside Text: a digit read its readings back (DigitsReadBacked)
};

// One recognised line: its words and its height of small letters, pixels.
struct TLaidLine {
    std::vector<TLaidWord> Words;
    double XHeight = 0;
};

// The symbols of the word at it, each with the alternatives the engine
// offers for it; extents gets each symbol's extent down the page.
TOcrWord WordSymbols(const tesseract::ResultIterator& it, int left, int right, std::vector<TGlyphExtent>& extents) {
    TOcrWord w;
    extents.clear();
    w.Left = left;
    w.Right = right;
    tesseract::ResultIterator sym(it);
    do {
        std::unique_ptr<char[]> best(sym.GetUTF8Text(tesseract::RIL_SYMBOL));
        TOcrSymbol s;
        s.Best = Utf16Of(best ? best.get() : "");
        tesseract::ChoiceIterator choice(sym);
        do {
            if (const char* c = choice.GetUTF8Text()) s.Alternatives.push_back({Utf16Of(c), choice.Confidence()});
        } while (choice.Next());
        int top = 0, bottom = 0;
        sym.BoundingBox(tesseract::RIL_SYMBOL, &s.Left, &top, &s.Right, &bottom);
        s.Confidence = sym.Confidence(tesseract::RIL_SYMBOL);
        TGlyphExtent e;
        for (char16_t c : s.Best) e.Alnum = e.Alnum || IsLetterOrDigit(c);
        e.Mark = s.Best.size() == 1 && SpeckLikeMark(s.Best[0]);
        e.High = e.Mark && HighMark(s.Best[0]);
        e.Tall = s.Best.size() == 1 && (IsDigit(s.Best[0]) || (s.Best[0] >= u'A' && s.Best[0] <= u'Z') ||
                                        (s.Best[0] >= 0xC0 && s.Best[0] <= 0xDE && s.Best[0] != 0xD7));
        e.Top = top;
        e.Bottom = bottom;
        extents.push_back(e);
        w.Symbols.push_back(std::move(s));
    } while (sym.Next(tesseract::RIL_SYMBOL) && !sym.IsAtBeginningOf(tesseract::RIL_WORD));
    return w;
}

// The single character of symbol s, or 0.
char16_t SymbolChar(const TOcrSymbol& s) { return s.Best.size() == 1 ? s.Best[0] : 0; }

bool IsDigitSymbol(const TOcrSymbol& s) {
    const char16_t c = SymbolChar(s);
    return c >= u'0' && c <= u'9';
}

// The box on the page of symbol k of a word.
TMarkBox SymbolBox(const TOcrWord& w, const std::vector<TGlyphExtent>& extents, size_t k) {
    return {w.Symbols[k].Left, extents[k].Top, w.Symbols[k].Right, extents[k].Bottom};
}

// The page's marks printed between two digits of a word (TPrintedMarks).
void AddPrintedMarks(TPrintedMarks& marks, PIX* page, const TOcrWord& w, const std::vector<TGlyphExtent>& extents) {
    if (extents.size() != w.Symbols.size()) return;
    for (size_t k = 1; k + 1 < w.Symbols.size(); ++k)
        if (IsDigitSymbol(w.Symbols[k - 1]) && IsDigitSymbol(w.Symbols[k + 1])) {
            const TMarkBox box = SymbolBox(w, extents, k);
            const int digit = std::max(w.Symbols[k - 1].Right - w.Symbols[k - 1].Left,
                                       w.Symbols[k + 1].Right - w.Symbols[k + 1].Left);
            marks.Add(SymbolChar(w.Symbols[k]), InkOf(page, box), box.Right - box.Left, digit, box.Bottom - box.Top);
        }
}

// The evened grey page the cleaned page was made from (the same size), and
// the grey under which it is print (PrintThreshold); no page when not
// known.
struct TEvenedPrint {
    PIX* Page = nullptr;
    int Threshold = 0;
};

// Mark k of word w is faint (FaintMark), or where smallStop a stop smaller
// than the page's (SmallStop), its columns weighed from the top to the
// bottom of the word's other glyphs. A colon whose columns show its other
// dot on the evened page (ColonWithOtherDot) is no speck: the engine
// boxed the blurred colon of "Protocolo:" over its upper dot alone, the
// cleaning having dropped the lower one, as dark but a pixel smaller.
bool FaintSymbol(const TOcrWord& w, const std::vector<TGlyphExtent>& extents, size_t k, PIX* page,
                 const TPrintedMarks& marks, bool smallStop = false, const TEvenedPrint& evened = {}) {
    const char16_t c = SymbolChar(w.Symbols[k]);
    if (c != u'.' && c != u',' && c != u':' && c != u';' && c != u'-') return false;
    const TMarkBox box = SymbolBox(w, extents, k);
    TMarkBox columns = box;
    for (size_t j = 0; j < w.Symbols.size(); ++j) {
        if (j == k) continue;
        columns.Top = std::min(columns.Top, extents[j].Top);
        columns.Bottom = std::max(columns.Bottom, extents[j].Bottom);
    }
    const long ink = InkOf(page, box), columnInk = InkOf(page, columns);
    if (evened.Page && evened.Page != page &&
        ColonWithOtherDot(c, PrintInkOf(evened.Page, columns, evened.Threshold),
                          PrintInkOf(evened.Page, box, evened.Threshold), marks))
        return false;
    return FaintMark(c, ink, columnInk, marks) ||
           (smallStop && SmallStop(c, ink, columnInk, box.Right - box.Left, box.Bottom - box.Top, marks));
}

// The characters of the word's symbols, 0 for a symbol read as more or
// less than one.
std::u16string SymbolChars(const TOcrWord& w) {
    std::u16string out;
    for (const TOcrSymbol& s : w.Symbols) out += SymbolChar(s) ? SymbolChar(s) : u'\0';
    return out;
}

// Symbols from..to-1 of word w as a word of their own, its box theirs.
TLaidWord WordOfSymbols(const TLaidWord& w, const std::vector<TGlyphExtent>& extents, size_t from, size_t to,
                        double pt) {
    TLaidWord part = w;
    part.Symbols.Symbols.assign(w.Symbols.Symbols.begin() + static_cast<std::ptrdiff_t>(from),
                                w.Symbols.Symbols.begin() + static_cast<std::ptrdiff_t>(to));
    part.Text.clear();
    for (const TOcrSymbol& s : part.Symbols.Symbols) part.Text += s.Best;
    part.Left = part.Symbols.Left = part.Symbols.Symbols.front().Left;
    part.Right = part.Symbols.Right = part.Symbols.Symbols.back().Right;
    part.Top = extents[from].Top;
    part.Bottom = extents[from].Bottom;
    for (size_t k = from; k < to; ++k) {
        part.Top = std::min(part.Top, extents[k].Top);
        part.Bottom = std::max(part.Bottom, extents[k].Bottom);
    }
    part.X = part.Left * pt;
    part.Width = (part.Right - part.Left) * pt;
    return part;
}

// The line's words split where specks in the blank between two words were
// read as marks inside one word (InnerMarkRuns in OcrStrayMarks.h): a run
// whose every mark is faint or a stop smaller than the page's (FaintSymbol)
// or a colon of a single dot (SingleDotColon, xHeight the line's) is left
// out, and the symbols before and after it make two words. extents and
// baselines run beside words and are split with them. A word whose symbols do not spell its text, one
// character each, is left as read.
void SplitAtSpeckRuns(std::vector<TLaidWord>& words, std::vector<std::vector<TGlyphExtent>>& extents,
                      std::vector<double>& baselines, double xHeight, double pt, PIX* page,
                      const TPrintedMarks& marks) {
    for (size_t j = 0; j < words.size(); ++j) {
        const TLaidWord& w = words[j];
        const std::vector<TGlyphExtent>& e = extents[j];
        if (e.size() != w.Symbols.Symbols.size() || SymbolChars(w.Symbols) != w.Text) continue;
        for (const TMarkRun& run : InnerMarkRuns(w.Text)) {
            bool specks = true;
            for (size_t k = run.From; k < run.To && specks; ++k)
                specks = SingleDotColon(w.Text[k], e[k].Bottom - e[k].Top, xHeight) ||
                         FaintSymbol(w.Symbols, e, k, page, marks, true);
            if (!specks) continue;
            TLaidWord after = WordOfSymbols(w, e, run.To, e.size(), pt);
            after.NewLine = false;
            TLaidWord before = WordOfSymbols(w, e, 0, run.From, pt);
            std::vector<TGlyphExtent> afterExtents(e.begin() + static_cast<std::ptrdiff_t>(run.To), e.end());
            extents[j].resize(run.From);
            words[j] = std::move(before);
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(j + 1), std::move(after));
            extents.insert(extents.begin() + static_cast<std::ptrdiff_t>(j + 1), std::move(afterExtents));
            const double baseline = baselines[j];
            baselines.insert(baselines.begin() + static_cast<std::ptrdiff_t>(j + 1), baseline);
            break;   // the word after is looked at next
        }
    }
}

// The word without the specks read as marks at its ends (OcrStrayMarks.h:
// StrayMarksOf, baseline the line's at the word, and FaintMark, weighed on
// the cleaned page against the page's printed marks), its box narrowed to
// the symbols kept. After a word of the line that ends in a letter
// (letterBefore), the marks glued before a small letter
// (MarksBeforeSmallLetter) are specks as well. A word whose symbols do not
// spell its text is left as read, and so is every symbol of a word that
// would keep none.
void LeaveOutStrayMarks(TLaidWord& w, const std::vector<TGlyphExtent>& extents, double baseline, double pt,
                        PIX* page, const TEvenedPrint& evened, const TPrintedMarks& marks, bool digitBefore,
                        bool digitAfter, bool letterBefore) {
    std::vector<TOcrSymbol>& symbols = w.Symbols.Symbols;
    if (extents.size() != symbols.size() || symbols.empty()) return;
    TStrayMarks stray = StrayMarksOf(extents, static_cast<int>(std::lround(baseline)));
    const size_t n = symbols.size();
    if (letterBefore) stray.Leading = std::max(stray.Leading, MarksBeforeSmallLetter(SymbolChars(w.Symbols)));
    auto faint = [&](size_t k) { return FaintSymbol(w.Symbols, extents, k, page, marks, false, evened); };
    // A mark between the word's digits and a neighbour's is no speck to weigh
    // by ink: the engine split "12.34.56.78.90-12" into "12:34." "56."
    // "78.90-" "12" on heavy print, whose stops at the pieces' ends carry
    // less ink than those between digits, and the number is put together
    // again from those marks (RestoreLineSeparators).
    const bool digits = std::any_of(symbols.begin(), symbols.end(), IsDigitSymbol);
    const bool weighLeading = !(digits && digitBefore), weighTrailing = !(digits && digitAfter);
    while (weighLeading && stray.Leading + stray.Trailing + 1 < n && faint(stray.Leading)) ++stray.Leading;
    while (weighTrailing && stray.Leading + stray.Trailing + 1 < n && faint(n - 1 - stray.Trailing))
        ++stray.Trailing;
    if (stray.Leading + stray.Trailing == 0) return;
    std::u16string spelt;
    for (const TOcrSymbol& s : symbols) spelt += s.Best;
    if (spelt != w.Text) return;
    w = WordOfSymbols(w, extents, stray.Leading, symbols.size() - stray.Trailing, pt);
}

// The recognised lines of the page (page: the cleaned page the engine
// reads; evened: the page it was cleaned from), with the engine's choices
// for every symbol (LSTM choice mode). The specks read as marks at the
// words' ends are left out once the whole page is read, so that they are
// weighed against every mark it prints.
std::vector<TLaidLine> RecognisedLines(tesseract::TessBaseAPI& api, PIX* page, const TEvenedPrint& evened,
                                       double pt) {
    std::vector<TLaidLine> lines;
    api.SetVariable("lstm_choice_mode", "2");
    if (api.Recognize(nullptr) != 0) return lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) return lines;
    // Each word's glyph extents and its line's baseline at it.
    std::vector<std::vector<std::vector<TGlyphExtent>>> extents;
    std::vector<std::vector<double>> baselines;
    TPrintedMarks marks;
    do {
        const bool newLine = it->IsAtBeginningOf(tesseract::RIL_TEXTLINE);
        std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
        if (!word || !word[0]) continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom) || right <= left) continue;
        int bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
        double baseline = bottom;
        if (it->Baseline(tesseract::RIL_WORD, &bx1, &by1, &bx2, &by2)) {
            baseline = bx2 != bx1 ? by1 + static_cast<double>(by2 - by1) * (left - bx1) / (bx2 - bx1) : by1;
        }
        float rowHeight = 0, descenders = 0, ascenders = 0;
        it->RowAttributes(&rowHeight, &descenders, &ascenders);
        bool bold, italic, underlined, mono, serif, smallcaps;
        int pointSize = 0, fontId = 0;
        it->WordFontAttributes(&bold, &italic, &underlined, &mono, &serif, &smallcaps, &pointSize, &fontId);
        if (newLine || lines.empty()) {
            lines.emplace_back();
            lines.back().XHeight = rowHeight - ascenders;
            extents.emplace_back();
            baselines.emplace_back();
        }
        TLaidWord w;
        w.NewLine = newLine;
        w.LowPx = baseline - descenders;   // descenders are negative, y grows downward
        w.BaselinePx = baseline;
        w.HeightPx = rowHeight > 0 ? rowHeight : bottom - top;
        w.Text = Utf16Of(word.get());
        w.X = left * pt;
        w.Width = (right - left) * pt;
        w.Size = pointSize > 0 ? pointSize : w.HeightPx * pt;
        w.Left = left;
        w.Top = top;
        w.Right = right;
        w.Bottom = bottom;
        std::vector<TGlyphExtent> glyphs;
        w.Symbols = WordSymbols(*it, left, right, glyphs);
        AddPrintedMarks(marks, page, w.Symbols, glyphs);
        lines.back().Words.push_back(std::move(w));
        extents.back().push_back(std::move(glyphs));
        baselines.back().push_back(baseline);
    } while (it->Next(tesseract::RIL_WORD));
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<TLaidWord>& words = lines[i].Words;
        SplitAtSpeckRuns(words, extents[i], baselines[i], lines[i].XHeight, pt, page, marks);
        for (size_t j = 0; j < words.size(); ++j) {
            const bool digitBefore = j > 0 && !words[j - 1].Text.empty() && IsDigit(words[j - 1].Text.back());
            const char16_t last = j > 0 && !words[j - 1].Text.empty() ? words[j - 1].Text.back() : u' ';
            const bool letterBefore = IsLetterOrDigit(last) && !IsDigit(last);
            const bool digitAfter =
                j + 1 < words.size() && !words[j + 1].Text.empty() && IsDigit(words[j + 1].Text.front());
            LeaveOutStrayMarks(words[j], extents[i][j], baselines[i][j], pt, page, evened, marks, digitBefore,
                               digitAfter, letterBefore);
        }
    }
    return lines;
}

// The symbols of the line's words for the vocabulary: none for a word whose
// symbols do not spell it, which is left as the engine read it.
std::vector<TOcrWord> VocabularySymbols(const TLaidLine& line) {
    std::vector<TOcrWord> symbols;
    for (const TLaidWord& w : line.Words) {
        std::u16string spelt;
        for (const TOcrSymbol& s : w.Symbols.Symbols) spelt += s.Best;
        symbols.push_back(spelt == w.Text ? w.Symbols : TOcrWord());
    }
    return symbols;
}

// The widths of the page's words of one hyphen (LoneHyphenWidths).
std::vector<int> PageHyphens(const std::vector<TLaidLine>& lines) {
    std::vector<int> widths;
    for (const TLaidLine& line : lines)
        for (int w : LoneHyphenWidths(VocabularySymbols(line), line.XHeight)) widths.push_back(w);
    return widths;
}

// The line's words read with the documents' vocabulary (OcrVocabulary.h):
// another of the engine's choices may be taken for a glyph, a dash as wide
// as a hyphen of the page (pageHyphens) is that hyphen, and words the
// engine split inside one number are joined into one.
std::vector<TLaidWord> WordsWithVocabulary(const TLaidLine& line, const std::vector<int>& pageHyphens) {
    const std::vector<TOcrWord> symbols = VocabularySymbols(line);
    const std::vector<TOcrWordReading> read = ReadLineWithVocabulary(symbols, line.XHeight, pageHyphens);
    auto rivals = [&](size_t i) {
        return read[i].Rivals.size() == read[i].Text.size() ? read[i].Rivals : std::u16string(read[i].Text.size(), 0);
    };
    std::vector<TLaidWord> out;
    for (size_t i = 0; i < line.Words.size(); ++i) {
        TLaidWord w = line.Words[i];
        if (!read[i].Text.empty()) {
            w.Text = read[i].Text;
            w.Rivals = rivals(i);
        }
        while (read[i].JoinsNext && i + 1 < line.Words.size()) {
            ++i;
            const TLaidWord& next = line.Words[i];
            w.Text += read[i].Text;
            w.Rivals += rivals(i);
            w.Width = next.X + next.Width - w.X;
            w.Right = next.Right;
            w.Symbols.Symbols.insert(w.Symbols.Symbols.end(), next.Symbols.Symbols.begin(), next.Symbols.Symbols.end());
            w.Top = std::min(w.Top, next.Top);
            w.Bottom = std::max(w.Bottom, next.Bottom);
        }
        if (w.Rivals.size() != w.Text.size()) w.Rivals.clear();
        out.push_back(std::move(w));
    }
    return out;
}

// The line without its specks read as a digit word of their own right
// before a number (SpeckWordBeforeNumber); the word after one that opened
// a line opens it.
void LeaveOutSpeckWords(std::vector<TLaidWord>& line, double xHeight) {
    for (size_t i = 0; i + 1 < line.size();) {
        if (line[i + 1].NewLine ||
            !SpeckWordBeforeNumber(line[i].Text, line[i].Bottom - line[i].Top, xHeight, line[i + 1].Text)) {
            ++i;
            continue;
        }
        line[i + 1].NewLine = line[i + 1].NewLine || line[i].NewLine;
        line.erase(line.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// The word's box read again by the second engine (TSecondReader) from the
// page as it was before everything but the print turned white (the evened,
// straightened grey page): cut out with a margin of half its height (on
// the left, none before leftEdge), scaled by scale, and read as one line,
// or as one word. Without blanks; empty when it cannot be read.
std::u16string ReadBoxAgain(tesseract::TessBaseAPI& second, PIX* page, const TLaidWord& w, int scale,
                            tesseract::PageSegMode mode = tesseract::PSM_SINGLE_LINE, int leftEdge = 0) {
    const int pad = std::max(4, (w.Bottom - w.Top) / 2);
    const int x = std::max({0, leftEdge, w.Left - pad}), y = std::max(0, w.Top - pad);
    const int width = std::min(pixGetWidth(page), w.Right + pad) - x;
    const int height = std::min(pixGetHeight(page), w.Bottom + pad) - y;
    if (width <= 0 || height <= 0) return {};
    BOX* box = boxCreate(x, y, width, height);
    TPix cut(box ? pixClipRectangle(page, box, nullptr) : nullptr);
    boxDestroy(&box);
    if (!cut.p) return {};
    if (scale != 1) {
        TPix scaled(pixScale(cut.p, static_cast<float>(scale), static_cast<float>(scale)));
        if (!scaled.p) return {};
        std::swap(cut.p, scaled.p);
    }
    pixSetResolution(cut.p, 300 * scale, 300 * scale);
    second.SetPageSegMode(mode);
    second.SetImage(cut.p);
    std::unique_ptr<char[]> text(second.GetUTF8Text());
    second.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    std::u16string out;
    for (char16_t c : Utf16Of(text ? text.get() : ""))
        if (c != u' ' && c != u'\n' && c != u'\r') out += c;
    return out;
}

// The engine's symbol of each character of the word, or null where the
// character has no symbol of its own (a digit unread for a gap); empty when
// its symbols do not map onto its text, one symbol of one character each.
std::vector<const TOcrSymbol*> SymbolsOfText(const TLaidWord& w) {
    const std::vector<TOcrSymbol>& symbols = w.Symbols.Symbols;
    std::vector<const TOcrSymbol*> out(w.Text.size(), nullptr);
    size_t s = 0;
    for (size_t k = 0; k < w.Text.size(); ++k) {
        if (k < w.Rivals.size() && w.Rivals[k] == kUnreadDigit) continue;
        if (s == symbols.size() || symbols[s].Best.size() != 1) return {};
        out[k] = &symbols[s++];
    }
    if (s != symbols.size()) return {};
    return out;
}

TGlyphBox BoxOf(const TLaidWord& w, const TOcrSymbol& symbol) { return {symbol.Left, w.Top, symbol.Right, w.Bottom}; }

// The line without its words of one digit that are the glyph at the edge
// of a neighbouring word read a second time (LoneDigitReadTwice); the word
// after one that opened a line opens it. Both readings must still be the
// engine's symbols there.
void LeaveOutDigitsReadTwice(std::vector<TLaidWord>& line) {
    auto readTwice = [](const TLaidWord& w, const TLaidWord& neighbour, bool before) {
        const std::vector<TOcrSymbol>& symbols = neighbour.Symbols.Symbols;
        if (w.Symbols.Symbols.size() != 1 || SymbolChar(w.Symbols.Symbols[0]) != w.Text[0] ||
            neighbour.Text.empty() || symbols.empty())
            return false;
        const TOcrSymbol& edge = before ? symbols.back() : symbols.front();
        const char16_t c = before ? neighbour.Text.back() : neighbour.Text.front();
        return SymbolChar(edge) == c &&
               LoneDigitReadTwice(w.Text, {w.Left, w.Top, w.Right, w.Bottom}, c, BoxOf(neighbour, edge));
    };
    for (size_t i = 0; i < line.size();) {
        const bool twice = line[i].Text.size() == 1 &&
                           ((i > 0 && !line[i].NewLine && readTwice(line[i], line[i - 1], true)) ||
                            (i + 1 < line.size() && !line[i + 1].NewLine && readTwice(line[i], line[i + 1], false)));
        if (!twice) {
            ++i;
            continue;
        }
        if (i + 1 < line.size()) line[i + 1].NewLine = line[i + 1].NewLine || line[i].NewLine;
        line.erase(line.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// The box on the page of each character of the word, or an empty box
// (Right not past Left) where the character has no symbol of its own (a
// digit unread for a gap); empty when its symbols do not map onto its text.
std::vector<TGlyphBox> GlyphBoxes(const TLaidWord& w) {
    const std::vector<const TOcrSymbol*> symbols = SymbolsOfText(w);
    std::vector<TGlyphBox> boxes(symbols.size());
    for (size_t k = 0; k < symbols.size(); ++k)
        if (symbols[k]) boxes[k] = BoxOf(w, *symbols[k]);
    return boxes;
}

// The page's sure digits (TPageDigitGlyphs): the digits the engine read
// with no doubt and a confidence of kSureDigit or more, in any word whose
// symbols map onto its text.
constexpr float kSureDigit = 90;

// Calls add with each sure digit of the page's words and its symbol.
template <typename TAdd>
void ForEachSureDigit(const std::vector<std::vector<TLaidWord>>& lines, TAdd add) {
    for (const std::vector<TLaidWord>& line : lines)
        for (const TLaidWord& w : line) {
            if (w.Rivals.size() != w.Text.size()) continue;
            const std::vector<const TOcrSymbol*> symbols = SymbolsOfText(w);
            for (size_t k = 0; k < symbols.size(); ++k) {
                const TOcrSymbol* symbol = symbols[k];
                if (symbol && !w.Rivals[k] && IsDigit(w.Text[k]) && symbol->Best[0] == w.Text[k] &&
                    symbol->Confidence >= kSureDigit)
                    add(w, k, *symbol);
            }
        }
}

void AddSureDigits(TPageDigitGlyphs& glyphs, const std::vector<std::vector<TLaidWord>>& lines) {
    ForEachSureDigit(lines, [&](const TLaidWord& w, size_t k, const TOcrSymbol& symbol) {
        glyphs.AddExemplar(w.Text[k], BoxOf(w, symbol));
    });
}

// The widths of the page's sure digits' boxes (TPageDigitWidths), each on
// its line's height.
void AddSureDigitWidths(TPageDigitWidths& widths, const std::vector<std::vector<TLaidWord>>& lines) {
    ForEachSureDigit(lines, [&](const TLaidWord& w, size_t k, const TOcrSymbol& symbol) {
        widths.Add(w.Text[k], symbol.Right - symbol.Left, w.HeightPx);
    });
}

// The word with a speck read as a digit at its start or its end
// (SpeckReadAsDigit; a word of one digit alone is both) written unread:
// the engine's symbol there must still be the word's character, so a
// word whose edges the vocabulary or the further readings changed is left
// as it is.
void UnreadSpeckDigits(TLaidWord& w) {
    const std::vector<TOcrSymbol>& symbols = w.Symbols.Symbols;
    if (w.Text.empty() || symbols.empty()) return;
    auto speck = [](char16_t c, const TOcrSymbol& s) { return IsDigit(c) && SymbolChar(s) == c && SpeckReadAsDigit(s); };
    if (speck(w.Text.back(), symbols.back())) w.Text.back() = kUnreadDigit;
    if (speck(w.Text.front(), symbols.front())) w.Text.front() = kUnreadDigit;
}

// The word's digits written unread where its box holds far more glyphs
// than the characters read: twice as wide for each character as the page's
// digits of its size (TPageDigitWidths::Collapsed), or a word of one digit
// alone wider than high (LoneDigitWiderThanHigh). The word's symbols must
// still be its characters, so a word the vocabulary or the further
// readings changed is left as it is. A stamp's date or time with marks
// glued to its edges is measured from its first digit to its last: a
// smear after a heavy mono "10/06/2024", read as a quote 360 pixels wide,
// held no glyph of the date, whose ten characters stood at the page's
// pitch; a digit hidden in it would be no place of a date complete.
void UnreadCollapsedDigits(const TPageDigitWidths& widths, TLaidWord& w) {
    const std::vector<const TOcrSymbol*> symbols = SymbolsOfText(w);
    if (symbols.empty() || std::find(symbols.begin(), symbols.end(), nullptr) != symbols.end()) return;
    for (size_t k = 0; k < symbols.size(); ++k)
        if (symbols[k]->Best[0] != w.Text[k]) return;
    size_t first = 0, last = 0;
    MeasuredCharacters(w.Text, first, last);
    int left = w.Left, right = w.Right;
    if (first < last && (first > 0 || last < w.Text.size())) {
        left = symbols[first]->Left;
        right = symbols[last - 1]->Right;
    }
    if (!widths.Collapsed(right - left, last - first, w.HeightPx) &&
        !LoneDigitWiderThanHigh(w.Text, {w.Left, w.Top, w.Right, w.Bottom}))
        return;
    std::replace_if(w.Text.begin(), w.Text.end(), IsDigit, kUnreadDigit);
}

// The word's box cut to the rows of its print (PrintRows): specks over and
// under the print left out.
TLaidWord CutToPrintRows(PIX* page, TLaidWord w) {
    const TGlyphBox rows = PrintRows(page, {w.Left, w.Top, w.Right, w.Bottom});
    w.Top = rows.Top;
    w.Bottom = rows.Bottom;
    return w;
}

// The print rows of a number's digits: each digit's ink rows on the page
// (PrintRows), and the medians of their tops, bottoms and heights where
// three digits or more have a box of their own; and the median width of the
// boxes of its digits other than 1s, two or more of them.
struct TNumberRows {
    std::vector<TGlyphBox> Boxes;   // the engine's, beside the word's text (GlyphBoxes)
    std::vector<TGlyphBox> Inked;   // beside the word's text; empty boxes elsewhere
    bool Known = false;             // three digits or more measured
    int Height = 0, Top = 0, Bottom = 0;
    int DigitWidth = 0;             // 0: fewer than two digits other than 1s

    // Whether the digit at k is broken up: its ink rows under three
    // quarters as high as the median.
    bool Broken(size_t k) const { return Known && (Inked[k].Bottom - Inked[k].Top) * 4 < Height * 3; }
    // Whether the digit at k, read as a 1, is the side of a round glyph
    // (SideReadAsOne) that its box cut out: a box within a neighbour's holds
    // the neighbour's ink, no side it cut (BoxWithinNeighbour).
    bool Side(size_t k, char16_t digit) const {
        return Known && SideReadAsOne(digit, Inked[k], Top, Bottom, Height, DigitWidth) &&
               !BoxWithinNeighbour(Boxes, k);
    }
    // The box to weigh the glyph at k in (its box given): in the median
    // rows where its ink rows are taller by a tenth than the median (a speck
    // glued over or under it), else its own.
    TGlyphBox Weighed(size_t k, const TGlyphBox& box) const {
        const bool taller = Known && (Inked[k].Bottom - Inked[k].Top) * 10 > Height * 11;
        return taller ? TGlyphBox{box.Left, Top, box.Right, Bottom} : box;
    }
};

TNumberRows NumberRows(PIX* page, const TLaidWord& w, const std::vector<TGlyphBox>& boxes) {
    TNumberRows out;
    out.Boxes = boxes;
    out.Inked.resize(w.Text.size());
    if (boxes.size() != w.Text.size() || !IsNumberWord(w.Text)) return out;
    std::vector<int> tops, bottoms, heights, widths;
    for (size_t k = 0; k < w.Text.size(); ++k)
        if (boxes[k].Right > boxes[k].Left && IsDigit(w.Text[k])) {
            if (w.Text[k] != u'1') widths.push_back(boxes[k].Right - boxes[k].Left);
            out.Inked[k] = PrintRows(page, boxes[k]);
            tops.push_back(out.Inked[k].Top);
            bottoms.push_back(out.Inked[k].Bottom);
            heights.push_back(out.Inked[k].Bottom - out.Inked[k].Top);
        }
    if (heights.size() < 3) return out;
    out.Known = true;
    out.Height = MedianOf(heights);
    out.Top = MedianOf(tops);
    out.Bottom = MedianOf(bottoms);
    if (widths.size() >= 2) out.DigitWidth = MedianOf(widths);
    return out;
}

// The page's glyph vote (TPageDigitGlyphs::Vote) at each doubted digit of
// the word between its digit and its rival; kUnreadDigit at a digit of a
// number whose glyph is unlike the page's sure glyphs of it
// (TPageDigitGlyphs::Unlike), doubted or not, or clearly more like the
// sure glyphs of another digit (TPageDigitGlyphs::MoreLikeOthers), doubted
// or not: a heavy 200-dpi 1 with a speck left of its stem, read 4 doubted
// against 2 and given 4 by two further readings, was 0.91 like the page's
// seven sure 1s and 0.52 like its five 4s. A doubted digit clearly more
// like the sure glyphs of its rival alone is left to DigitsOfRivalsPrint:
// unread where the settling keeps the digit read, the rival kept where the
// readings give it (a heavy mono 0 of a stamp read 9, its rival 0, every
// further reading giving 10/03; 0.95 like the page's nine sure 0s, 0.80 like
// its one 9); 0 elsewhere. A digit of a number
// whose ink rows on page (PrintRows) are under three quarters as high as
// the median of the number's digits is broken up, its ink cut to a part of
// it alone: it is weighed in the median rows of the number's digits
// (TPageDigitGlyphs::BrokenMisread). A doubted digit whose ink rows are
// taller by a tenth than that median holds a speck glued over or under it
// (a speck over a 0 of a 200-dpi stamp made it 32 rows high among digits
// 27 high, 0.63 like the page's sure 0s, and the further readings took it
// for the hook of a 6): its vote is given in the number's median rows.
// A digit of a number read as 1 whose ink rows fall short of the number's
// median rows at both ends is the side of a round glyph cut out by the
// engine's box (SideReadAsOne): kUnreadDigit. So is a digit of a number
// read with no doubt that is the page's only sure glyph of it and has the
// page's print of another digit (TPageDigitGlyphs::LoneLikeAnother): a
// heavy mono 0 of a date read 6, 0.98 like the page's ten sure 0s.
std::u16string GlyphVotes(const TPageDigitGlyphs& glyphs, PIX* page, const TLaidWord& w) {
    std::u16string votes(w.Text.size(), 0);
    const std::vector<TGlyphBox> boxes = GlyphBoxes(w);
    if (boxes.empty() || w.Rivals.size() != w.Text.size()) return votes;
    const bool number = IsNumberWord(w.Text);
    const TNumberRows rows = NumberRows(page, w, boxes);
    for (size_t k = 0; k < w.Text.size(); ++k) {
        if (boxes[k].Right <= boxes[k].Left || !IsDigit(w.Text[k])) continue;
        const char16_t digit = w.Text[k];
        const std::u16string liked = number ? glyphs.MoreLikeOthers(boxes[k], digit) : std::u16string();
        const bool likeRival = IsDigit(w.Rivals[k]) && liked == std::u16string(1, w.Rivals[k]);
        if (number && (glyphs.Unlike(boxes[k], digit, !IsDigit(w.Rivals[k])) || (!liked.empty() && !likeRival) ||
                       (rows.Broken(k) &&
                        glyphs.BrokenMisread({boxes[k].Left, rows.Top, boxes[k].Right, rows.Bottom}, digit)) ||
                       rows.Side(k, digit) || (!IsDigit(w.Rivals[k]) && glyphs.LoneLikeAnother(boxes[k], digit))))
            votes[k] = kUnreadDigit;
        else if (IsDigit(w.Rivals[k]))
            votes[k] = glyphs.Vote(rows.Weighed(k, boxes[k]), w.Text[k], w.Rivals[k]);
    }
    return votes;
}

// Beside the word's text, nonzero at each digit of a number the engine
// doubted between it and another digit where its glyph has the page's
// print of that rival and not of the digit read
// (TPageDigitGlyphs::RivalsPrint), or is clearly more like the page's sure
// glyphs of that rival, and of no other digit, than like those of the digit
// read (TPageDigitGlyphs::MoreLikeOthers).
std::u16string DigitsOfRivalsPrint(const TPageDigitGlyphs& glyphs, const TLaidWord& w) {
    std::u16string out(w.Text.size(), 0);
    const std::vector<TGlyphBox> boxes = GlyphBoxes(w);
    if (boxes.empty() || w.Rivals.size() != w.Text.size() || !IsNumberWord(w.Text)) return out;
    for (size_t k = 0; k < w.Text.size(); ++k)
        if (boxes[k].Right > boxes[k].Left && IsDigit(w.Text[k]) && IsDigit(w.Rivals[k]) &&
            (glyphs.RivalsPrint(boxes[k], w.Text[k], w.Rivals[k]) ||
             glyphs.MoreLikeOthers(boxes[k], w.Text[k]) == std::u16string(1, w.Rivals[k])))
            out[k] = w.Rivals[k];
    return out;
}

// The word as settled (text) from the word as read, each place marked in
// ofRival (DigitsOfRivalsPrint) that still holds the digit read written
// unread: the further readings are the same engine on the same pixels and
// confirm its choice. A place settled to another digit (the rival, by
// readings in other ways) is left as settled; a word settled to another
// length, as it is.
std::u16string UnreadDigitsOfRivalsPrint(const std::u16string& read, const std::u16string& ofRival,
                                         std::u16string text) {
    if (text.size() != read.size() || ofRival.size() != read.size()) return text;
    for (size_t k = 0; k < text.size(); ++k)
        if (ofRival[k] && text[k] == read[k]) text[k] = kUnreadDigit;
    return text;
}

// A doubted digit the engine barely doubted: read as its best symbol, its
// rival scored under this (where the engine is sure of a glyph, it scores
// the alternatives near 0; in doubt, 30 and more).
constexpr float kBarelyDoubted = 30;

// Beside the word's text, at each digit the engine doubted between digits,
// the digit it read, its rival or one of those it was torn over (torn, as
// TornDigits gives) whose print on the page its glyph has
// (TPageDigitGlyphs::Proves); 0 elsewhere. A glyph whose ink rows are taller
// by a tenth than the median of its number's digits' holds a speck glued
// over or under it and is weighed in those median rows (TNumberRows): a
// heavy mono 0 with a speck under it, 28 rows high among digits 24 high,
// was 0.72 like the page's sure 0s, and 0.98 in the digits' rows.
// overRival, when given, receives beside the word the digit read where its
// glyph is proven that digit with the page's print of the engine's rival
// weighed as well (TPageDigitGlyphs::ProvesOver), 0 elsewhere.
std::u16string ProvenDigits(const TPageDigitGlyphs& glyphs, PIX* page, const TLaidWord& w,
                            const std::vector<std::u16string>& torn, std::u16string* overRival = nullptr) {
    std::u16string out(w.Text.size(), 0);
    if (overRival) overRival->assign(w.Text.size(), 0);
    const std::vector<TGlyphBox> boxes = GlyphBoxes(w);
    if (boxes.size() != w.Text.size() || w.Rivals.size() != w.Text.size() || torn.size() != w.Text.size())
        return out;
    const TNumberRows rows = NumberRows(page, w, boxes);
    for (size_t k = 0; k < w.Text.size(); ++k) {
        if (boxes[k].Right <= boxes[k].Left || !IsDigit(w.Text[k]) || !IsDigit(w.Rivals[k])) continue;
        const TGlyphBox box = rows.Weighed(k, boxes[k]);
        for (const char16_t d : std::u16string{w.Text[k], w.Rivals[k]} + torn[k])
            if (glyphs.Proves(box, d)) {
                out[k] = d;
                break;
            }
        if (overRival && out[k] == w.Text[k] && glyphs.ProvesOver(box, w.Text[k], w.Rivals[k]))
            (*overRival)[k] = w.Text[k];
    }
    return out;
}

// Beside the word's text, at each place left unread, the digit its glyph
// has the page's print of and not of the digits the engine saw there, the
// digit it read and its rival (TPageDigitGlyphs::PrintedAs); 0 elsewhere,
// and at a place where the engine read no digit. The glyph is weighed whole
// first (TPageDigitGlyphs::PrintedWholeAs), the columns of the boxes of
// the digits beside it left out: the engine boxed one stroke of a medium
// serif 0 whose bowl did not join its strokes, read 0 with no doubt, and
// the stroke alone was 0.85 like the page's 1s; weighed whole, the 0 was
// 0.92 like the page's 0s weighed whole. Its whole glyph may be given the
// digit read, which the vote on the part unread.
std::u16string PrintedDigits(const TPageDigitGlyphs& glyphs, const TLaidWord& w) {
    std::u16string out(w.Text.size(), 0);
    const std::vector<const TOcrSymbol*> symbols = SymbolsOfText(w);
    if (symbols.size() != w.Text.size() || w.Rivals.size() != w.Text.size()) return out;
    for (size_t k = 0; k < w.Text.size(); ++k) {
        if (w.Text[k] != kUnreadDigit || !symbols[k] || symbols[k]->Best.size() != 1) continue;
        const char16_t read = symbols[k]->Best[0];
        if (!IsDigit(read)) continue;
        std::u16string seen(1, read);
        if (IsDigit(w.Rivals[k])) seen += w.Rivals[k];
        const TGlyphBox box = BoxOf(w, *symbols[k]);
        // The glyph whole first, where the box cut a part of it or ran
        // over its neighbour: the digit read is weighed too, its glyph's
        // dissent having weighed that part.
        std::vector<TGlyphBox> beside;
        for (const size_t j : {k - 1, k + 1})
            if (j < w.Text.size() && symbols[j] && IsDigit(w.Text[j])) beside.push_back(BoxOf(w, *symbols[j]));
        for (char16_t d = u'0'; d <= u'9' && !out[k]; ++d)
            if (glyphs.PrintedWholeAs(box, d, d == read ? seen.substr(1) : seen, beside)) out[k] = d;
        for (char16_t d = u'0'; d <= u'9' && !out[k]; ++d)
            if (glyphs.PrintedAs(box, d, seen)) out[k] = d;
    }
    return out;
}

// Beside the word's text, nonzero at each doubted digit the engine barely
// doubted (kBarelyDoubted). All 0 where its symbols do not map onto its
// text.
std::u16string BarelyDoubted(const TLaidWord& w) {
    std::u16string out(w.Text.size(), 0);
    if (w.Rivals.size() != w.Text.size()) return out;
    const std::vector<const TOcrSymbol*> symbols = SymbolsOfText(w);
    for (size_t k = 0; k < symbols.size(); ++k) {
        if (!symbols[k]) continue;
        const TOcrSymbol& symbol = *symbols[k];
        if (!IsDigit(w.Rivals[k]) || symbol.Best != std::u16string(1, w.Text[k])) continue;
        float rival = 0;
        for (const TOcrChoice& a : symbol.Alternatives)
            if (a.Text == std::u16string(1, w.Rivals[k])) rival = std::max(rival, a.Score);
        if (rival < kBarelyDoubted) out[k] = 1;
    }
    return out;
}

// Beside the word's text, at each doubted digit, the digits the engine
// scored kBarelyDoubted or more for its glyph, its rival or not: it was torn
// between them ("9" read for a printed 5, 3 scored 72 and 5 scored 59).
// Empty elsewhere, and everywhere where its symbols do not map onto its
// text.
std::vector<std::u16string> TornDigits(const TLaidWord& w) {
    std::vector<std::u16string> out(w.Text.size());
    if (w.Rivals.size() != w.Text.size()) return out;
    const std::vector<const TOcrSymbol*> symbols = SymbolsOfText(w);
    for (size_t k = 0; k < symbols.size(); ++k) {
        if (!symbols[k] || !IsDigit(w.Rivals[k])) continue;
        for (const TOcrChoice& a : symbols[k]->Alternatives)
            if (a.Text.size() == 1 && IsDigit(a.Text[0]) && a.Score >= kBarelyDoubted &&
                out[k].find(a.Text[0]) == std::u16string::npos)
                out[k] += a.Text[0];
    }
    return out;
}

// The line with each word that holds a label and a number glued together
// (NumberAfterLabel: "recibo:.12.34.56.", a speck after the label's colon
// and no blank the engine saw) parted where the number starts: the label
// keeps the marks after its colon, so that the number may be put together
// with its pieces after it (RestoreLineSeparators). A word whose symbols do
// not map onto its text, one each, is left as it is.
void PartLabelsFromNumbers(std::vector<TLaidWord>& line, double pt) {
    for (size_t i = 0; i < line.size(); ++i) {
        const TLaidWord& w = line[i];
        const size_t first = NumberAfterLabel(w.Text);
        if (first == std::u16string::npos || w.Rivals.size() != w.Text.size()) continue;
        const std::vector<const TOcrSymbol*> symbols = SymbolsOfText(w);
        if (symbols.size() != w.Text.size() ||
            std::any_of(symbols.begin(), symbols.end(), [](const TOcrSymbol* s) { return !s; }))
            continue;
        const auto cut = w.Symbols.Symbols.begin() + static_cast<std::ptrdiff_t>(first);
        TLaidWord label = w, number = w;
        label.Text = w.Text.substr(0, first);
        label.Rivals = w.Rivals.substr(0, first);
        label.Symbols.Symbols.assign(w.Symbols.Symbols.begin(), cut);
        label.Right = label.Symbols.Right = label.Symbols.Symbols.back().Right;
        label.Width = (label.Right - label.Left) * pt;
        number.NewLine = false;
        number.Text = w.Text.substr(first);
        number.Rivals = w.Rivals.substr(first);
        number.Symbols.Symbols.assign(cut, w.Symbols.Symbols.end());
        number.Left = number.Symbols.Left = number.Symbols.Symbols.front().Left;
        number.X = number.Left * pt;
        number.Width = (number.Right - number.Left) * pt;
        line[i] = std::move(label);
        line.insert(line.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(number));
        ++i;
    }
}

}  // namespace

bool StopInkIn(PIX* page, int left, int right, int top, int bottom, int ink, int least) {
    const int height = bottom - top;
    left = std::max(0, left);
    right = std::min<int>(pixGetWidth(page), right);
    if (height < 8 || right - left < 2) return false;
    const int low = bottom - height / 3;   // the lowest third
    const int high = low - height / 12;    // and higher up
    const int from = std::max(0, top - height / 4), to = std::min<int>(pixGetHeight(page), bottom + height / 8);
    const l_uint32* data = pixGetData(page);
    const int wpl = pixGetWpl(page);
    std::vector<char> lowColumns(static_cast<size_t>(right - left)), bandColumns(lowColumns.size());
    std::vector<int> highInk(lowColumns.size());   // per column, higher up
    int lowInk = 0;
    for (int y = from; y < to; ++y)
        for (int x = left; x < right; ++x) {
            if (static_cast<int>(GET_DATA_BYTE(data + y * wpl, x)) >= ink) continue;
            const size_t c = static_cast<size_t>(x - left);
            if (y < high) ++highInk[c];
            if (y >= high && y < low) bandColumns[c] = 1;
            if (y >= low) lowColumns[c] = 1;
            lowInk += y >= low;
        }
    if (lowInk < least) return false;
    // Over the stop's columns and the one beside each.
    auto over = [&](const auto& columns, size_t x) {
        return columns[x] || (x > 0 && columns[x - 1]) || (x + 1 < columns.size() && columns[x + 1]);
    };
    int inkOver = 0;
    bool joined = false;
    for (size_t x = 0; x < lowColumns.size(); ++x) {
        if (highInk[x] && over(lowColumns, x)) inkOver += highInk[x];
        if (lowColumns[x]) joined = joined || (over(highInk, x) && over(bandColumns, x));
    }
    // A speck over the stop, clear of it (no ink in the rows between) and
    // of a quarter of its ink at most, is no colon's upper dot: a colon's
    // two dots are alike.
    return inkOver == 0 || (!joined && 4 * inkOver <= lowInk);
}

namespace {

// True when the cleaned page's ink between the digit of the word before
// its marks at..at+marks-1 and the digit after them shows a stop: ink at
// the digits' baseline, within the lowest third of their height, and none
// higher up over the same columns (a colon's upper dot, a slash). A speck
// beside the stop, higher up, was what the engine read as a second mark;
// a stop read as one mark, that a further reading gave as a colon, shows
// the colon's upper dot is not there.
// The digits' rows are their print rows (PrintRows) in the word's box.
bool StopInkAlone(PIX* page, const TLaidWord& w, size_t at, size_t marks) {
    const std::vector<TOcrSymbol>& s = w.Symbols.Symbols;
    if (!page || pixGetDepth(page) != 8 || at == 0 || marks == 0 || at + marks >= s.size() ||
        s.size() != w.Text.size())
        return false;
    const size_t next = at + marks;
    if (!IsDigit(w.Text[at - 1]) || !IsDigit(w.Text[next])) return false;
    const TGlyphBox before = PrintRows(page, {s[at - 1].Left, w.Top, s[at - 1].Right, w.Bottom});
    const TGlyphBox after = PrintRows(page, {s[next].Left, w.Top, s[next].Right, w.Bottom});
    return StopInkIn(page, s[at - 1].Right, s[next].Left, std::min(before.Top, after.Top),
                     std::max(before.Bottom, after.Bottom), 200, 2);
}

// The blank between words a and b of a line, a ending in a digit and b
// starting with one: its columns (from just after a's box to b's) and the
// rows of the two words' print on the cleaned page (PrintRows), from the
// higher of their tops to the lower of their bottoms. False where the words
// are no such pair, or the evened page (unmasked, 8 bits) is not the
// cleaned page's size.
bool RowsOfDigitsAcrossBlank(PIX* cleaned, PIX* unmasked, const TLaidWord& a, const TLaidWord& b, TGlyphBox& rows) {
    if (!cleaned || !unmasked || pixGetDepth(unmasked) != 8 || pixGetWidth(unmasked) != pixGetWidth(cleaned) ||
        pixGetHeight(unmasked) != pixGetHeight(cleaned) || a.Text.empty() || b.Text.empty() ||
        !IsDigit(a.Text.back()) || !IsDigit(b.Text.front()))
        return false;
    const TGlyphBox before = PrintRows(cleaned, {a.Left, a.Top, a.Right, a.Bottom});
    const TGlyphBox after = PrintRows(cleaned, {b.Left, b.Top, b.Right, b.Bottom});
    rows = {a.Right + 1, std::min(before.Top, after.Top), b.Left, std::max(before.Bottom, after.Bottom)};
    return true;
}

// True when the blank between words a and b of a line (a ending in a digit,
// b starting with one) holds a printed stop the cleaning took for a speck:
// on the evened page (unmasked), its pixels darker than ink (the page's
// print threshold, PrintThreshold) show a stop's ink alone (StopInkIn), of
// four pixels at least, between the words' boxes and in the rows of their
// print on the cleaned page. A heavy scan thinned a receipt's stop to three
// pixels across, under the size of the specks the cleaning drops: the
// engine read a blank there ("12 34.56.78.90-12") and the further readings
// a comma, the grain beside the stop taken for its tail.
bool StopInkInBlank(PIX* cleaned, PIX* unmasked, int ink, const TLaidWord& a, const TLaidWord& b) {
    TGlyphBox rows;
    return RowsOfDigitsAcrossBlank(cleaned, unmasked, a, b, rows) &&
           StopInkIn(unmasked, rows.Left, rows.Right, rows.Top, rows.Bottom, ink, 4);
}

// True when the blank between words a and b of a line (a a digit, b
// starting with one) holds a slash's stroke on the evened page (unmasked):
// its pixels darker than a third of the way from ink (the page's print
// threshold) to white, a faint stroke's grey, in the columns between the
// words' boxes cover at least three quarters of the rows of the
// digits' print (PrintRows on the cleaned page), its top and bottom rows
// among them, and lean right as they rise (the ink of the upper half stands
// further right than that of the lower half, by a twelfth of the print's
// height at least). A faint slash the cleaning dropped left the engine a
// blank there ("3 2024"), its stroke a grey of 110 to 150 where the digits'
// print reached 70; a blank holds no ink, a stop or a dash ink in a few
// rows alone, a digit's stroke stands upright.
bool SlashInkInBlank(PIX* cleaned, PIX* unmasked, int ink, const TLaidWord& a, const TLaidWord& b) {
    TGlyphBox span;
    if (!RowsOfDigitsAcrossBlank(cleaned, unmasked, a, b, span)) return false;
    const int top = std::max(0, span.Top);
    const int bottom = std::min<int>(pixGetHeight(unmasked), span.Bottom);
    const int left = std::max(0, span.Left), right = std::min<int>(pixGetWidth(unmasked), span.Right);
    const int height = bottom - top;
    if (height < 8 || right - left < 2) return false;
    const l_uint32* data = pixGetData(unmasked);
    const int wpl = pixGetWpl(unmasked);
    const int faint = ink + (255 - ink) / 3;   // a faint stroke's grey, a third of the way to white
    int rows = 0, quarter = std::max(1, height / 4);
    bool high = false, low = false;
    long upper = 0, lower = 0;   // the sums of the ink's columns in each half
    int upperCount = 0, lowerCount = 0;
    for (int y = top; y < bottom; ++y) {
        bool any = false;
        for (int x = left; x < right; ++x) {
            if (static_cast<int>(GET_DATA_BYTE(data + y * wpl, x)) >= faint) continue;
            any = true;
            if (y - top < height / 2) {
                upper += x;
                ++upperCount;
            } else {
                lower += x;
                ++lowerCount;
            }
        }
        if (!any) continue;
        ++rows;
        high = high || y - top < quarter;
        low = low || bottom - y <= quarter;
    }
    if (4 * rows < 3 * height || !high || !low || upperCount == 0 || lowerCount == 0) return false;
    // The lean, twelve times over: the upper half's mean column less the lower's.
    const double lean = static_cast<double>(upper) / upperCount - static_cast<double>(lower) / lowerCount;
    return 12 * lean >= height;
}

// The box of the line's words first..first+count-1, as one word: the first
// word's, stretched over the others.
TLaidWord WordsBox(const std::vector<TLaidWord>& line, size_t first, size_t count) {
    TLaidWord w = line[first];
    const TLaidWord& last = line[first + count - 1];
    for (size_t k = first + 1; k < first + count; ++k) {
        w.Top = std::min(w.Top, line[k].Top);
        w.Bottom = std::max(w.Bottom, line[k].Bottom);
    }
    w.Right = last.Right;
    w.Width = last.X + last.Width - w.X;
    return w;
}

// The numbers of the line whose separators the scan lost written as their
// shape where the words' box read again (ReadBoxAgain), at twice the scale
// or as scanned, gives exactly that shape; those words then make one
// (RestoreLostSeparators in OcrVocabulary.h). Other lines are left as they
// are. The box is read cut to the rows of its print (PrintRows), and as
// the engine gave it where that differs: on a speckled 300-dpi page the
// engine's box of a CNPJ split in two took in specks and read as nothing,
// cut it read as the CNPJ; on a 200-dpi page only the engine's box read a
// CNPJ's misread stops right.
void RestoreLineSeparators(TSecondReader& second, PIX* page, PIX* unmasked, std::vector<TLaidWord>& line,
                           double xHeight) {
    std::vector<TOcrWord> words;
    std::vector<std::u16string> texts, rivals;
    for (const TLaidWord& w : line) {
        words.push_back(w.Symbols);
        words.back().Left = w.Left;
        words.back().Right = w.Right;
        texts.push_back(w.Text);
        rivals.push_back(w.Rivals);
    }
    auto readAgain = [&](size_t first, size_t count) {
        std::vector<std::u16string> again;
        tesseract::TessBaseAPI* reader = unmasked ? second.Get() : nullptr;
        if (!reader) return again;
        const TLaidWord box = WordsBox(line, first, count);
        const TLaidWord print = CutToPrintRows(page, box);
        for (const int scale : {2, 1}) again.push_back(ReadBoxAgain(*reader, unmasked, print, scale));
        if (print.Top != box.Top || print.Bottom != box.Bottom)
            for (const int scale : {2, 1}) again.push_back(ReadBoxAgain(*reader, unmasked, box, scale));
        return again;
    };
    std::vector<TLaidWord> out;
    auto stopAlone = [&](size_t word, size_t at, size_t marks) {
        return word < line.size() && StopInkAlone(page, line[word], at, marks);
    };
    int ink = -1;   // the evened page's print threshold, measured at the first blank weighed
    auto inBlank = [&](size_t word, bool (*shows)(PIX*, PIX*, int, const TLaidWord&, const TLaidWord&)) {
        if (word + 1 >= line.size() || !unmasked || unmasked == page) return false;
        if (ink < 0) ink = PrintThreshold(unmasked);
        return shows(page, unmasked, ink, line[word], line[word + 1]);
    };
    auto stopInBlank = [&](size_t word) { return inBlank(word, StopInkInBlank); };
    auto slashInBlank = [&](size_t word) { return inBlank(word, SlashInkInBlank); };
    for (const TRestoredWord& r :
         RestoreLostSeparators(words, texts, rivals, xHeight, readAgain, stopAlone, stopInBlank, slashInBlank)) {
        out.push_back(WordsBox(line, r.First, r.Count));
        if (r.Count == 1 && r.Text == line[r.First].Text) continue;
        out.back().Text = r.Text;
        out.back().Rivals = r.Rivals;
        out.back().Symbols = TOcrWord();
    }
    line = std::move(out);
}

// The line's words that may be labels misread beyond the engine's choices
// written as the label where the word's box read again (ReadBoxAgain) at
// twice the scale gives exactly it (ReadMisreadLabels in OcrVocabulary.h):
// as one word, the engine's box, and where it takes in specks above or
// below the print, the box cut to the rows of its print (PrintRows on the
// cleaned page); and the engine's box as one line. Read with the specks,
// the box of a heavy or speckled title gave no word at all ("DCTE" read
// again as "peter"); cut, it gave the name. The "h" of a light scan's
// "Chancela" was read "ri" by the engine and again as one word, and "h" as
// one line. Then a label word of a phrase misread in small print is
// written as the label's where the phrase's other words stand beside it read
// as printed (ReadLabelWordsOfPhrases): "Inserção Municipal:", the "ri" of
// 7-point print read "r", reads "Inscrição Municipal:". A word two letters
// off a label, one of them a letter the engine offered the label's letter
// for ("CNES:", the E offering P), and a month glued to its year that the
// vocabulary left as read for standing a letter from two months ("MAL/2024",
// the L offering I), are read so where a further reading of the box gives
// the label, or the month and the year. Other words are left as they are.
void ReadLineLabelsAgain(TSecondReader& second, PIX* cleaned, PIX* unmasked, std::vector<TLaidWord>& line) {
    std::vector<std::u16string> texts;
    for (const TLaidWord& w : line) texts.push_back(w.Text);
    auto readAgain = [&](size_t i) {
        std::vector<std::u16string> again;
        tesseract::TessBaseAPI* reader = unmasked ? second.Words() : nullptr;
        if (!reader) return again;
        again.push_back(ReadBoxAgain(*reader, unmasked, line[i], 2, tesseract::PSM_SINGLE_WORD));
        const TLaidWord print = CutToPrintRows(cleaned, line[i]);
        if (print.Top != line[i].Top || print.Bottom != line[i].Bottom)
            again.push_back(ReadBoxAgain(*reader, unmasked, print, 2, tesseract::PSM_SINGLE_WORD));
        again.push_back(ReadBoxAgain(*reader, unmasked, line[i], 2, tesseract::PSM_SINGLE_LINE));
        return again;
    };
    // A label read with a stop before the number that follows it, its
    // colon's upper dot printed faintly, has its colon where the readings
    // of its box see it, or where the evened page shows the upper dot over
    // the stop (UpperDotOverStop): the second reader of a heavily blurred
    // "CNPJ." read "CNPJ:" as a line but "CNPE" as a word.
    // A semicolon whose columns show three marks stacked is the colon's two
    // dots over a speck (ColonOverSpeck): a speck under a 200-dpi colon read
    // "Declaração;" as a word, and "Declaração:" only as a line.
    int ink = -1;   // the evened page's print threshold
    // Whether the evened page shows, in the columns of word i's last symbol,
    // read as mark, what shows looks for there.
    auto lastMarkShows = [&](size_t i, std::u16string_view mark, bool (*shows)(PIX*, int, int, int, int, int)) {
        const std::vector<TOcrSymbol>& symbols = line[i].Symbols.Symbols;
        if (!unmasked || unmasked == cleaned || symbols.empty() || symbols.back().Best != mark) return false;
        if (ink < 0) ink = PrintThreshold(unmasked);
        return shows(unmasked, ink, symbols.back().Left - 1, symbols.back().Right + 1, line[i].Top,
                     line[i].Bottom + 2);
    };
    for (size_t i = 0; i + 1 < line.size(); ++i)
        if (IsLabelWithStop(texts[i]) && !line[i + 1].NewLine && HoldsDigitPlace(line[i + 1].Text)) {
            texts[i] = LabelColonReadAgain(texts[i], readAgain(i));
            if (texts[i].back() == u'.' && lastMarkShows(i, u".", UpperDotOverStop)) texts[i].back() = u':';
            if (texts[i].back() == u';' && lastMarkShows(i, u";", ColonOverSpeck)) texts[i].back() = u':';
        }
    std::vector<TOcrWord> symbols;
    for (const TLaidWord& w : line) symbols.push_back(SymbolChars(w.Symbols) == w.Text ? w.Symbols : TOcrWord());
    const std::vector<std::u16string> read =
        ReadMonthsOfferedAgain(ReadLabelWordsOfPhrases(ReadMisreadLabels(texts, readAgain, symbols)), symbols, readAgain);
    for (size_t i = 0; i < line.size(); ++i) {
        if (read[i] == line[i].Text) continue;
        line[i].Text = read[i];
        line[i].Rivals.clear();
        line[i].Symbols = TOcrWord();
    }
}

// The line's label phrases read with a mark between their words written
// without it (WithoutMarksInLabelPhrases in OcrVocabulary.h): the phrase's
// words, and the marks alone between them, make one word over their box.
void DropMarksInLabelPhrases(std::vector<TLaidWord>& line) {
    std::vector<std::u16string> texts;
    for (const TLaidWord& w : line) texts.push_back(w.Text);
    std::vector<TLaidWord> out;
    for (const TRestoredWord& r : WithoutMarksInLabelPhrases(texts)) {
        out.push_back(WordsBox(line, r.First, r.Count));
        if (r.Count == 1 && r.Text == line[r.First].Text) continue;
        TLaidWord& w = out.back();
        w.Text = r.Text;
        w.Rivals.clear();
        w.Symbols = TOcrWord();
    }
    line = std::move(out);
}

// The page's sure characters of hexadecimal codes (TPageDigitGlyphs), from
// its words as the engine read them: each digit or letter a to f it read
// with a confidence of kSureDigit or more and offered no other character
// for at kHexDoubt or more.
constexpr float kHexDoubt = 30;

void AddSureHexCharacters(TPageDigitGlyphs& glyphs, const std::vector<TLaidLine>& lines) {
    auto hex = [](char16_t c) { return IsDigit(c) || (c >= u'a' && c <= u'f'); };
    for (const TLaidLine& line : lines)
        for (const TLaidWord& w : line.Words)
            for (const TOcrSymbol& s : w.Symbols.Symbols) {
                if (s.Best.size() != 1 || !hex(s.Best[0]) || s.Confidence < kSureDigit) continue;
                auto rival = [&](const TOcrChoice& c) { return c.Text != s.Best && c.Score >= kHexDoubt; };
                const bool doubted = std::any_of(s.Alternatives.begin(), s.Alternatives.end(), rival);
                if (!doubted) glyphs.AddExemplar(s.Best[0], BoxOf(w, s));
            }
}

// The page's vote at a glyph between two characters of a hexadecimal code
// (TPageDigitGlyphs::CodeVote).
using THexCharacterVote = std::function<char16_t(const TGlyphBox&, char16_t, char16_t)>;

// The places of words first..first+count-1 of the line, one after another,
// as a hexadecimal code (OcrHexCodes.h), the character at skipped left
// out, each with the characters the engine offered for its glyph at
// kHexDoubt or more. A word whose symbols do not map onto its text gives
// its characters with nothing offered. The engine offers a dozen readings
// for a glyph at low scores: a light scan's printed 6 offered "b" at a low
// score was read "b" by every further reading, so a score that low offers
// nothing (kHexDoubt). boxes gets each place's glyph box (an empty one
// where it has no symbol of its own).
std::vector<THexPlace> HexPlaces(const std::vector<TLaidWord>& line, const THexCodeSpan& span,
                                 std::vector<TGlyphBox>& boxes) {
    std::vector<THexPlace> places;
    boxes.clear();
    size_t at = 0;
    for (size_t i = span.First; i < span.First + span.Count; ++i) {
        const TLaidWord& w = line[i];
        const bool rivals = w.Rivals.size() == w.Text.size();
        const std::vector<const TOcrSymbol*> symbols = SymbolsOfText(w);
        for (size_t k = 0; k < w.Text.size(); ++k, ++at) {
            const TOcrSymbol* symbol = symbols.empty() ? nullptr : symbols[k];
            if (at == span.Skipped) continue;
            THexPlace p;
            p.Read = w.Text[k];
            p.Doubted = rivals && w.Rivals[k] != 0;
            if (symbol) {
                p.Offered = symbol->Best;
                for (const TOcrChoice& c : symbol->Alternatives)
                    if (c.Text.size() == 1 && c.Score >= kHexDoubt) p.Offered += c.Text;
            }
            places.push_back(p);
            boxes.push_back(symbol ? BoxOf(w, *symbol) : TGlyphBox());
        }
    }
    return places;
}

// A line that holds a hexadecimal code only once one of its glyphs the
// engine read as two letters of the code (GlyphReadTwice) is read once:
// the two readings made one place, unread, the engine's offers of both
// kept for it, to be settled as the code's other places are. True where
// so the line (and texts, the words' texts) holds a code; else both as
// they were.
bool ReadOnceGlyphReadTwice(std::vector<TLaidWord>& line, std::vector<std::u16string>& texts) {
    for (size_t i = 0; i < line.size(); ++i) {
        TLaidWord& w = line[i];
        const std::vector<const TOcrSymbol*> symbols = SymbolsOfText(w);
        if (symbols.empty()) continue;
        std::vector<THexGlyph> glyphs(w.Text.size());
        for (size_t k = 0; k < w.Text.size(); ++k) {
            if (!symbols[k]) continue;
            THexGlyph& g = glyphs[k];
            g.Read = w.Text[k];
            g.Left = symbols[k]->Left;
            g.Right = symbols[k]->Right;
            for (const TOcrChoice& c : symbols[k]->Alternatives)
                if (c.Text.size() == 1 && c.Score >= kHexDoubt) g.Offered += c.Text;
        }
        const size_t k = GlyphReadTwice(glyphs);
        if (k == std::u16string::npos || !symbols[k - 1] || !symbols[k]) continue;
        std::vector<std::u16string> once = texts;
        once[i].erase(k, 1);
        once[i][k - 1] = kUnreadDigit;
        if (FindHexCode(once).Count == 0) continue;
        std::vector<TOcrSymbol>& all = w.Symbols.Symbols;
        const size_t first = static_cast<size_t>(symbols[k - 1] - all.data());
        TOcrSymbol& kept = all[first];
        const TOcrSymbol& second = all[first + 1];
        kept.Alternatives.push_back({second.Best, second.Confidence});
        kept.Alternatives.insert(kept.Alternatives.end(), second.Alternatives.begin(), second.Alternatives.end());
        kept.Left = std::min(kept.Left, second.Left);
        kept.Right = std::max(kept.Right, second.Right);
        all.erase(all.begin() + static_cast<std::ptrdiff_t>(first + 1));
        if (w.Rivals.size() == w.Text.size()) {
            w.Rivals.erase(k, 1);
            w.Rivals[k - 1] = 0;
        }
        w.Text = once[i];
        texts = std::move(once);
        return true;
    }
    return false;
}

// The line's hexadecimal code (FindHexCode), its pieces made one word,
// written as settled against readings of its box by the engine kept to
// the code's characters (SettleHexCode): as one line at the page's scale
// and at twice it, as one word at twice it, from the evened page, and as
// one line from the cleaned page; where they split over a letter, the
// page's vote at its glyph (vote) is weighed. The box is cut to the rows
// of its print. A line with no code is left as it is.
void SettleLineHexCode(TSecondReader& second, PIX* cleaned, PIX* unmasked, const THexCharacterVote& vote,
                       std::vector<TLaidWord>& line) {
    std::vector<std::u16string> texts;
    for (const TLaidWord& w : line) texts.push_back(w.Text);
    THexCodeSpan span = FindHexCode(texts);
    if (span.Count == 0 && !ReadOnceGlyphReadTwice(line, texts)) return;
    if (span.Count == 0) span = FindHexCode(texts);
    std::vector<TGlyphBox> boxes;
    const std::vector<THexPlace> places = HexPlaces(line, span, boxes);
    TLaidWord code = WordsBox(line, span.First, span.Count);
    std::vector<std::u16string> again;
    if (tesseract::TessBaseAPI* hex = unmasked ? second.Hex() : nullptr) {
        const TLaidWord print = CutToPrintRows(cleaned, code);
        for (const int scale : {1, 2}) again.push_back(ReadBoxAgain(*hex, unmasked, print, scale));
        again.push_back(ReadBoxAgain(*hex, unmasked, print, 2, tesseract::PSM_SINGLE_WORD));
        again.push_back(ReadBoxAgain(*hex, cleaned, print, 1));
    }
    code.Text = SettleHexCode(places, again, [&](size_t k, char16_t letter, char16_t other) -> char16_t {
        return boxes[k].Right > boxes[k].Left ? vote(boxes[k], letter, other) : 0;
    });
    code.Rivals.clear();
    code.Symbols = TOcrWord();
    line.erase(line.begin() + static_cast<std::ptrdiff_t>(span.First),
               line.begin() + static_cast<std::ptrdiff_t>(span.First + span.Count));
    line.insert(line.begin() + static_cast<std::ptrdiff_t>(span.First), std::move(code));
}

// The line with the dashes between its words that the engine left out
// (DroppedDash in OcrStrayMarks.h) written as words "-" of their own: on
// speckled 200-dpi scans of heavy print the engine drops a hyphen standing
// between blanks ("Entrega - ECD" read "Entrega ECD"), and the kinds' markers
// hold it.
void RestoreDroppedDashes(PIX* page, std::vector<TLaidWord>& line, double pt) {
    // The height of the print over the baseline of each word: its print rows
    // (PrintRows) from their top, specks over and under it left out.
    std::vector<double> height(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        const TLaidWord& w = line[i];
        height[i] = w.BaselinePx - PrintRows(page, {w.Left, w.Top, w.Right, w.Bottom}).Top;
    }
    // From the line's end, so that a dash put in leaves the gaps before it
    // where they were.
    for (size_t i = line.size(); i-- > 1;) {
        if (line[i].NewLine) continue;
        const TLaidWord& before = line[i - 1];
        const double baseline = (before.BaselinePx + line[i].BaselinePx) / 2;
        TMarkBox dash;
        if (!DroppedDash(page, before.Right + 1, line[i].Left - 1, baseline, std::max(height[i - 1], height[i]), dash))
            continue;
        TLaidWord w = before;
        w.Text.assign(1, u'-');
        w.Rivals.assign(1, 0);
        w.Symbols = TOcrWord();
        w.Left = dash.Left;
        w.Top = dash.Top;
        w.Right = dash.Right;
        w.Bottom = dash.Bottom;
        w.X = w.Left * pt;
        w.Width = (w.Right - w.Left) * pt;
        line.insert(line.begin() + static_cast<std::ptrdiff_t>(i), std::move(w));
    }
}

// The line's numbers with a digit the engine left out beside them
// (DroppedDigit in OcrStrayMarks.h) written with an unread digit there, the
// number's box widened over it: a narrow 1 at the start of a CNPJ dropped
// left "1.222.333/0001-81", and a number one digit short may fit a shorter
// number's pattern (a receipt), wrong where it should be missing. The
// unread digit has no rival and no further reading takes it out: the
// engine dropped the glyph once, and readings of the same pixels may drop
// it again. A CNPJ's or CPF's is written as a digit where readings of the
// widened box and the check digits agree on it
// (SettleDroppedTaxpayerDigit); another number's as a 1 where every reading
// gives it and the glyph is the page's 1 (SettleDroppedOne). The pitch and the edge digits' centres
// are the engine's boxes of the number's own digits: a number whose symbols
// do not map onto its text, or with fewer than three digits side by side,
// is left as it is.
void MarkDroppedDigits(PIX* page, std::vector<TLaidWord>& line, double pt) {
    for (size_t i = 0; i < line.size(); ++i) {
        TLaidWord& w = line[i];
        if (!IsNumberWord(w.Text) || w.Rivals.size() != w.Text.size()) continue;
        const std::vector<const TOcrSymbol*> symbols = SymbolsOfText(w);
        // The pitch: the median distance between the centres of neighbouring
        // digits, of two at least.
        std::vector<int> pitches;   // twice the distance
        auto centre2 = [&](size_t k) { return symbols[k]->Left + symbols[k]->Right; };
        for (size_t k = 0; k + 1 < symbols.size(); ++k)
            if (symbols[k] && symbols[k + 1] && IsDigit(w.Text[k]) && IsDigit(w.Text[k + 1]))
                pitches.push_back(centre2(k + 1) - centre2(k));
        if (pitches.size() < 2) continue;
        const double pitch = MedianOf(pitches) / 2.0;
        std::vector<int> widths;
        for (size_t k = 0; k < symbols.size(); ++k)
            if (symbols[k] && IsDigit(w.Text[k])) widths.push_back(symbols[k]->Right - symbols[k]->Left);
        const int width = widths.size() >= 3 ? MedianOf(widths) : 0;
        const TGlyphBox rows = PrintRows(page, {w.Left, w.Top, w.Right, w.Bottom});
        const TMarkBox digits = {w.Left, rows.Top, w.Right, rows.Bottom};
        const int reach = static_cast<int>(std::ceil(2 * pitch));
        const size_t last = w.Text.size() - 1;
        TMarkBox glyph, dropped;
        bool before = false, after = false;
        // The engine's box of a digit at an edge must hold its glyph: one
        // narrower than a fifth of the pitch is no glyph's (a helvetica 1
        // read with no doubt, its box one column wide at the left edge of
        // the 2 after it, the 1's own glyph standing a pitch off), and the
        // glyph read beside it would be taken for a digit dropped.
        auto glyphAt = [&](size_t k) { return symbols[k] && (symbols[k]->Right - symbols[k]->Left) * 5 >= pitch; };
        // A wide box of an edge digit is measured for a glyph left out only
        // where it stops short of its neighbour's: the engine's boxes of
        // neighbouring glyphs may overlap, a serif 0's reaching over the
        // whole 6 after it.
        auto wideAt = [&](size_t k, size_t next) {
            const bool apart = !symbols[next] || (k < next ? symbols[k]->Right <= symbols[next]->Left
                                                           : symbols[next]->Right <= symbols[k]->Left);
            return apart ? width : 0;
        };
        if (IsDigit(w.Text.front()) && glyphAt(0)) {
            const int from = std::max(i > 0 ? line[i - 1].Right : 0, w.Left - reach);
            const TDigitGap gap = GapBeforeDigit(from, symbols[0]->Left, symbols[0]->Right, wideAt(0, 1));
            before = DroppedDigit(page, gap.Left, gap.Right, digits, gap.Edge, pitch, glyph);
            if (before) {
                w.Left = std::min(w.Left, glyph.Left);
                dropped = glyph;
            }
        }
        if (IsDigit(w.Text.back()) && glyphAt(last)) {
            const int to = std::min(i + 1 < line.size() ? line[i + 1].Left : INT_MAX, w.Right + reach);
            const TDigitGap gap = GapAfterDigit(symbols[last]->Left, symbols[last]->Right, to, wideAt(last, last - 1));
            after = DroppedDigit(page, gap.Left, gap.Right, digits, gap.Edge, pitch, glyph);
            if (after) {
                w.Right = std::max(w.Right, glyph.Right);
                dropped = glyph;
            }
        }
        if (!before && !after) continue;
        if (before) {
            w.Text.insert(w.Text.begin(), kUnreadDigit);
            w.Rivals.insert(w.Rivals.begin(), char16_t(0));
        }
        if (after) {
            w.Text += kUnreadDigit;
            w.Rivals += char16_t(0);
        }
        w.Symbols = TOcrWord();
        w.DroppedDigit = true;
        if (before != after) w.Dropped = {dropped.Left, dropped.Top, dropped.Right, dropped.Bottom};
        w.X = w.Left * pt;
        w.Width = (w.Right - w.Left) * pt;
    }
}

// Words first..end-1 of the line as one box (the first word's, its rows
// spanning theirs, its right edge the last's), and that box read again as
// one line from edge on (again), in six ways: from the evened page cut to
// the rows of its print, as scanned and at twice the scale; from the
// cleaned page as scanned and at three times the scale; by the Portuguese
// model at twice the scale; and, where the box takes in more rows than the
// print, the box at twice the scale.
TLaidWord ReadWordsAgainWhole(tesseract::TessBaseAPI& reader, TSecondReader& second, PIX* cleaned, PIX* unmasked,
                              const std::vector<TLaidWord>& line, size_t first, size_t end, int edge,
                              std::vector<std::u16string>& again) {
    TLaidWord box = line[first];
    for (size_t k = first + 1; k < end; ++k) {
        box.Top = std::min(box.Top, line[k].Top);
        box.Bottom = std::max(box.Bottom, line[k].Bottom);
    }
    box.Right = line[end - 1].Right;
    const TLaidWord print = CutToPrintRows(cleaned, box);
    again.clear();
    for (const int scale : {1, 2})
        again.push_back(ReadBoxAgain(reader, unmasked, print, scale, tesseract::PSM_SINGLE_LINE, edge));
    for (const int scale : {1, 3})
        again.push_back(ReadBoxAgain(reader, cleaned, print, scale, tesseract::PSM_SINGLE_LINE, edge));
    if (tesseract::TessBaseAPI* portuguese = second.Words())
        again.push_back(ReadBoxAgain(*portuguese, unmasked, print, 2, tesseract::PSM_SINGLE_LINE, edge));
    if (print.Top != box.Top || print.Bottom != box.Bottom)
        again.push_back(ReadBoxAgain(reader, unmasked, box, 2, tesseract::PSM_SINGLE_LINE, edge));
    return box;
}

// A taxpayer's number damaged beyond the repair of its own words ("11222
// 33Y0001-8]", "1. 22.333/0001-81": stops and digits lost, marks read for
// digits, the number split where no separator was lost), read again whole.
// Where a line holds a taxpayer's label (IsTaxpayerLabel) and no word after
// it on the line is a CNPJ or CPF that passes its check
// (HoldsTaxpayerNumber), the words after the label that may be the
// number's pieces (those with a digit, unread or not, and fragments of two
// characters or less, up to the first longer word with no digit, within
// the room of 22 of the label's characters) are read again
// as one box, in other ways: from the evened page as one line, cut to the
// rows of its print, as scanned and at twice the scale; from the cleaned
// page as scanned and at three times the scale; by the Portuguese model at
// twice the scale; and, where the engine's box takes in more rows than the
// print, that box at twice the scale. The box starts after the label, so
// that none of its letters is read as a digit. The words are written as
// the one number those readings agree on (AgreedTaxpayerNumber), else left
// as they were read. The engine's own reading is no witness: it is the
// reading that failed. A line whose number was read is never read again,
// nor one whose one number is a CNPJ's root printed alone and read whole
// ("12.345.678", "12.345.678/0001").
void ReadTaxpayersAfterLabels(TSecondReader& second, PIX* cleaned, PIX* unmasked, std::vector<TLaidWord>& line,
                              double pt) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (!IsTaxpayerLabel(line[i].Text)) continue;
        const auto after = line.begin() + static_cast<std::ptrdiff_t>(i + 1);
        if (std::any_of(after, line.end(), [](const TLaidWord& w) { return HoldsTaxpayerNumber(w.Text); })) continue;
        tesseract::TessBaseAPI* reader = unmasked ? second.Get() : nullptr;
        if (!reader) return;
        const TLaidWord& label = line[i];
        const double room = label.Right + 22.0 * (label.Right - label.Left) / std::max<size_t>(1, label.Text.size());
        size_t end = i + 1;
        std::vector<std::u16string> digitWords;
        for (; end < line.size(); ++end) {
            const std::u16string& text = line[end].Text;
            const bool digit = HoldsDigitPlace(text);
            if (line[end].Right > room || (!digit && text.size() > 2)) break;
            if (digit) digitWords.push_back(text);
        }
        // A CNPJ's root printed alone, read whole, is no damage.
        auto root = [](const std::u16string& text) {
            return text.find(kUnreadDigit) == std::u16string::npos &&
                   (FitsForm(u"dd.ddd.ddd", text) || FitsForm(u"dd.ddd.ddd/dddd", text));
        };
        if (digitWords.empty() || (digitWords.size() == 1 && root(digitWords[0]))) continue;
        std::vector<std::u16string> again;
        TLaidWord box = ReadWordsAgainWhole(*reader, second, cleaned, unmasked, line, i + 1, end, label.Right + 1, again);
        const std::u16string number = AgreedTaxpayerNumber(again);
        if (number.empty()) continue;
        box.Text = number;
        box.Rivals.assign(number.size(), 0);
        box.Symbols = TOcrWord();
        box.DroppedDigit = false;
        box.X = box.Left * pt;
        box.Width = (box.Right - box.Left) * pt;
        line.erase(after, line.begin() + static_cast<std::ptrdiff_t>(end));
        line.insert(line.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(box));
    }
}

// A delivery stamp whose date or time lost its shape ("às J4: 05:09",
// "10:1 112", "15/03?202?4": a separator lost, read as a digit or a mark,
// a digit read as a letter), read again whole after its label. Where a
// line holds a stamp's label (IsStampLabel) and the words after it that may
// be the stamp's pieces (from the first with a digit, unread or not, the
// name of the place it was given at (IsStampPlaceName) and two fragments of
// two characters or less, or hours read as letters, allowed before it, up
// to the first longer word with no digit that is not a time's field or
// hours read as letters before digits ("la:" "05:09", "aa;" "05:09"), or
// the first time read whole, and a piece of the stamp after its last
// digits (IsStampTailPiece), within the room of 28 of the label's
// characters after the label or the place's name) hold a broken stamp
// (IsBrokenStamp) or a time not read whole (HoldsDoubtedTime: "?0:11:12",
// doubts the settling of its own box left unread, or hours and minutes
// with the seconds after them read as a fragment, "08:09: o)", "10:1?
// [.??"), those words are read again as one box (ReadWordsAgainWhole), as
// the taxpayer's number after its label is, and written as the
// date and time those readings agree on (AgreedStampWords: an unread
// place given the engine's rival there, or the digit it read where the
// word's own readings backed it, TLaidWord::Backed, or the digit its
// glyph has the page's print of, PrintedDigits), laid over the box in
// turn; else left as read. The engine's reading is no
// witness: it is the reading that failed. Nor are the readings where the
// engine read a letter: a written word over an engine's word of its length,
// one whose digits and separators it keeps, has each digit written over a
// letter unread where its glyph is unlike the page's sure glyphs of that
// digit, or is a 1 of the page's print (UnreadUnlikeDigitsForLetters): a
// 1 crossed by a speck, read as a letter, is read 4 by the readings of the
// whole stamp as well.
void ReadStampsAfterLabels(TSecondReader& second, PIX* cleaned, PIX* unmasked, const TPageDigitGlyphs& glyphs,
                           std::vector<TLaidWord>& line, double pt) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (!IsStampLabel(line[i].Text)) continue;
        const TLaidWord& label = line[i];
        size_t first = i + 1;
        // The place's name the stamp was given at ("Curitiba,") stands
        // between the label and the stamp.
        const bool place = first < line.size() && !line[first].NewLine && IsStampPlaceName(line[first].Text);
        first += place;
        while (first < line.size() && !line[first].NewLine && !HoldsDigitPlace(line[first].Text) &&
               (line[first].Text.size() <= 2 || IsHoursReadAsLetters(line[first].Text)) && first < i + 3 + place)
            ++first;
        if (first >= line.size() || line[first].NewLine || !HoldsDigitPlace(line[first].Text)) continue;
        // The stamp's room starts where the label, or the place's name, ends.
        const TLaidWord& before = line[place ? i + 1 : i];
        const double room = before.Right + 28.0 * (label.Right - label.Left) / std::max<size_t>(1, label.Text.size());
        // The stamp ends with its time read whole; a fragment after its
        // last digits, where they end with a separator, may be its seconds
        // read as letters ("05: og").
        size_t end = first;
        for (size_t k = first; k < line.size() && !line[k].NewLine && line[k].Right <= room; ++k) {
            const std::u16string& text = line[k].Text;
            if (!HoldsDigitPlace(text)) {
                // A time's field read as letters ("la:") where digits follow.
                const bool field = (IsTimeFieldReadAsLetters(text) || IsHoursReadAsLetters(text)) &&
                                   k + 1 < line.size() && !line[k + 1].NewLine && HoldsDigitPlace(line[k + 1].Text);
                if (text.size() > 2 && !field) break;
                continue;
            }
            end = k + 1;
            if (IsStampWordWithinMarks(text) && text.find(u':') != std::u16string::npos) break;
        }
        // A piece of the stamp after its last digits (IsStampTailPiece).
        if (end > first && end < line.size() && !line[end].NewLine && line[end].Right <= room &&
            IsStampTailPiece(line[end - 1].Text, line[end].Text))
            ++end;
        std::vector<std::u16string> words;
        for (size_t k = first; k < end; ++k) words.push_back(line[k].Text);
        if (end == first || !(IsBrokenStamp(words) || HoldsDoubtedTime(words))) continue;
        tesseract::TessBaseAPI* reader = unmasked ? second.Get() : nullptr;
        if (!reader) return;
        std::vector<std::u16string> again;
        const TLaidWord box =
            ReadWordsAgainWhole(*reader, second, cleaned, unmasked, line, first, end, line[first - 1].Right + 1, again);
        std::vector<std::u16string> rivals, backed, printed;
        for (size_t k = first; k < end; ++k) {
            rivals.push_back(line[k].Rivals);
            backed.push_back(line[k].Backed.size() == line[k].Text.size() ? line[k].Backed : std::u16string());
            printed.push_back(PrintedDigits(glyphs, line[k]));
        }
        std::vector<std::u16string> stamp = AgreedStampWords(words, again, rivals, backed, printed);
        if (stamp.empty()) continue;
        for (std::u16string& s : stamp)
            for (size_t k = first; k < end; ++k) {
                const std::u16string& read = line[k].Text;
                bool over = read.size() == s.size();
                for (size_t c = 0; c < read.size() && over; ++c)
                    over = IsDigit(read[c]) ? read[c] == s[c] : IsDigit(s[c]) || read[c] == s[c];
                if (!over) continue;
                // A place given the digit its glyph has the page's print of
                // is weighed no further: the engine read a digit there.
                std::u16string given = read;
                const std::u16string& print = printed[k - first];
                for (size_t c = 0; c < given.size() && print.size() == given.size(); ++c)
                    if (given[c] == kUnreadDigit && print[c] && print[c] == s[c]) given[c] = s[c];
                s = UnreadUnlikeDigitsForLetters(glyphs, given, GlyphBoxes(line[k]), s);
                break;
            }
        // The written words share the box by their characters, a blank's
        // room between them.
        size_t characters = stamp.size() - 1;
        for (const std::u16string& s : stamp) characters += s.size();
        const double pitch = static_cast<double>(box.Right - box.Left) / static_cast<double>(characters);
        std::vector<TLaidWord> written;
        size_t at = 0;
        for (const std::u16string& s : stamp) {
            TLaidWord w = box;
            w.Text = s;
            w.Rivals.assign(s.size(), 0);
            w.Symbols = TOcrWord();
            w.DroppedDigit = false;
            w.Backed.clear();
            w.Left = box.Left + static_cast<int>(std::lround(static_cast<double>(at) * pitch));
            w.Right = box.Left + static_cast<int>(std::lround(static_cast<double>(at + s.size()) * pitch));
            w.X = w.Left * pt;
            w.Width = (w.Right - w.Left) * pt;
            written.push_back(std::move(w));
            at += s.size() + 1;
        }
        line.erase(line.begin() + static_cast<std::ptrdiff_t>(first), line.begin() + static_cast<std::ptrdiff_t>(end));
        line.insert(line.begin() + static_cast<std::ptrdiff_t>(first), written.begin(), written.end());
        i = first + written.size() - 1;
    }
}

// Every word with a doubted digit, and every long number (HasLongDigitRun),
// read again (ReadBoxAgain) twice, as scanned and at twice the scale (the
// engine sees the strokes of a heavy or blurred print apart there), its box
// cut to the rows of its print (PrintRows): on a speckled page the engine's
// box of a word often takes in specks far above or below it, up to three
// times the print's height, and read with them the box gave nothing at
// most doubted places left unread (on a tuning set of the scan benchmark,
// 54 of 72, nearly all 200-dpi scans). Cut to the print, the same readings
// read 60 of the 72 right and left 3 of 182 right places unread, no new
// wrong digit. Tried there beside it and dropped, as a third reading of the
// engine's box or a fourth of the cut one: the box at 1.5 and three times
// the scale, binarised by Sauvola's local threshold or by a lighter or
// heavier fixed one, thickened or thinned by a pixel, or cut from the
// cleaned page. On the engine's box the best settled 3 more of the 72
// places; beside the cut box none settled any more.
// Its doubted digits are kept only where those readings and the page's own
// glyphs (GlyphVotes) confirm them, and a long number given a digit unread
// where a reading counts another number of digits (OcrDoubtedDigits.h). Where the
// two readings leave a doubted digit unread, a third reading, of the box at
// twice the scale as one word, may confirm it by a majority: on the scan
// benchmark that settles about one in ten of those places, each rightly. Of
// the further readings tried there (the digits-only English and Portuguese
// models, as scanned, at two and three times the scale, as one line or one
// word, on the cleaned page and thresholded), that one settled the most;
// more readings settled fewer, as each can dispute, and taking the
// readings' digit where all of them gave the engine's rival made wrong
// digits. The glyph votes settle few places there: most doubted digits
// have a rival with no sure glyph of its own on the page. Letting a glyph
// vote outweigh a disputing reading gave a right digit that let a stray
// mark after the number into a registration; letting a vote for the rival
// dispute unread right digits (leading zeros) and lost records. Only where
// the engine barely doubted the digit (BarelyDoubted), a reading gives it and
// the readings that dispute it give the engine's rival alone does the vote
// outweigh them: on heavy blurred print a speck glued to a 1 made the
// readings of the grainy page give the 4 the engine saw faintly there,
// and unread the first digit of registrations, dates and receipts.
// The one vote for the rival that disputes is a 1's for a 4 the engine
// doubted against it: on a small 200-dpi print every reading gave a CNPJ's
// speckled 1s as the engine's 4s, and the glyphs voted 1.
// A number whose digit's glyph is unlike the page's sure glyphs of the digit
// read has that digit unread (TPageDigitGlyphs::Unlike), with no further
// reading where the engine doubted none of it: the engine read such digits
// with no doubt, or with a doubt its readings confirmed ("10:11:12" read
// "10:14:12" on a heavy mono print, a receipt's 7 read 1 on a 200-dpi scan).
// So has a number whose digit is clearly more like the page's sure glyphs
// of another digit (a stamp's "09" read "89" on a heavy mono print), unless
// the engine doubted it against that digit alone (that rival is then kept
// where the readings give it, below); and so has one whose digit broken up
// by light print is so in its number's rows (a CNPJ's 3 read 2 on a 7-point
// mono print): see GlyphVotes.
// A number's digit the engine doubted between it and another digit, whose
// glyph has the page's print of that rival and not of the digit read
// (TPageDigitGlyphs::RivalsPrint: a heavy grey 0 cut to one stroke as the
// page's sure 0s are, read 6 on a page of two sure 6s, too few to tell it
// unlike them), or that is clearly more like the page's sure glyphs of that
// rival alone (a heavy mono 0 with a speck on its shoulder, read 6 doubted
// against 0 and given 6 by every further reading, 0.93 like the page's
// seven sure 0s and 0.69 like its three 6s), is unread where the settling
// below leaves it as read, whatever the readings give
// (UnreadDigitsOfRivalsPrint). Settled to
// another digit by the readings made in other ways, it is left so: a
// receipt's 4 read 1, 4 its rival, was written 4 there, and a glyph vote
// unreading it would have kept it unread.
// A delivery stamp's date or time (IsStampWord, marks glued to its edges
// left out: a speck read as a quote after the seconds) that this leaves
// with one or two digits unread is read three times more, in other ways:
// from the cleaned page (the print alone on white) as one line, as cut and
// at three times the scale, and by the Portuguese model as one word. The readings
// from the evened page often gave nothing for a stamp the cleaned page reads
// whole ("11:12:13" read again "" and "."). An unread digit is settled only
// where every reading that gives the stamp's other digits agrees on it, two
// of those readings made in the other ways, the engine offered it and its
// glyph votes for no other digit (SettleStampDigits). So is a number of the
// vocabulary's other shapes (HasNumberShape: receipts, CNPJs, registrations,
// dates, months), where the engine read the digit or was torn between it and
// the digit read (it scored the digit kBarelyDoubted or more, TornDigits),
// and the number so written keeps its shape and check (SettleShapedDigits):
// a heavy mono 2 read 7, its rival 2 scored near the 7, every reading giving
// 2; a heavy 5 read 9, its rival 3 scored 72 and the 5 59, every reading
// giving 5. A date, time or month's one unread digit is the engine's where
// its glyph votes for it and every reading gives it or the engine's rival
// alone, a rival that makes no date, time or month ("14:30" read again
// "44:30" everywhere, the glyph voting 1); or, where the engine barely
// doubted it, most readings give it and the others that rival ("10:11:12"
// read in other ways "10:14:12" once and "10:11:12" twice on a heavy mono
// print, the glyph voting 1). With no glyph vote (too few sure 4s to weigh
// it), every reading in other ways must give the digit read: "10:11:12"
// read again "40:11:12" twice from the evened page, "10:11.12" three times
// from the cleaned one.
// A 1 the engine read that this leaves as the word's one unread place is
// given back where its glyph is like the page's sure 1s and clearly unlike
// its sure glyphs of every other digit a further reading gives there, and a
// reading gives the 1 (SettleOneToldApart): a speck glued to the stem of a
// heavy, blurred or 200-dpi 1 made readings of the grainy page give the bar
// of a 4 ("10:11:42" for "10:11:12", a serif 1 0.87 like the page's sure
// 1s and 0.18 like its 4s), while the engine read the 1. Two sure glyphs of
// a digit tell the 1 from it at a wide margin (a 200-dpi 1 0.95 like the
// page's eight sure 1s, 0.39 like its two sure 4s).
// A long number of digits alone (a 24-digit receipt) has no check digit and
// no shape to vouch for a digit, so a place the engine doubted between two
// digits, every reading giving its rival, stays unread above. It takes the
// rival where two readings of each page image give the number whole with
// it, none another digit there, and the page's print neither votes for
// another digit nor tells the glyph from the rival as the engine's digit
// (SettleLongRunRivals): a serif 4 read 1 at 200 dpi, its rival 4, read
// again whole by five readings.
// A date's or month's year whose second digit alone is left unread after a
// first digit 2 is 20.. where the engine read the 0 and no reading gives
// another digit there (YearsSecondDigitOfItsFirst): a heavy 0 of "2024"
// unlike the page's sure 0s, every reading giving it, lost a stamp.
// A month whose tens digit all this leaves unread, its units leaving one
// tens digit alone that makes a month, is the engine's where it read that
// digit (MonthTensOfItsUnits): a mono 0 of "05/2024" on a coarse JPEG,
// doubted against 9, was clipped at the word's edge by two readings and
// read 9 by the third; "95" is no month.
// The further readings are bounded per page: past kMaxWordsReadAgain words
// (a page of the scan benchmark reads at most eight again) a page's words
// are read again no more, their doubted digits and long numbers written
// unread, so no page, however its print breaks up, costs more.
constexpr int kMaxWordsReadAgain = 40;

void SettleDoubts(TSecondReader& second, PIX* cleaned, PIX* unmasked, std::vector<std::vector<TLaidWord>>& lines) {
    TPageDigitGlyphs glyphs(cleaned);
    AddSureDigits(glyphs, lines);
    int wordsReadAgain = 0;
    for (std::vector<TLaidWord>& line : lines) {
        for (TLaidWord& w : line) {
            // A code whose o the vocabulary could not weigh (its symbols do
            // not map onto its text) gives that place unread.
            if (IsHexCodeReadWithO(w.Text))
                std::replace_if(w.Text.begin(), w.Text.end(), [](char16_t c) { return c == u'o' || c == u'O'; },
                                kUnreadDigit);
            // A number with a digit unread for a glyph the engine dropped
            // (MarkDroppedDigits), read again over that glyph: a CNPJ or
            // CPF settled by the readings and its check, another number by
            // the readings and the glyph's likeness to the page's 1s, or to
            // its sure glyphs of the one digit every reading gives there; its
            // doubted digits are settled as any word's after it.
            if (w.DroppedDigit && second.Get() && unmasked && ++wordsReadAgain <= kMaxWordsReadAgain) {
                const TLaidWord print = CutToPrintRows(cleaned, w);
                std::vector<std::u16string> again;
                for (const int scale : {1, 2})
                    again.push_back(ReadBoxAgain(*second.Get(), unmasked, print, scale, tesseract::PSM_SINGLE_LINE));
                w.Text = SettleDroppedTaxpayerDigit(w.Text, again);
                if (w.Dropped.Right > w.Dropped.Left) {
                    w.Text = SettleDroppedOne(w.Text, again, glyphs.ToldFrom(w.Dropped, u'1'));
                    w.Text = SettleDroppedDigit(w.Text, again,
                                                [&](char16_t d) { return glyphs.ToldFrom(w.Dropped, d, true); });
                }
            }
            const bool doubted = HasDoubtedDigit(w.Rivals);
            const std::u16string votes = GlyphVotes(glyphs, cleaned, w);
            if (!doubted && !HasLongDigitRun(w.Text)) {
                w.Text = YearsSecondDigitOfItsFirst(SettleDoubtedDigits(w.Text, w.Rivals, {}, votes), w.Text);
                continue;
            }
            const std::u16string read = w.Text, ofRival = DigitsOfRivalsPrint(glyphs, w);
            if (++wordsReadAgain > kMaxWordsReadAgain) {
                w.Text = UnreadDigitsOfRivalsPrint(read, ofRival, SettleDoubtedDigits(w.Text, w.Rivals, {}, votes));
                if (HasLongDigitRun(w.Text))
                    std::replace_if(w.Text.begin(), w.Text.end(), IsDigit, kUnreadDigit);
                continue;
            }
            tesseract::TessBaseAPI* reader = second.Get();
            const TLaidWord print = CutToPrintRows(cleaned, w);
            auto readAgain = [&](int scale, tesseract::PageSegMode mode) {
                return reader && unmasked ? ReadBoxAgain(*reader, unmasked, print, scale, mode) : std::u16string();
            };
            std::vector<std::u16string> again;
            for (const int scale : {1, 2}) again.push_back(readAgain(scale, tesseract::PSM_SINGLE_LINE));
            const std::u16string barely = BarelyDoubted(w);
            std::u16string text = SettleDoubtedDigits(w.Text, w.Rivals, again, votes, barely);
            if (doubted && std::count(text.begin(), text.end(), kUnreadDigit) >
                               std::count(w.Text.begin(), w.Text.end(), kUnreadDigit)) {
                again.push_back(readAgain(2, tesseract::PSM_SINGLE_WORD));
                text = SettleDoubtedDigits(w.Text, w.Rivals, again, votes, barely);
            }
            // A word of no digit beside it, less than a glyph's room away
            // and within the margin of the box read again.
            auto neighbour = [&](size_t at, bool after) {
                if (at >= line.size() || &line[at] == &w) return false;
                const TLaidWord& n = line[at];
                if (after ? n.NewLine : w.NewLine) return false;
                if (std::any_of(n.Text.begin(), n.Text.end(), [](char16_t c) { return IsDigit(c) || c == kUnreadDigit; }))
                    return false;
                const int gap = after ? n.Left - w.Right : w.Left - n.Right;
                const int pad = std::max(4, (print.Bottom - print.Top) / 2);
                const int room = w.Text.empty() ? 0 : (w.Right - w.Left) / static_cast<int>(w.Text.size());
                return gap >= 0 && gap < pad && gap < room;
            };
            const size_t self = static_cast<size_t>(&w - line.data());
            w.Text = UnreadMiscountedDigits(text, again, self > 0 && neighbour(self - 1, false),
                                            neighbour(self + 1, true));
            // Read in other ways: from the cleaned page, as one line as cut
            // and at three times the scale, and by the Portuguese model as
            // one word.
            std::vector<std::u16string> otherWays;
            auto readOtherWays = [&] {
                if (!otherWays.empty()) return;
                for (const int scale : {1, 3})
                    otherWays.push_back(ReadBoxAgain(*reader, cleaned, print, scale, tesseract::PSM_SINGLE_LINE));
                if (tesseract::TessBaseAPI* words = second.Words())
                    otherWays.push_back(ReadBoxAgain(*words, cleaned, print, 1, tesseract::PSM_SINGLE_WORD));
            };
            if (reader && doubted && HasUnweighedDoubt(w.Text, w.Rivals, votes)) {
                readOtherWays();
                w.Text = UnreadDigitsDisputedOtherWays(w.Text, w.Rivals, votes, otherWays);
            }
            if (reader && (IsStampWordWithinMarks(w.Text) || HasNumberShape(w.Text)) &&
                w.Text.find(kUnreadDigit) != std::u16string::npos) {
                readOtherWays();
                // print still holds the word as the engine read it.
                w.Text = IsStampWordWithinMarks(w.Text)
                             ? SettleStampDigits(w.Text, print.Text, w.Rivals, again, otherWays, votes, barely)
                             : SettleShapedDigits(w.Text, print.Text, w.Rivals, TornDigits(print), again, otherWays,
                                                  votes);
            }
            if (doubted && std::count(w.Text.begin(), w.Text.end(), kUnreadDigit) == 1) {
                const std::vector<std::u16string> torn = TornDigits(print);
                std::u16string overRival;
                const std::u16string proven = ProvenDigits(glyphs, cleaned, print, torn, &overRival);
                w.Text = SettleProvenDigit(w.Text, read, w.Rivals, torn, again, otherWays, votes, proven, overRival);
            }
            // The glyph boxes of print, cut once for the steps below that
            // weigh a glyph against the page's sure ones.
            std::vector<TGlyphBox> boxesOfPrint;
            auto glyphBoxes = [&]() -> const std::vector<TGlyphBox>& {
                if (boxesOfPrint.empty()) boxesOfPrint = GlyphBoxes(print);
                return boxesOfPrint;
            };
            if (std::count(w.Text.begin(), w.Text.end(), kUnreadDigit) == 1) {
                const size_t at = w.Text.find(kUnreadDigit);
                const std::vector<TGlyphBox>& boxes = glyphBoxes();
                if (at < boxes.size() && read[at] == u'1' && boxes[at].Right > boxes[at].Left)
                    w.Text = SettleOneToldApart(w.Text, read, again, otherWays, votes,
                                                glyphs.ToldFrom(boxes[at], u'1', true));
            }
            if (reader && w.Text.find(kUnreadDigit) != std::u16string::npos && HasLongDigitRun(read)) {
                readOtherWays();
                const std::vector<TGlyphBox>& boxes = glyphBoxes();
                std::vector<std::u16string> toldFrom(w.Text.size());
                for (size_t k = 0; k < w.Text.size() && boxes.size() == read.size(); ++k)
                    if (w.Text[k] == kUnreadDigit && k < read.size() && IsDigit(read[k]) && boxes[k].Right > boxes[k].Left)
                        toldFrom[k] = glyphs.ToldFrom(boxes[k], read[k], true);
                w.Text = SettleLongRunRivals(w.Text, read, w.Rivals, again, otherWays, votes, toldFrom);
            }
            w.Text = MonthTensOfItsUnits(UnreadDigitsOfRivalsPrint(read, ofRival, w.Text), read);
            std::vector<std::u16string> readings = again;
            readings.insert(readings.end(), otherWays.begin(), otherWays.end());
            w.Text = YearsSecondDigitOfItsFirst(w.Text, read, readings);
            if (IsStampWordWithinMarks(w.Text) && w.Text.find(kUnreadDigit) != std::u16string::npos)
                w.Backed = DigitsReadBacked(w.Text, read, readings, votes);
        }
    }
}

// The character pitch of a line set in a monospaced face, points; 0 when
// the line does not look monospaced. Every word of three or more characters
// of such a line spans about as many pitches as it has characters (its ink
// short of the first and last glyph's bearings), so their widths per
// character agree within a fifth; a proportional face's do not, but for a
// line of a few like words. The smallest of them is taken: the bearings
// only make a word shorter.
double MonospacedPitch(const std::vector<TLaidWord>& line) {
    double low = 0, high = 0;
    int words = 0;
    for (const TLaidWord& w : line) {
        if (w.Text.size() < 3) continue;
        const double perChar = w.Width / static_cast<double>(w.Text.size());
        low = words == 0 ? perChar : std::min(low, perChar);
        high = words == 0 ? perChar : std::max(high, perChar);
        ++words;
    }
    return words >= 3 && high <= 1.2 * low ? low : 0;
}

// True when a word gap points after the end of the run before it on its
// line (of point size runSize, in a line of the monospaced pitch, or 0)
// stands one blank from it as a PDF's line of text would set them: less
// than the point size apart, or, in a monospaced line, less than 1.8
// pitches apart. A monospaced blank is a whole pitch, and with the
// bearings beside it (a colon's or a dash's take most of their cell) it
// reaches one and a half pitches: more than the point size the engine
// gives a line of capitals (9 for a 12 point face), which parted "EFD ICMS
// IPI" into three runs laid out several blanks apart. Two blanks are two
// whole pitches and more.
bool OneBlankApart(double gap, double runSize, double pitch) {
    return gap < runSize || (pitch > 0 && gap < 1.8 * pitch);
}

// The recognised words of the page (widthPx by heightPx pixels at dpi) laid
// out as a text layer: the words of one recognised line that stand one blank
// apart (OneBlankApart) make one run, joined by single blanks, as a PDF's
// line of text would (the engine already told the words apart: the layout
// must not glue two of them for a narrow gap); the run stands on the line's
// baseline, as high as the line's descenders to its ascenders, with the
// characters of every word spread evenly over the word's box. Each line is
// first read with the documents' vocabulary, and its doubted digits are
// settled against a second reading of the page image.
std::string LaidOutWords(tesseract::TessBaseAPI& api, TSecondReader& second, PIX* page, PIX* unmasked, int widthPx,
                         int heightPx, int dpi) {
    const double pt = 72.0 / dpi;
    const double pageHeight = heightPx * pt;
    std::vector<std::vector<TLaidWord>> lines;
    TEvenedPrint evened;
    if (unmasked && unmasked != page) evened = {unmasked, PrintThreshold(unmasked)};
    const std::vector<TLaidLine> recognised = RecognisedLines(api, page, evened, pt);
    // The page's sure characters of hexadecimal codes, gathered at the
    // first code whose readings split.
    std::optional<TPageDigitGlyphs> hexGlyphs;
    const THexCharacterVote hexVote = [&](const TGlyphBox& box, char16_t a, char16_t b) -> char16_t {
        if (!hexGlyphs) {
            hexGlyphs.emplace(page);
            AddSureHexCharacters(*hexGlyphs, recognised);
        }
        return hexGlyphs->CodeVote(box, a, b);
    };
    const std::vector<int> hyphens = PageHyphens(recognised);
    for (const TLaidLine& line : recognised) {
        lines.push_back(WordsWithVocabulary(line, hyphens));
        LeaveOutSpeckWords(lines.back(), line.XHeight);
        LeaveOutDigitsReadTwice(lines.back());
        PartLabelsFromNumbers(lines.back(), pt);
        RestoreLineSeparators(second, page, unmasked, lines.back(), line.XHeight);
        ReadLineLabelsAgain(second, page, unmasked, lines.back());
        DropMarksInLabelPhrases(lines.back());
        SettleLineHexCode(second, page, unmasked, hexVote, lines.back());
        RestoreDroppedDashes(page, lines.back(), pt);
        MarkDroppedDigits(page, lines.back(), pt);
    }
    SettleDoubts(second, page, unmasked, lines);
    TPageDigitGlyphs glyphs(page);
    AddSureDigits(glyphs, lines);
    for (std::vector<TLaidWord>& line : lines) {
        ReadTaxpayersAfterLabels(second, page, unmasked, line, pt);
        ReadStampsAfterLabels(second, page, unmasked, glyphs, line, pt);
    }
    // A CNPJ or CPF that passes its check, read with a stop misread or a
    // mark like a 1 glued after it, is written in its shape; a receipt
    // number still read with a wrong separator has it unread; a speck read
    // as a digit at a word's edge, a glyph read as one digit that holds
    // several, a date, month or time with a field that does not exist, a
    // CNPJ or CPF that fails its check, and a number read with a letter
    // among its digits, the digits that may be misread.
    TPageDigitWidths widths;
    AddSureDigitWidths(widths, lines);
    std::vector<int> sureHeights;
    ForEachSureDigit(lines, [&](const TLaidWord& w, size_t, const TOcrSymbol&) { sureHeights.push_back(w.Bottom - w.Top); });
    const int digitsHeight = SureDigitsHeight(std::move(sureHeights));
    for (std::vector<TLaidWord>& line : lines)
        for (TLaidWord& w : line) {
            UnreadSpeckDigits(w);
            UnreadCollapsedDigits(widths, w);
            if (LoneDigitUnderDigitsHeight(w.Text, {w.Left, w.Top, w.Right, w.Bottom}, digitsHeight) ||
                LoneDigitWithoutGlyph(page, w.Text, {w.Left, w.Top, w.Right, w.Bottom}, digitsHeight))
                w.Text = kUnreadDigit;
            w.Text = UnreadDigitsBesideLetterInNumber(UnreadFailingTaxpayerDigits(
                UnreadImpossibleDateFields(UnreadMisreadReceiptSeparators(TaxpayerInItsShape(w.Text)))));
        }
    TPDFTextFunnel funnel(widthPx * pt, pageHeight);
    TPdfTextFunnelRun run;
    bool pending = false;
    for (const std::vector<TLaidWord>& line : lines) {
        const double pitch = MonospacedPitch(line);
        for (const TLaidWord& w : line) {
            if (pending && !w.NewLine && OneBlankApart(w.X - (run.X + run.Width), run.FontSize, pitch)) {
                run.CharX.push_back(run.X + run.Width);
                run.Text += u' ';
            } else {
                if (pending) funnel.AddRun(run);
                run.Text.clear();
                run.CharX.clear();
                run.X = w.X;
                run.Y = pageHeight - w.LowPx * pt;
                run.Height = w.HeightPx * pt;
                run.FontSize = w.Size;
                pending = true;
            }
            for (size_t k = 0; k < w.Text.size(); ++k) run.CharX.push_back(w.X + w.Width * k / w.Text.size());
            run.Text += w.Text;
            run.Width = w.X + w.Width - run.X;
        }
    }
    if (pending) funnel.AddRun(run);
    return Utf8Of(funnel.Layout());
}

// The page set on the engine read as text: plain, or laid out.
std::string PageText(tesseract::TessBaseAPI& api, TSecondReader& second, PIX* page, PIX* unmasked, bool layout,
                     int widthPx, int heightPx, int dpi) {
    if (layout) return LaidOutWords(api, second, page, unmasked, widthPx, heightPx, dpi);
    std::string out;
    if (char* text = api.GetUTF8Text()) {
        out = text;
        delete[] text;
    }
    return out;
}

// Reads the page (8-bit grey, at dpi), adds its text to utf8 and clears the
// engine for the next page. unmasked is the page as it was before its paper
// was turned white, of the same size, for the second readings. findTables
// is the engine's search for tables (its default, on) among the marks of
// the page: on a page of broken print (TPageReading) it cost about a
// minute and a half of CPU, and the reading without it, 2 s, was as good.
void ReadPage(tesseract::TessBaseAPI& api, TSecondReader& second, const TOcrSettings& settings, int dpi, PIX* page,
              PIX* unmasked, bool findTables, std::string& utf8) {
    pixSetResolution(page, dpi, dpi);
    api.SetVariable("textord_tabfind_find_tables", findTables ? "1" : "0");
    api.SetImage(page);
    api.SetSourceResolution(dpi);
    utf8 += PageText(api, second, page, unmasked, settings.LayoutWords, pixGetWidth(page), pixGetHeight(page), dpi);
    api.Clear();
}

}  // namespace

TOcrReader::TOcrReader(const TOcrSettings& settings) : d_(new Impl), settings_(settings) {
    // Keep the engine's and the image library's diagnostics out of the
    // caller's console.
    d_->api.SetVariable("debug_file", "/dev/null");
    setMsgSeverity(L_SEVERITY_NONE);
    ready_ = InitEngine(d_->api, settings_.Language);
    if (!ready_) return;
    d_->api.SetPageSegMode(static_cast<tesseract::PageSegMode>(settings_.PageSegMode));
    if (settings_.PreserveSpaces) d_->api.SetVariable("preserve_interword_spaces", "1");
}

TOcrReader::~TOcrReader() {
    d_->api.End();
    delete d_;
}

bool TOcrReader::ReadPages(const std::string& pdf, int first, int last, int rotate, std::string& utf8) {
    utf8.clear();
    refused_ = 0;
    TWkPdfDocument doc;
    if (!ready_ || !doc.LoadFromFile(pdf)) return false;
    if (first < 1) first = 1;
    if (last > doc.PageCount()) last = doc.PageCount();
    for (int page = first; page <= last; ++page) {
        TPdfGrayImage img;
        if (!doc.SelectPage(page)) continue;
        const TPdfPageSize size = doc.PageSize();
        if (!(size.Width <= TPDFTextFunnel::kMaxPageSide && size.Height <= TPDFTextFunnel::kMaxPageSide)) {
            ++refused_;
            continue;
        }
        if (!doc.RenderPage(settings_.Dpi, rotate, img)) continue;
        if (settings_.CleanScan) {
            TPix grey(PixOfGrayImage(img));
            PIX* evened = nullptr;
            TPageReading reading;
            TPix clean(grey.p ? CleanScannedPage(grey.p, &evened, &reading) : nullptr);
            TPix even(evened);
            if (clean.p) {
                // An enlarged page is read at the resolution it was enlarged
                // to, so its words keep their places in points.
                const int dpi = static_cast<int>(std::lround(settings_.Dpi * reading.Scale));
                ReadPage(d_->api, d_->second, settings_, dpi, clean.p, even.p ? even.p : clean.p, !reading.BrokenPrint,
                         utf8);
                continue;
            }
        }
        if (settings_.Binarize) {
            // Otsu's threshold over the grey histogram.
            long hist[256] = {};
            for (uint8_t px : img.Pixels) ++hist[px];
            double total = static_cast<double>(img.Pixels.size()), sum = 0;
            for (int i = 0; i < 256; ++i) sum += static_cast<double>(i) * hist[i];
            double sumB = 0, wB = 0, best = -1;
            int threshold = 128;
            for (int t = 0; t < 256; ++t) {
                wB += hist[t];
                if (wB == 0) continue;
                double wF = total - wB;
                if (wF == 0) break;
                sumB += static_cast<double>(t) * hist[t];
                double mB = sumB / wB, mF = (sum - sumB) / wF;
                double between = wB * wF * (mB - mF) * (mB - mF);
                if (between > best) {
                    best = between;
                    threshold = t;
                }
            }
            for (uint8_t& px : img.Pixels) px = px > threshold ? 255 : 0;
        }
        TPix raw(PixOfGrayImage(img));
        if (raw.p) ReadPage(d_->api, d_->second, settings_, settings_.Dpi, raw.p, raw.p, true, utf8);
    }
    return true;
}

int ReadPagesToFile(const TOcrSettings& settings, const std::string& pdf, int first, int last, int rotate,
                    const std::string& txt) {
    try {
        TOcrReader reader(settings);
        if (!reader.Ready()) return 3;
        std::string text;
        if (!reader.ReadPages(pdf, first, last, rotate, text)) return 2;
        if (!WriteFileAtomically(txt, text)) return 4;
        return reader.PagesRefused() > 0 ? kOcrExitPageTooLarge : 0;
    } catch (const std::bad_alloc&) {
        return kOcrExitOutOfMemory;
    }
}

namespace {

bool WriteAll(int fd, const std::string& data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& data) {
    // A path that names no plain file ("/dev/null", "/dev/stdout", a pipe)
    // is written into: a rename would put a plain file in the device's
    // place, for every program on the machine.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = WriteAll(fd, data);
        return close(fd) == 0 && ok;
    }
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data);
    if (close(fd) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

void LimitOcrThreads(char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT")) return;
    if (setenv("OMP_THREAD_LIMIT", "1", 1) != 0) return;
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = '\0';
    execv(self, argv);
    // Not restarted: carry on with the engine's own thread count.
}

bool OcrLayoutFromEnvironment(bool def) {
    const char* v = std::getenv("WK_OCR_LAYOUT");
    if (v && std::strcmp(v, "1") == 0) return true;
    if (v && std::strcmp(v, "0") == 0) return false;
    return def;
}

bool ParseIntArg(const char* s, int& value) {
    if (!s || !*s) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}
