// The page-text layout alone, fed runs made from the input: the stage after
// the PDF renderer, reached directly (the pdf target reaches it only through
// poppler, which the fuzzer cannot see into). Each coordinate is a small
// number (two bytes, in quarter points) or, after a flag byte with its high
// bit set, any double at all (NaN, infinities, 1e308); so is the page size.
// The layout must give text for any runs without a fault, in bounded time
// and memory.
#include "FuzzSupport.h"
#include "pagetext/PDFTextFunnel.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

class TReader {
public:
    TReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool Empty() const { return p_ >= end_; }
    uint8_t Byte() { return Empty() ? 0 : *p_++; }
    double Number() {
        const uint8_t flag = Byte();
        if (flag & 0x80) {
            double d = 0;
            uint8_t raw[8] = {};
            for (uint8_t& b : raw) b = Byte();
            std::memcpy(&d, raw, sizeof d);
            return d;
        }
        const int16_t v = static_cast<int16_t>((flag << 8) | Byte());
        return v / 4.0;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16 * 1024) return 0;
    TReader in(data, size);
    const double width = in.Number() * 4;   // up to 131,068 points, or any double
    const double height = in.Number() * 4;
    TPDFTextFunnel funnel(width, height, 0.1 + in.Byte() / 64.0);
    int runs = 0;
    while (!in.Empty() && runs++ < 400) {
        TPdfTextFunnelRun run;
        const uint8_t shape = in.Byte();
        const int chars = shape & 15;
        for (int i = 0; i < chars; ++i) {
            char16_t c = static_cast<char16_t>(in.Byte());
            if (c == 0xFF) c = static_cast<char16_t>(0xD800 | in.Byte());   // a lone surrogate
            run.Text += c;
        }
        run.X = in.Number();
        run.Y = in.Number();
        run.Width = in.Number();
        run.Height = in.Number();
        run.FontSize = in.Number();
        if (shape & 0x10) {
            for (double& m : run.Matrix) m = in.Number();
        }
        if (shape & 0x20) {
            for (int i = 0; i < chars; ++i) run.CharX.push_back(in.Number());
        }
        if (shape & 0x40) funnel.ForbidJoin();
        funnel.AddRun(run);
    }
    (void)funnel.Layout();
    return 0;
}
