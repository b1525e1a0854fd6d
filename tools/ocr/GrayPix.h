#pragma once
// A rendered grey page as an 8-bit Leptonica image, or nullptr when it
// cannot be made; the caller destroys it. Header only: the test support
// that makes scanned copies of PDFs turns its pages the same way.
#include "pdf/WkPdfDocument.h"

#include <leptonica/allheaders.h>

#include <cstddef>
#include <cstdint>

inline PIX* PixOfGrayImage(const TPdfGrayImage& img) {
    PIX* pix = pixCreate(img.Width, img.Height, 8);
    if (!pix) return nullptr;
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < img.Height; ++y) {
        l_uint32* line = data + static_cast<size_t>(y) * wpl;
        const uint8_t* row = img.Pixels.data() + static_cast<size_t>(y) * img.BytesPerRow;
        for (int x = 0; x < img.Width; ++x) SET_DATA_BYTE(line, x, row[x]);
    }
    return pix;
}
