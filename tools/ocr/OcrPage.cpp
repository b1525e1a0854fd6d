#include "OcrPage.h"

#include "GrayPix.h"
#include "pdf/WkPdfDocument.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

struct TOcrReader::Impl {
    tesseract::TessBaseAPI api;
};

namespace {

// Reads the image set on the engine at dpi, adds its text to utf8 and
// clears the engine for the next page.
void ReadSetImage(tesseract::TessBaseAPI& api, int dpi, std::string& utf8) {
    api.SetSourceResolution(dpi);
    char* text = api.GetUTF8Text();
    if (text) {
        utf8 += text;
        delete[] text;
    }
    api.Clear();
}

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

// A scanned page made ready for the recogniser (8-bit grey in, 1-bit out):
//  1. the background is normalised, so toned or unevenly lit paper turns
//     white and faint ink keeps its contrast;
//  2. the sheet's turn is measured on a thresholded copy and undone on the
//     grey page (a turned line drifts across its neighbours over a wide
//     page; the interpolation of the turn also softens the grain);
//  3. the page is thresholded half-way between the evened paper (200) and
//     ink: the grain of the paper stays above it;
//  4. dark specks smaller than any printed mark (both sides under 3 pixels
//     at 300 dpi; a full stop is about 4) are removed.
// Tried on the scan benchmark (bench/ocrscan) and dropped: a median filter
// against the grain (it rounds the hook of a J into a parenthesis, "CNP)");
// a tile-wise threshold (it turns the grain of blank paper into print);
// thresholds of 150 and 170 (fewer records right); reading the evened grey
// page, or the grey print on white paper, instead of the thresholded page;
// reading at twice the resolution; reading both the cleaned and the rendered
// page and keeping the more confident reading; and the documents' fixed
// vocabulary (labels, month names, shapes of dates and numbers) given to the
// engine as user words and patterns, which changed no record.
// Any step that fails leaves the page as the step before gave it.
PIX* CleanScannedPage(PIX* grey) {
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
    PIX* binary = pixConvertTo1(page.p, 130);
    if (!binary) return nullptr;
    if (PIX* clean = pixSelectBySize(binary, 3, 3, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GTE, nullptr)) {
        pixDestroy(&binary);
        binary = clean;
    }
    return binary;
}

}  // namespace

TOcrReader::TOcrReader(const TOcrSettings& settings) : d_(new Impl), settings_(settings) {
    // Keep the engine's and the image library's diagnostics out of the
    // caller's console.
    d_->api.SetVariable("debug_file", "/dev/null");
    setMsgSeverity(L_SEVERITY_NONE);
    ready_ = d_->api.Init(nullptr, settings_.Language.c_str(), tesseract::OEM_LSTM_ONLY) == 0;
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
    TWkPdfDocument doc;
    if (!ready_ || !doc.LoadFromFile(pdf)) return false;
    if (first < 1) first = 1;
    if (last > doc.PageCount()) last = doc.PageCount();
    for (int page = first; page <= last; ++page) {
        TPdfGrayImage img;
        if (!doc.SelectPage(page) || !doc.RenderPage(settings_.Dpi, rotate, img)) continue;
        if (settings_.CleanScan) {
            TPix grey(PixOfGrayImage(img));
            TPix clean(grey.p ? CleanScannedPage(grey.p) : nullptr);
            if (clean.p) {
                pixSetResolution(clean.p, settings_.Dpi, settings_.Dpi);
                d_->api.SetImage(clean.p);
                ReadSetImage(d_->api, settings_.Dpi, utf8);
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
        d_->api.SetImage(img.Pixels.data(), img.Width, img.Height, 1, img.BytesPerRow);
        ReadSetImage(d_->api, settings_.Dpi, utf8);
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& data) {
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    const char* p = data.data();
    size_t left = data.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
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

bool ParseIntArg(const char* s, int& value) {
    if (!s || !*s) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}
