/*
 * Produces a scanned-looking, image-only copy of a PDF. Each page is rendered grey at the
 * degradation's resolution, degraded by ScannedPage and gathered into a Leptonica array. That
 * array is then written as a PDF of JPEG pages. One generator, seeded by the caller, is drawn from
 * page by page in order, so the same seed and original give the same copy.
 */
#include "ScannedPdf.h"

#include "GrayPix.h"
#include "pdf/WkPdfDocument.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

// Only Name, Degrees, Paper, Ink, Noise and Specks are set; Dpi, Blur and JpegQuality keep their
// defaults of 300, 0 and 75.
const TScanDegradation ScanStrengths[3] = {
    {"light", 0.4, 240, 30, 5, 300},
    {"medium", 0.55, 224, 45, 10, 1200},
    {"heavy", 0.7, 208, 60, 16, 3000},
};

namespace {

// One scanned page: blurred, turned, toned, grained and specked.
PIX* ScannedPage(const TPdfGrayImage& page, const TScanDegradation& s, bool clockwise, std::mt19937& rng) {
    PIX* flat = PixOfGrayImage(page);
    if (s.Blur > 0) {
        // The kernel reaches 2.5 standard deviations each side, at least one pixel: Blur 1.2 gives
        // ceil(3.0) = 3, a 7 by 7 kernel.
        const int half = std::max(1, static_cast<int>(std::ceil(2.5 * s.Blur)));
        L_KERNEL* kernel = makeGaussianKernel(half, half, static_cast<float>(s.Blur), 1.0f);
        if (kernel) {
            // Normalising the kernel to sum 1 keeps the average grey unchanged.
            kernelNormalize(kernel, 1.0f);
            // If the convolution fails, the unblurred page is kept.
            if (PIX* blurred = pixConvolve(flat, kernel, 8, 1)) {
                pixDestroy(&flat);
                flat = blurred;
            }
            kernelDestroy(&kernel);
        }
    }
    // The sign of the angle is chosen by clockwise; 0.4 degrees is about 0.007 radians.
    const double radians = (clockwise ? -1 : 1) * s.Degrees * M_PI / 180.0;
    PIX* turned = pixRotate(flat, static_cast<float>(radians), L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0);
    pixDestroy(&flat);
    // Rows are wpl 32-bit words long, and GET_DATA_BYTE finds byte x inside them.
    const int w = pixGetWidth(turned), h = pixGetHeight(turned), wpl = pixGetWpl(turned);
    l_uint32* data = pixGetData(turned);
    std::normal_distribution<double> grain(0, s.Noise);
    for (int y = 0; y < h; ++y) {
        l_uint32* line = data + static_cast<size_t>(y) * wpl;
        for (int x = 0; x < w; ++x) {
            const int v = GET_DATA_BYTE(line, x);
            // Toning maps rendered 0..255 onto Ink..Paper before grain and clamping: for light
            // (Ink 30, Paper 240), white 255 becomes 240, black 0 becomes 30 and grey 128 about
            // 135.
            const double toned = s.Ink + (s.Paper - s.Ink) * v / 255.0 + grain(rng);
            SET_DATA_BYTE(line, x, std::clamp(static_cast<int>(std::lround(toned)), 0, 255));
        }
    }
    // Each speck draws centre, size and shade from the same generator, after all the grain, so its
    // place depends on the page size and the seed.
    std::uniform_int_distribution<int> px(0, w - 1), py(0, h - 1), size(1, 3), shade(0, 60);
    for (int i = 0; i < s.Specks; ++i) {
        const int cx = px(rng), cy = py(rng), r = size(rng), g = s.Ink + shade(rng);
        // A speck of size r covers r by r pixels clipped at the edges: r = 3 spans cx-1..cx+1, r =
        // 2 spans cx-1..cx, at a grey from Ink to Ink + 60.
        for (int y = std::max(0, cy - r / 2); y < std::min(h, cy + (r + 1) / 2); ++y)
            for (int x = std::max(0, cx - r / 2); x < std::min(w, cx + (r + 1) / 2); ++x)
                SET_DATA_BYTE(data + static_cast<size_t>(y) * wpl, x, g);
    }
    return turned;
}

}  // namespace

bool WriteScannedCopy(const std::string& original, const std::string& scan, const TScanDegradation& d,
                      bool clockwise, unsigned seed) {
    TWkPdfDocument doc;
    if (!doc.LoadFromFile(original)) return false;
    std::mt19937 rng(seed);
    PIXA* pixa = pixaCreate(0);
    bool ok = true;
    // The loop stops at the first page that cannot be selected or rendered, and no file is
    // written.
    for (int p = 1; p <= doc.PageCount() && ok; ++p) {
        TPdfGrayImage img;
        ok = doc.SelectPage(p) && doc.RenderPage(d.Dpi, 0, img);
        // L_INSERT hands the PIX to the array, which destroys it with pixaDestroy.
        if (ok) pixaAddPix(pixa, ScannedPage(img, d, clockwise, rng), L_INSERT);
    }
    l_uint8* data = nullptr;
    size_t size = 0;
    // Conversion is skipped when a page failed; Leptonica returns 0 on success.
    ok = ok && pixaConvertToPdfData(pixa, d.Dpi, 1.0, L_JPEG_ENCODE, d.JpegQuality, nullptr, &data, &size) == 0;
    pixaDestroy(&pixa);
    if (ok) {
        std::ofstream out(scan, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        ok = static_cast<bool>(out);
    }
    lept_free(data);
    return ok;
}
