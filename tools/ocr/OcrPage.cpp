#include "OcrPage.h"

#include "pdf/WkPdfDocument.h"

#include <tesseract/baseapi.h>

#include <cerrno>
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

TOcrReader::TOcrReader(const TOcrSettings& settings) : d_(new Impl), settings_(settings) {
    // Keep the engine's diagnostics out of the caller's console.
    d_->api.SetVariable("debug_file", "/dev/null");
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
        d_->api.SetSourceResolution(settings_.Dpi);
        char* text = d_->api.GetUTF8Text();
        if (text) {
            utf8 += text;
            delete[] text;
        }
        d_->api.Clear();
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
