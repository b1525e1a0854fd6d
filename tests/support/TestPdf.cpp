#include "TestPdf.h"

#include "pdf/WkPdfDocument.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string Num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

std::string PdfString(const std::string& text) {
    std::string s = "(";
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') s += '\\';
        s += c;
    }
    return s + ")";
}

std::string TextContent(const TTestPdfPage& page) {
    std::string s;
    for (const TTestPdfText& t : page.Texts)
        s += "BT /" + t.Font + " " + Num(t.Size) + " Tf 1 0 0 1 " + Num(t.X) + " " + Num(t.Y) + " Tm " + PdfString(t.Text) +
             " Tj ET\n";
    return s + page.Content;
}

struct Object {
    Object() = default;
    Object(std::string d, std::string s = {}, bool stream = false)
        : dict(std::move(d)), data(std::move(s)), isStream(stream) {}
    std::string dict;   // the object's text, or the stream's dictionary
    std::string data;   // stream data when isStream
    bool isStream = false;
};

class Writer {
public:
    int Add(Object o) {
        objects_.push_back(std::move(o));
        return static_cast<int>(objects_.size());
    }
    Object& At(int id) { return objects_[id - 1]; }
    std::string Build(int root) const {
        std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        std::vector<size_t> offsets;
        for (size_t i = 0; i < objects_.size(); ++i) {
            offsets.push_back(out.size());
            const Object& o = objects_[i];
            out += std::to_string(i + 1) + " 0 obj\n";
            if (o.isStream) {
                out += o.dict.substr(0, o.dict.size() - 2) + " /Length " + std::to_string(o.data.size()) +
                       " >>\nstream\n" + o.data + "\nendstream\n";
            } else {
                out += o.dict + "\n";
            }
            out += "endobj\n";
        }
        size_t xref = out.size();
        out += "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
        for (size_t off : offsets) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", off);
            out += buf;
        }
        out += "trailer\n<< /Size " + std::to_string(objects_.size() + 1) + " /Root " + std::to_string(root) +
               " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

private:
    std::vector<Object> objects_;
};

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::string BuildPdf(const std::vector<TTestPdfPage>& pages, const std::vector<TPdfGrayImage>& images) {
    Writer w;
    int catalog = w.Add({});
    int pagesId = w.Add({});
    int font = w.Add({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
    int courier = w.Add({"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"});
    int toUnicode = w.Add({"<< >>",
                           "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                           "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                           "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                           "1 beginbfrange <0000> <00FF> <0000> endbfrange\n"
                           "endcmap CMapName currentdict /CMap defineresource pop end end",
                           true});
    int cidDescriptor = w.Add({"<< /Type /FontDescriptor /FontName /TestSans /Flags 32 /FontBBox [0 -200 1000 800]"
                               " /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"});
    int cidFont = w.Add({"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /TestSans /CIDSystemInfo << /Registry "
                         "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                         std::to_string(cidDescriptor) + " 0 R /DW 600 >>"});
    int composite = w.Add({"<< /Type /Font /Subtype /Type0 /BaseFont /TestSans /Encoding /Identity-H"
                           " /DescendantFonts [" + std::to_string(cidFont) + " 0 R] /ToUnicode " +
                           std::to_string(toUnicode) + " 0 R >>"});
    int glyph = w.Add({"<< >>", "600 0 0 0 500 700 d1 50 0 450 700 re f", true});
    std::string procs = "/space " + std::to_string(glyph) + " 0 R";
    std::string names = "32 /space 65";
    for (char c = 'A'; c <= 'Z'; ++c) {
        procs += std::string(" /") + c + " " + std::to_string(glyph) + " 0 R";
        names += std::string(" /") + c;
    }
    std::string widths;
    for (int c = 32; c <= 90; ++c) widths += "600 ";
    int type3 = w.Add({"<< /Type /Font /Subtype /Type3 /FontBBox [0 -200 600 800] /FontMatrix [0.001 0 0 0.001 0 0]"
                       " /CharProcs << " + procs + " >> /Encoding << /Type /Encoding /Differences [" + names +
                       "] >> /FirstChar 32 /LastChar 90 /Widths [" + widths + "] /Resources << >> >>"});
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i) {
        const TTestPdfPage& p = pages[i];
        std::string resources = "/Font << /F1 " + std::to_string(font) + " 0 R /F2 " + std::to_string(courier) +
                                " 0 R /F3 " + std::to_string(composite) + " 0 R /F4 " + std::to_string(type3) +
                                " 0 R >>";
        std::string content;
        if (p.ImageOnly) {
            const TPdfGrayImage& img = images[i];
            std::string raw;
            raw.reserve(static_cast<size_t>(img.Width) * img.Height);
            for (int y = 0; y < img.Height; ++y)
                raw.append(reinterpret_cast<const char*>(img.Pixels.data()) + static_cast<size_t>(y) * img.BytesPerRow,
                           img.Width);
            uLongf len = compressBound(raw.size());
            std::string packed(len, '\0');
            compress2(reinterpret_cast<Bytef*>(packed.data()), &len, reinterpret_cast<const Bytef*>(raw.data()),
                      raw.size(), 6);
            packed.resize(len);
            int imageId = w.Add({"<< /Type /XObject /Subtype /Image /Width " + std::to_string(img.Width) +
                                     " /Height " + std::to_string(img.Height) +
                                     " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode >>",
                                 packed, true});
            resources = "/XObject << /Im1 " + std::to_string(imageId) + " 0 R >>";
            content = "q " + Num(p.Width) + " 0 0 " + Num(p.Height) + " 0 0 cm /Im1 Do Q\n";
        } else {
            content = TextContent(p);
        }
        int contentId = w.Add({"<< >>", content, true});
        const std::string box = p.MediaBox.empty() ? "0 0 " + Num(p.Width) + " " + Num(p.Height) : p.MediaBox;
        int pageId = w.Add({"<< /Type /Page /Parent " + std::to_string(pagesId) + " 0 R /MediaBox [" + box +
                            "] /Rotate " + std::to_string(p.Rotate) +
                            " /Resources << " + resources + " >> /Contents " + std::to_string(contentId) +
                            " 0 R >>"});
        kids += std::to_string(pageId) + " 0 R ";
    }
    w.At(catalog).dict = "<< /Type /Catalog /Pages " + std::to_string(pagesId) + " 0 R >>";
    w.At(pagesId).dict = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    return w.Build(catalog);
}

}  // namespace

void WriteTestPdf(const std::string& path, const std::vector<TTestPdfPage>& pages) {
    std::vector<TPdfGrayImage> images(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i].ImageOnly) continue;
        // Draw the text page, then keep only its picture.
        TTestPdfPage textPage = pages[i];
        textPage.ImageOnly = false;
        textPage.Rotate = 0;
        const std::string scratch = path + ".scan.pdf";
        WriteFile(scratch, BuildPdf({textPage}, {}));
        TWkPdfDocument doc;
        bool ok = doc.LoadFromFile(scratch) && doc.SelectPage(1) && doc.RenderPage(300, 0, images[i]);
        std::remove(scratch.c_str());
        if (!ok) throw std::runtime_error("cannot render the scanned page for " + path);
    }
    WriteFile(path, BuildPdf(pages, images));
}

std::string TestPdfHex16(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "<";
    for (unsigned char c : text) {
        s += "00";
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s + ">";
}

TTestPdfPage TextLinesPage(const std::vector<std::string>& lines) {
    TTestPdfPage p;
    double y = 790;
    for (const std::string& l : lines) {
        p.Texts.push_back({50, y, 10, l});
        y -= 16;
    }
    return p;
}
