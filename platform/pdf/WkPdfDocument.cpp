#include "pdf/WkPdfDocument.h"

#include <Error.h>
#include <GfxFont.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <goo/GooString.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <Stream.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace {

void QuietPoppler(const std::string&, void*) {}
void QuietCore(ErrorCategory, Goffset, const char*) {}

// poppler's global parameters (character maps, encodings) are built once for
// the whole process and kept: documents opened later, also through
// poppler-cpp, share them instead of building them again. poppler prints its
// own parse errors on stderr unless told otherwise; a damaged document from
// a client must not flood the agent's output.
// poppler also keeps colour profiles shared by every graphics state, made
// unguarded by the first state a process builds: two threads drawing the
// first pages of a process at once would both make them, and one would free
// the profile the other is storing or using (a double free that aborts the
// agent). A state built here, once, makes them before any page is drawn;
// later states only read them.
void SetUpPoppler() {
    static std::once_flag once;
    std::call_once(once, [] {
        static GlobalParamsIniter globals(QuietCore);
        setErrorCallback(QuietCore);
        poppler::set_debug_error_function(QuietPoppler, nullptr);
        const PDFRectangle box(0, 0, 1, 1);
        const GfxState first(72, 72, &box, 0, false);
    });
}

// m1 then m2, both in PDF's row-vector form.
void Concat(const double* m1, const double* m2, double* out) {
    out[0] = m1[0] * m2[0] + m1[1] * m2[2];
    out[1] = m1[0] * m2[1] + m1[1] * m2[3];
    out[2] = m1[2] * m2[0] + m1[3] * m2[2];
    out[3] = m1[2] * m2[1] + m1[3] * m2[3];
    out[4] = m1[4] * m2[0] + m1[5] * m2[2] + m2[4];
    out[5] = m1[4] * m2[1] + m1[5] * m2[3] + m2[5];
}

void AppendUtf16(std::u16string& text, std::vector<double>& charX, const Unicode* u, int uLen, double x) {
    for (int i = 0; i < uLen; ++i) {
        Unicode c = u[i];
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c >= 0x10000) {
            c -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
            charX.push_back(x);
            charX.push_back(x);
        } else {
            text.push_back(static_cast<char16_t>(c));
            charX.push_back(x);
        }
    }
}

// The vertical extent of a font's glyphs in text space per unit of font
// size (low below the baseline, high above it). Type 3 glyphs are drawn in
// their own space through the font matrix, so their extent comes from the
// font's box; the others use the font's ascent and descent. The box only
// bounds the glyphs: a Type 3 font drawn at 10 points is 10-point text
// however generous or small the box its maker declared.
struct TFontMetrics {
    double Low = -0.35;
    double High = 0.95;
};

TFontMetrics MetricsOf(const GfxFont& font) {
    TFontMetrics m;
    m.Low = font.getDescent();
    m.High = font.getAscent();
    if (font.getType() == fontType3) {
        const double* fm = font.getFontMatrix();
        const double* box = font.getFontBBox();
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (double x : {box[0], box[2]})
            for (double y : {box[1], box[3]}) {
                const double ty = fm[1] * x + fm[3] * y + fm[5];
                lo = std::min(lo, ty);
                hi = std::max(hi, ty);
            }
        const double em = std::fabs(fm[3]) * 1000;
        if (std::isfinite(lo) && std::isfinite(hi) && hi > lo) {
            m.Low = lo;
            m.High = hi;
        } else if (std::isfinite(em) && em > 0) {
            m.Low *= em;
            m.High *= em;
        }
    }
    if (!std::isfinite(m.Low) || !std::isfinite(m.High) || m.High <= m.Low) {
        m.Low = -0.35;
        m.High = 0.95;
    }
    return m;
}

// poppler keeps a whole copy of the graphics state for every "q" not yet
// closed, and reads a page's content for as long as it lasts: a few
// kilobytes of compressed "q q q ..." ask for gigabytes, and a content stream
// that inflates to gigabytes of operators keeps a reading instance busy for
// hours. No real page nests its states thousands deep or takes minutes to
// read, so the interpreter is stopped there (it checks every few operators)
// and the page keeps what it drew until then.
class TBoundedDevice : public OutputDev {
public:
    explicit TBoundedDevice(std::chrono::milliseconds timeLimit)
        : deadline_(std::chrono::steady_clock::now() + timeLimit) {}

    void saveState(GfxState*) override { ++depth_; }
    void restoreState(GfxState*) override {
        if (depth_ > 0) --depth_;
    }

    static bool Stop(void* data) {
        auto* self = static_cast<TBoundedDevice*>(data);
        if (self->depth_ > TWkPdfDocument::kMaxStateDepth) self->stopped_ = true;
        if (std::chrono::steady_clock::now() > self->deadline_) self->stopped_ = true;
        return self->stopped_;
    }
    bool Stopped() const { return stopped_; }

private:
    std::chrono::steady_clock::time_point deadline_;
    int depth_ = 0;
    bool stopped_ = false;
};

// Only follows the graphics states, for the check before a rendering.
class TStateProbeDevice final : public TBoundedDevice {
public:
    using TBoundedDevice::TBoundedDevice;
    bool upsideDown() override { return false; }
    bool useDrawChar() override { return false; }
    bool interpretType3Chars() override { return false; }
    bool needNonText() override { return false; }
};

// Turns what poppler's interpreter draws into text runs: every string shown
// becomes one run, drawn or not (invisible text of scanned pages counts);
// nothing but text is looked at, and no glyph is rasterised, so no font file
// is ever needed.
class TTextRunDevice final : public TBoundedDevice {
public:
    TTextRunDevice(const TPdfTextRunSink& sink, std::chrono::milliseconds timeLimit)
        : TBoundedDevice(timeLimit), sink_(sink) {}

    bool upsideDown() override { return false; }
    bool useDrawChar() override { return true; }
    bool interpretType3Chars() override { return false; }
    bool needNonText() override { return false; }

    void beginString(GfxState*, const GooString*) override {
        open_ = true;
        started_ = false;
    }

    void endString(GfxState*) override {
        if (open_ && started_ && !run_.Text.empty()) {
            run_.Width = endX_ - run_.X;
            sink_(run_);
        }
        open_ = false;
        started_ = false;
    }

    void drawChar(GfxState* state, double x, double y, double dx, double dy, double, double, CharCode, int,
                  const Unicode* u, int uLen) override {
        if (!open_) return;
        if (!started_ && !Start(state)) return;
        // Back from user space to the run's text space.
        const double ux = x - tm_[4], uy = y - tm_[5];
        const double tx = (ux * tm_[3] - uy * tm_[2]) / det_;
        const double ty = (uy * tm_[0] - ux * tm_[1]) / det_;
        const double ex = x + dx - tm_[4], ey = y + dy - tm_[5];
        if (chars_++ == 0) {
            run_.X = tx;
            run_.Y = ty + metrics_.Low * fontSize_;
        }
        endX_ = (ex * tm_[3] - ey * tm_[2]) / det_;
        if (uLen > 0 && u) AppendUtf16(run_.Text, run_.CharX, u, uLen, tx);
    }

private:
    bool Start(GfxState* state) {
        const std::shared_ptr<GfxFont>& font = state->getFont();
        if (!font) return false;
        std::memcpy(tm_, state->getTextMat(), sizeof tm_);
        det_ = tm_[0] * tm_[3] - tm_[1] * tm_[2];
        if (!std::isfinite(det_) || std::fabs(det_) < 1e-12) return false;
        if (font != font_) {
            font_ = font;   // held, so that no other font can take its address
            metrics_ = MetricsOf(*font);
            fontName_ = font->getName() ? *font->getName() : std::string();
        }
        fontSize_ = state->getFontSize();
        run_.Text.clear();
        run_.CharX.clear();
        run_.X = run_.Y = run_.Width = 0;
        run_.Height = (metrics_.High - metrics_.Low) * fontSize_;
        Concat(tm_, state->getCTM(), run_.Matrix);
        run_.FontSize = state->getTransformedFontSize();
        run_.FontName = fontName_;
        GfxRGB rgb{0, 0, 0};
        state->getFillRGB(&rgb);
        run_.Color = (static_cast<uint32_t>(colToByte(rgb.r)) << 16) | (static_cast<uint32_t>(colToByte(rgb.g)) << 8) |
                     colToByte(rgb.b);
        run_.MayJoin = true;
        endX_ = 0;
        chars_ = 0;
        started_ = true;
        return true;
    }

    const TPdfTextRunSink& sink_;
    TPdfTextRun run_;
    bool open_ = false, started_ = false;
    double tm_[6] = {1, 0, 0, 1, 0, 0};
    double det_ = 1;
    double fontSize_ = 0;
    double endX_ = 0;
    int chars_ = 0;
    std::shared_ptr<GfxFont> font_;
    TFontMetrics metrics_;
    std::string fontName_;
};

// The fewest bytes a cross-reference entry can take as poppler reads it:
// "0 0 n" and its line end.
constexpr size_t kLeastXrefEntryBytes = 6;

bool IsPdfSpace(int c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0; }
bool IsPdfDigit(int c) { return c >= '0' && c <= '9'; }

// A count cut to fit: its digits' place in the file and the digits to
// write there.
struct TXrefCountCut {
    size_t At = 0;
    std::string Digits;
};

// The cuts the file's subsection counts need, reading the bytes through
// byte(i) (-1 past the end of size bytes). Only the "xref" keyword at a
// line's start is looked at ("startxref" is not one), and each of its
// subsections' headers in turn, their entries skipped line by line.
template<typename TByte>
std::vector<TXrefCountCut> XrefCountCuts(size_t size, const TByte& byte, const std::vector<size_t>& keywords) {
    std::vector<TXrefCountCut> cuts;
    for (const size_t keyword : keywords) {
        size_t p = keyword + 4;
        if (!IsPdfSpace(byte(p))) continue;
        for (;;) {
            while (p < size && IsPdfSpace(byte(p))) ++p;
            auto number = [&](size_t& at, size_t& digits) {
                at = p;
                uint64_t n = 0;
                while (p < size && IsPdfDigit(byte(p)) && p - at < 20) n = n * 10 + uint64_t(byte(p++) - '0');
                digits = p - at;
                return n;
            };
            size_t firstAt = 0, firstDigits = 0, countAt = 0, countDigits = 0;
            number(firstAt, firstDigits);
            if (firstDigits == 0 || byte(p) != ' ') break;
            while (byte(p) == ' ') ++p;
            uint64_t count = number(countAt, countDigits);
            if (countDigits == 0) break;
            while (p < size && byte(p) != '\r' && byte(p) != '\n') ++p;
            const uint64_t fits = (size - std::min(size, p)) / kLeastXrefEntryBytes;
            if (count > fits) {
                std::string digits = std::to_string(fits);
                digits.insert(0, countDigits - std::min(countDigits, digits.size()), '0');
                cuts.push_back({countAt, digits});
                count = fits;
            }
            for (uint64_t k = 0; k < count && p < size; ++k) {
                while (p < size && (byte(p) == '\r' || byte(p) == '\n')) ++p;
                while (p < size && byte(p) != '\r' && byte(p) != '\n') ++p;
            }
        }
    }
    return cuts;
}

// Where "xref" starts a line (or the file) in bytes [from, to).
template<typename TByte>
void FindXrefKeywords(size_t from, size_t to, const TByte& byte, std::vector<size_t>& out) {
    for (size_t i = from; i + 4 <= to; ++i)
        if (byte(i) == 'x' && byte(i + 1) == 'r' && byte(i + 2) == 'e' && byte(i + 3) == 'f' &&
            (i == 0 || byte(i - 1) == '\r' || byte(i - 1) == '\n'))
            out.push_back(i);
}

// The file's bytes with its counts cut, or empty when none needs cutting
// or the file cannot be read (poppler then reports that as it will). The
// file is read through a window, so that a large document is not held
// twice; only one that needs a cut is read whole.
std::string FileWithXrefCountsThatFit(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end <= 0) return {};
    const size_t size = static_cast<size_t>(end);
    constexpr size_t kWindow = 1 << 16;
    std::vector<char> window(kWindow);
    size_t windowAt = 0, windowLength = 0;
    bool failed = false;
    auto byte = [&](size_t i) -> int {
        if (i >= size || failed) return -1;
        if (i < windowAt || i >= windowAt + windowLength) {
            windowAt = i >= 8 ? i - 8 : 0;
            in.clear();
            in.seekg(static_cast<std::streamoff>(windowAt));
            in.read(window.data(), static_cast<std::streamsize>(std::min(kWindow, size - windowAt)));
            windowLength = static_cast<size_t>(std::max<std::streamsize>(0, in.gcount()));
            if (windowLength == 0 || i >= windowAt + windowLength) {
                failed = true;
                return -1;
            }
        }
        return static_cast<unsigned char>(window[i - windowAt]);
    };
    std::vector<size_t> keywords;
    FindXrefKeywords(0, size, byte, keywords);
    const std::vector<TXrefCountCut> cuts = XrefCountCuts(size, byte, keywords);
    if (cuts.empty() || failed) return {};
    in.clear();
    in.seekg(0);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != size) return {};
    for (const TXrefCountCut& c : cuts) bytes.replace(c.At, c.Digits.size(), c.Digits);
    return bytes;
}

}  // namespace

std::string WithXrefCountsThatFit(std::string_view pdf) {
    auto byte = [&](size_t i) -> int { return i < pdf.size() ? static_cast<unsigned char>(pdf[i]) : -1; };
    std::vector<size_t> keywords;
    FindXrefKeywords(0, pdf.size(), byte, keywords);
    const std::vector<TXrefCountCut> cuts = XrefCountCuts(pdf.size(), byte, keywords);
    if (cuts.empty()) return {};
    std::string bytes(pdf);
    for (const TXrefCountCut& c : cuts) bytes.replace(c.At, c.Digits.size(), c.Digits);
    return bytes;
}

struct TWkPdfDocument::Impl {
    std::string path;
    // The file's bytes, where its cross-reference counts had to be cut:
    // both documents below read them, so they are freed after them.
    std::string bytes;
    std::unique_ptr<PDFDoc> doc;
    // Rendering goes through poppler-cpp, opened on first use.
    std::unique_ptr<poppler::document> cppDoc;
    std::unique_ptr<poppler::page> cppPage;
    int cppPageNo = 0;
};

TWkPdfDocument::TWkPdfDocument() : d_(std::make_unique<Impl>()) { SetUpPoppler(); }
TWkPdfDocument::~TWkPdfDocument() = default;

bool TWkPdfDocument::LoadFromFile(const std::string& path) {
    d_->cppPage.reset();
    d_->cppDoc.reset();
    d_->cppPageNo = 0;
    d_->doc.reset();
    d_->path.clear();
    page_ = 0;
    d_->bytes = FileWithXrefCountsThatFit(path);
    std::unique_ptr<PDFDoc> doc;
    if (d_->bytes.empty())
        doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(path));
    else
        doc = std::make_unique<PDFDoc>(
            new MemStream(d_->bytes.data(), 0, static_cast<Goffset>(d_->bytes.size()), Object(objNull)));
    if (!doc->isOk() || doc->getNumPages() < 0) {
        doc.reset();
        d_->bytes.clear();
        return false;
    }
    d_->doc = std::move(doc);
    d_->path = path;
    return true;
}

bool TWkPdfDocument::Loaded() const { return d_->doc != nullptr; }

int TWkPdfDocument::PageCount() const { return d_->doc ? d_->doc->getNumPages() : 0; }

bool TWkPdfDocument::SelectPage(int page) {
    page_ = 0;
    if (!d_->doc || page < 1 || page > d_->doc->getNumPages()) return false;
    if (!d_->doc->getPage(page)) return false;
    page_ = page;
    return true;
}

TPdfPageSize TWkPdfDocument::PageSize() const {
    TPdfPageSize size;
    if (!d_->doc || page_ < 1) return size;
    const double w = d_->doc->getPageMediaWidth(page_);
    const double h = d_->doc->getPageMediaHeight(page_);
    if (w != 0 || h != 0) {
        size.Width = std::fabs(w);
        size.Height = std::fabs(h);
    }
    const int rotate = d_->doc->getPageRotate(page_);
    if (rotate == 90 || rotate == 270) std::swap(size.Width, size.Height);
    return size;
}

bool TWkPdfDocument::DrawPageText(const TPdfTextRunSink& sink) const {
    if (!d_->doc || page_ < 1) return false;
    TTextRunDevice device(sink, pageTimeLimit_);
    // 72 dpi on the media box: device space is the displayed page in points,
    // y upward, turned by the page's own rotation.
    d_->doc->displayPage(&device, page_, 72, 72, 0, true, false, false, TBoundedDevice::Stop, &device);
    return true;
}

std::vector<TPdfTextRun> TWkPdfDocument::PageTextRuns() const {
    std::vector<TPdfTextRun> runs;
    DrawPageText([&runs](TPdfTextRun& run) { runs.push_back(run); });
    return runs;
}

bool TWkPdfDocument::RenderPage(double dpi, int rotateDegrees, TPdfGrayImage& out) const {
    out = TPdfGrayImage{};
    if (!d_->doc || page_ < 1) return false;
    // poppler-cpp's renderer cannot be stopped half way: a page that the
    // text reading would have to stop is not rendered at all.
    TStateProbeDevice probe(pageTimeLimit_);
    d_->doc->displayPage(&probe, page_, 72, 72, 0, true, false, false, TBoundedDevice::Stop, &probe);
    if (probe.Stopped()) return false;
    if (!d_->cppDoc) {
        d_->cppDoc.reset(d_->bytes.empty() ? poppler::document::load_from_file(d_->path)
                                           : poppler::document::load_from_raw_data(
                                                 d_->bytes.data(), static_cast<int>(d_->bytes.size())));
        if (!d_->cppDoc || d_->cppDoc->is_locked()) {
            d_->cppDoc.reset();
            return false;
        }
    }
    if (d_->cppPageNo != page_) {
        d_->cppPage.reset(d_->cppDoc->create_page(page_ - 1));
        d_->cppPageNo = d_->cppPage ? page_ : 0;
    }
    if (!d_->cppPage) return false;
    poppler::rotation_enum rot = poppler::rotate_0;
    switch (((rotateDegrees % 360) + 360) % 360) {
        case 90: rot = poppler::rotate_90; break;
        case 180: rot = poppler::rotate_180; break;
        case 270: rot = poppler::rotate_270; break;
        default: break;
    }
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_image_format(poppler::image::format_gray8);
    poppler::image img = renderer.render_page(d_->cppPage.get(), dpi, dpi, -1, -1, -1, -1, rot);
    if (!img.is_valid() || img.format() != poppler::image::format_gray8) return false;
    out.Width = img.width();
    out.Height = img.height();
    out.BytesPerRow = img.bytes_per_row();
    const char* data = img.const_data();
    out.Pixels.assign(reinterpret_cast<const uint8_t*>(data),
                      reinterpret_cast<const uint8_t*>(data) + static_cast<size_t>(out.BytesPerRow) * out.Height);
    return true;
}
