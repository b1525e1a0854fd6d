#pragma once
// What the two OCR programs share: page rendering, the OCR engine and the
// output file, written under a temporary name and renamed into place.
#include <string>

struct TOcrSettings {
    std::string Language = "por";
    int Dpi = 300;
    int PageSegMode = 4;            // tesseract's PSM_SINGLE_COLUMN: lines across the page, as on forms
    bool PreserveSpaces = false;    // keep runs of blanks between words
    bool Binarize = false;          // threshold the page before reading it (Otsu, whole page)
    // Clean the page as a scan before reading it: the paper evened to white,
    // the sheet's turn found and undone, and all but the print (specks too
    // small to be print left out) turned white, the print keeping its grey.
    // Replaces Binarize. A clean page rendered from a text layer reads the
    // same.
    bool CleanScan = true;
    // Lay the recognised words out as a PDF's text layer is laid out
    // (character-grid lines that keep the page's columns) instead of the
    // engine's plain text. On the scan benchmark (bench/ocrscan) it makes
    // two thirds of the text layer's lines come out identically (none did)
    // at the same character error rate and the same records.
    // WK_OCR_LAYOUT=0 gives the plain text (see OcrLayoutFromEnvironment).
    bool LayoutWords = true;
};

typedef struct Pix PIX;

// The height of the capitals of a page's print (1 bit a pixel), in pixels;
// 0 when the page has too few marks of letter size to tell.
int CapHeight(PIX* binary);

// Whether the marks of letter size of a page, capHeight pixels high
// (CapHeight), are print that the scan broke into fragments: under 17
// pixels, smaller than any print of the documents rendered at 300 dpi
// (heavy or blurred 7-point print scanned at 200 dpi). False when the
// height is unknown (0).
bool BrokenPrint(int capHeight);

// How much a page whose capitals are capHeight pixels high (CapHeight) is
// enlarged before it is read: 1 for print of the usual size (capitals of 22
// pixels and more), for broken print (BrokenPrint) and when the height is
// unknown (0); else enough to bring the capitals near 30 pixels, in steps
// of a quarter (1.5 or 1.75).
double ReadingScale(int capHeight);

// True when page's ink (8 bits, pixels darker than ink) in columns
// left..right-1, between print rows top and bottom (the digits' beside
// them), shows a stop: ink at the baseline, within the lowest third of
// those rows (least pixels of it or more), and none higher up over the same
// columns (a colon's upper dot, a slash), a twelfth of the rows above that
// third or more. The ink of a speck on the baseline beside a stop on
// blurred print can reach a row or two over the third (a courier stop of
// rows 796 to 805 among digits of rows 772 to 806, a speck beside it of
// rows 794 to 798); a colon's upper dot stands a dot's height and more
// over it. Ink over the stop clear of it (no ink in the rows between) of a
// quarter of the stop's ink at most is a speck, no colon's dot: a colon's
// two dots are alike, and a blurred courier stop had a speck of a ninth of
// its ink at the digits' mid-height over it.
//
//   a stop alone                                      -> true
//   a speck beside it, a row over the lowest third    -> true
//   the same speck three rows over it                 -> false
//   a small speck over it, clear of it                -> true
//   a colon, a slash                                  -> false
bool StopInkIn(PIX* page, int left, int right, int top, int bottom, int ink, int least);

// What the cleaning of a scanned page decided for its reading.
struct TPageReading {
    double Scale = 1;           // the page's enlargement (ReadingScale)
    // The page's print is broken (BrokenPrint), as rendered or once
    // enlarged: it is read as rendered and without the engine's search for
    // tables, which among thousands of fragments takes minutes of CPU and
    // finds none.
    bool BrokenPrint = false;
};

// A rendered page (8-bit grey) made ready for the reading of a scan: the
// paper evened, the sheet's turn undone, small print enlarged (ReadingScale),
// specks and all but the print turned white. evened, when given, receives
// the evened page at the same scale; reading, when given, what was decided
// for the page's reading. nullptr when it cannot be made; the caller
// destroys what it gets.
PIX* CleanScannedPage(PIX* grey, PIX** evened, TPageReading* reading);

// WK_OCR_LAYOUT=1 turns the word layout on, 0 off; otherwise def.
bool OcrLayoutFromEnvironment(bool def);

class TOcrReader {
public:
    explicit TOcrReader(const TOcrSettings& settings);
    ~TOcrReader();
    TOcrReader(const TOcrReader&) = delete;
    TOcrReader& operator=(const TOcrReader&) = delete;

    bool Ready() const { return ready_; }
    // UTF-8 text of pages first..last of the PDF, rendered turned clockwise
    // by rotate degrees; false when the document cannot be opened. A page
    // with a side longer than the page text accepts (TPDFTextFunnel::
    // kMaxPageSide points) is not rendered: it gives no text and counts in
    // PagesRefused.
    bool ReadPages(const std::string& pdf, int first, int last, int rotate, std::string& utf8);
    int PagesRefused() const { return refused_; }

private:
    struct Impl;
    Impl* d_;
    TOcrSettings settings_;
    bool ready_ = false;
    int refused_ = 0;
};

// What either program does once its arguments are read: pages first..last
// of pdf, turned clockwise by rotate degrees, read with settings and written
// to txt. Gives the program's exit code: 0 done, 2 the PDF cannot be read,
// 3 the OCR engine cannot start, 4 the text file cannot be written,
// kOcrExitPageTooLarge when a page was refused for its size (the text of
// the others is written), kOcrExitOutOfMemory when the reading ran out of
// memory (nothing is written).
int ReadPagesToFile(const TOcrSettings& settings, const std::string& pdf, int first, int last, int rotate,
                    const std::string& txt);

// Writes data next to path under a private temporary name, then renames it
// to path, so a reader never sees a half-written file. A path that names no
// plain file (a device, a pipe) is written into, never replaced.
bool WriteFileAtomically(const std::string& path, const std::string& data);

// Makes sure the OCR engine's thread pool holds one thread: when the
// environment does not limit it yet, sets OMP_THREAD_LIMIT=1 and starts the
// program again with the same arguments (the limit is read at load time).
void LimitOcrThreads(char** argv);

// Reads a whole decimal argument; false for anything else.
bool ParseIntArg(const char* s, int& value);
