#pragma once
// Scanned copies of PDFs for the OCR tests and benchmark: every page of the
// original rendered grey (300 dpi unless said otherwise), blurred when asked,
// turned a little, given a paper tone, grain and dark specks, and wrapped as
// an image-only PDF (JPEG pages, as scanners write them). The noise is
// seeded, so a copy is the same each time.
#include <string>

struct TScanDegradation {
    const char* Name = "light";
    double Degrees = 0.4;   // turn of the sheet
    int Paper = 240;        // grey of the blank paper
    int Ink = 30;           // grey of full ink
    double Noise = 5;       // standard deviation of the grain
    int Specks = 300;       // dark specks of 1 to 3 pixels per page
    int Dpi = 300;          // resolution of the scan
    double Blur = 0;        // standard deviation of a Gaussian blur, pixels (0: none)
    int JpegQuality = 75;   // of the page images, 1 to 100
};

// Three strengths of scan, light to heavy: turned by 0.4, 0.55 and 0.7
// degrees on ever darker and grainier paper.
extern const TScanDegradation ScanStrengths[3];

// Writes the scanned copy of original to scan; clockwise chooses the turn's
// direction. False when the original cannot be read or the copy written.
bool WriteScannedCopy(const std::string& original, const std::string& scan, const TScanDegradation& d,
                      bool clockwise, unsigned seed);
