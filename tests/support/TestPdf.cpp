/*
 * Builds small PDF files by hand for the tests. A Writer numbers objects in the order they are
 * added and serialises them with a cross-reference table. BuildPdf fills it with a fixed font set
 * and one content stream per page. The fonts are three standard Type1, a Type0 composite, a Type3
 * with one rectangle glyph and, when asked, an embedded TrueType. WriteTestPdf handles image-only
 * pages in two passes: each is built as a text page, rendered at 300 dpi by the project's PDF
 * reader, and only that grey picture goes into the final file.
 */
#include "TestPdf.h"

#include "KivText.h"
#include "pdf/WkPdfDocument.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

// Always three decimals: 595 becomes "595.000", and 12 becomes "12.000".
std::string Num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

std::string PdfString(const std::string& text) {
    std::string s = "(";
    for (char c : text) {
        // Only parentheses and backslash need escaping in a literal string; other bytes go in raw:
        // "a(b" becomes "(a\(b)".
        if (c == '(' || c == ')' || c == '\\') s += '\\';
        s += c;
    }
    return s + ")";
}

// Each text is its own BT/ET block whose text matrix only translates to (X, Y); the page's raw
// Content is appended after all of them, unchanged.
std::string TextContent(const TTestPdfPage& page) {
    std::string s;
    for (const TTestPdfText& t : page.Texts)
        s += "BT /" + t.Font + " " + Num(t.Size) + " Tf 1 0 0 1 " + Num(t.X) + " " + Num(t.Y) + " Tm " + PdfString(t.Text) +
             " Tj ET\n";
    return s + page.Content;
}

// compressBound gives the largest possible output; the string is then cut to the length compress2
// reports. zlib's wrapped format is what /FlateDecode reads.
std::string Deflated(const std::string& raw) {
    uLongf len = compressBound(raw.size());
    std::string packed(len, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &len, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 6);
    packed.resize(len);
    return packed;
}

// What embedding a TrueType file needs from it: its bytes, its metrics and
// the advance of every Windows-1252 character from 32 to 255, in thousandths
// of the em (from its Windows Unicode character map and horizontal metrics).
struct TTrueType {
    std::string Data, Name;
    // One advance for each code from 32 to 255: index code - 32.
    int Widths[224] = {};
    // Ascent, Descent and Box are always overwritten from the font; CapHeight keeps 700 when there
    // is no OS/2 table of version 2 or later.
    int Ascent = 800, Descent = -200, CapHeight = 700;
    int Box[4] = {0, -200, 1000, 800};
};

TTrueType ReadTrueType(const std::string& path) {
    TTrueType f;
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    f.Data = ss.str();
    const std::string& d = f.Data;
    // Any read past the end of the data, or a required table missing, throws.
    auto fail = [&] { throw std::runtime_error("cannot read the TrueType font " + path); };
    auto u16 = [&](size_t at) -> unsigned {
        if (at + 2 > d.size()) fail();
        // TrueType numbers are big-endian.
        return static_cast<unsigned char>(d[at]) << 8 | static_cast<unsigned char>(d[at + 1]);
    };
    auto s16 = [&](size_t at) { return static_cast<int>(static_cast<int16_t>(u16(at))); };
    auto u32 = [&](size_t at) -> size_t { return static_cast<size_t>(u16(at)) << 16 | u16(at + 2); };
    std::map<std::string, size_t> tables;
    // numTables sits at offset 4; 16-byte table records start at 12, with each table's offset at
    // +8 of its record.
    for (unsigned i = 0, n = u16(4); i < n; ++i) tables[d.substr(12 + 16 * i, 4)] = u32(12 + 16 * i + 8);
    for (const char* t : {"head", "hhea", "hmtx", "cmap"})
        if (!tables.count(t)) fail();
    const size_t head = tables["head"], hhea = tables["hhea"], hmtx = tables["hmtx"], cmap = tables["cmap"];
    // unitsPerEm is at head + 18; every metric below is rescaled by it.
    const double em = u16(head + 18);
    if (em <= 0) fail();
    // To thousandths of the em: with 2048 units, 1024 becomes 500.
    auto scaled = [&](int v) { return static_cast<int>(v * 1000 / em); };
    // head's xMin, yMin, xMax and yMax start at offset 36.
    for (int k = 0; k < 4; ++k) f.Box[k] = scaled(s16(head + 36 + 2 * k));
    // hhea holds ascender at 4, descender at 6 and numberOfHMetrics at 34.
    f.Ascent = scaled(s16(hhea + 4));
    f.Descent = scaled(s16(hhea + 6));
    // sCapHeight, at OS/2 + 88, exists only from version 2.
    if (tables.count("OS/2") && u16(tables["OS/2"]) >= 2) f.CapHeight = scaled(s16(tables["OS/2"] + 88));
    const unsigned metrics = u16(hhea + 34);
    size_t sub = 0;
    // The subtable wanted is platform 3, encoding 1 (Windows, Unicode BMP); when several match,
    // the last one wins.
    for (unsigned i = 0, n = u16(cmap + 2); i < n; ++i)
        if (u16(cmap + 4 + 8 * i) == 3 && u16(cmap + 6 + 8 * i) == 1) sub = cmap + u32(cmap + 8 + 8 * i);
    // Only format 4 is understood, and a font with no horizontal metrics is refused.
    if (!sub || u16(sub) != 4 || metrics == 0) fail();
    const unsigned segs = u16(sub + 6) / 2;
    // In format 4, endCode starts at 14, followed by a 2-byte pad, then startCode, idDelta and
    // idRangeOffset, each segs entries of 2 bytes.
    const size_t ends = sub + 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs, ranges = deltas + 2 * segs;
    // Finds the first segment whose end is at or past c; if its start is past c, c has no glyph
    // (0). With idRangeOffset 0, c = 0x41 and delta 0xFFE3 give (65 + 65507) & 0xFFFF = 36.
    // Otherwise the offset is relative to its own slot.
    auto glyph = [&](unsigned c) -> unsigned {
        for (unsigned k = 0; k < segs; ++k) {
            if (u16(ends + 2 * k) < c) continue;
            const unsigned start = u16(starts + 2 * k);
            if (start > c) return 0;
            const unsigned delta = u16(deltas + 2 * k), range = u16(ranges + 2 * k);
            if (range == 0) return (c + delta) & 0xFFFF;
            const unsigned g = u16(ranges + 2 * k + range + 2 * (c - start));
            return g ? (g + delta) & 0xFFFF : 0;
        }
        return 0;
    };
    for (int code = 32; code < 256; ++code) {
        // Each Windows-1252 code is looked up by its Unicode value.
        const unsigned g = glyph(AnsiCharToUnicode(static_cast<unsigned char>(code)));
        // Each hmtx entry is 4 bytes, advance first; glyphs past numberOfHMetrics share the last
        // advance, hence the min.
        f.Widths[code - 32] = scaled(static_cast<int>(u16(hmtx + 4 * std::min(g, metrics - 1))));
    }
    // The PostScript name keeps only letters, digits and '-' of the file's stem: "My Font_1.ttf"
    // gives "MyFont1".
    for (char c : std::filesystem::path(path).stem().string())
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') f.Name += c;
    if (f.Name.empty()) f.Name = "Embedded";
    return f;
}

struct Object {
    Object() = default;
    Object(std::string d, std::string s = {}, bool stream = false)
        : dict(std::move(d)), data(std::move(s)), isStream(stream) {}
    std::string dict;   // the object's text, or the stream's dictionary
    std::string data;   // stream data when isStream
    bool isStream = false;
};

// Object ids are 1-based positions in objects_, assigned by Add and never reused.
class Writer {
public:
    int Add(Object o) {
        objects_.push_back(std::move(o));
        return static_cast<int>(objects_.size());
    }
    // Valid only for ids that Add returned.
    Object& At(int id) { return objects_[id - 1]; }
    std::string Build(int root) const {
        // The second line is a comment of high bytes that marks the file as binary.
        std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        std::vector<size_t> offsets;
        for (size_t i = 0; i < objects_.size(); ++i) {
            offsets.push_back(out.size());
            const Object& o = objects_[i];
            out += std::to_string(i + 1) + " 0 obj\n";
            if (o.isStream) {
                // A stream's dictionary must end in ">>": the last two characters are cut and
                // /Length inserted, so "<< >>" with 12 bytes becomes "<<  /Length 12 >>".
                out += o.dict.substr(0, o.dict.size() - 2) + " /Length " + std::to_string(o.data.size()) +
                       " >>\nstream\n" + o.data + "\nendstream\n";
            } else {
                out += o.dict + "\n";
            }
            out += "endobj\n";
        }
        size_t xref = out.size();
        // Entry 0 is the head of the free list; each entry is exactly 20 bytes, "0000000123 00000
        // n " plus newline, as readers expect.
        out += "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
        for (size_t off : offsets) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", off);
            out += buf;
        }
        // /Size counts object 0 too, hence size + 1.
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
    // Catalog and page tree are added empty so they are objects 1 and 2; they are filled once the
    // page ids are known.
    int catalog = w.Add({});
    int pagesId = w.Add({});
    // These become F1 (Helvetica), F2 (Courier) and F5 (Times-Roman) in every text page's
    // resources.
    int font = w.Add({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
    int courier = w.Add({"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"});
    int times = w.Add({"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"});
    std::map<std::string, int> embedded;   // TrueType file -> its font object
    auto trueType = [&](const std::string& path) {
        // Memoised by path, so a file used on several pages is embedded once; a read that throws
        // fails the whole build.
        auto [it, added] = embedded.emplace(path, 0);
        if (!added) return it->second;
        const TTrueType f = ReadTrueType(path);
        // /Length1 is the length of the font before compression.
        int file = w.Add({"<< /Length1 " + std::to_string(f.Data.size()) + " /Filter /FlateDecode >>", Deflated(f.Data),
                          true});
        int descriptor = w.Add({"<< /Type /FontDescriptor /FontName /" + f.Name + " /Flags 32 /FontBBox [" +
                                std::to_string(f.Box[0]) + " " + std::to_string(f.Box[1]) + " " +
                                std::to_string(f.Box[2]) + " " + std::to_string(f.Box[3]) +
                                "] /ItalicAngle 0 /Ascent " + std::to_string(f.Ascent) + " /Descent " +
                                std::to_string(f.Descent) + " /CapHeight " + std::to_string(f.CapHeight) +
                                " /StemV 80 /FontFile2 " + std::to_string(file) + " 0 R >>"});
        std::string widths;
        for (int v : f.Widths) widths += std::to_string(v) + " ";
        it->second = w.Add({"<< /Type /Font /Subtype /TrueType /BaseFont /" + f.Name +
                            " /FirstChar 32 /LastChar 255 /Widths [" + widths +
                            "] /Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(descriptor) + " 0 R >>"});
        return it->second;
    };
    // The ToUnicode map sends two-byte codes 0000..00FF to the same values, so with Identity-H the
    // code 0041 reads as "A".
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
    // /DW 600 gives every CID the width 600; no font file is embedded.
    int cidFont = w.Add({"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /TestSans /CIDSystemInfo << /Registry "
                         "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                         std::to_string(cidDescriptor) + " 0 R /DW 600 >>"});
    int composite = w.Add({"<< /Type /Font /Subtype /Type0 /BaseFont /TestSans /Encoding /Identity-H"
                           " /DescendantFonts [" + std::to_string(cidFont) + " 0 R] /ToUnicode " +
                           std::to_string(toUnicode) + " 0 R >>"});
    // The only Type3 glyph: width 600, box 0 0 500 700, a filled rectangle from x 50 to 450. Space
    // and A to Z all draw it, in a 1/1000 font matrix.
    int glyph = w.Add({"<< >>", "600 0 0 0 500 700 d1 50 0 450 700 re f", true});
    std::string procs = "/space " + std::to_string(glyph) + " 0 R";
    // Differences name code 32 /space and codes 65..90 /A.. /Z; codes 33 to 64 stay unnamed.
    std::string names = "32 /space 65";
    for (char c = 'A'; c <= 'Z'; ++c) {
        procs += std::string(" /") + c + " " + std::to_string(glyph) + " 0 R";
        names += std::string(" /") + c;
    }
    std::string widths;
    // 59 widths, one for each code from 32 to 90.
    for (int c = 32; c <= 90; ++c) widths += "600 ";
    const auto addType3 = [&](const std::string& box) {
        return w.Add({"<< /Type /Font /Subtype /Type3 /FontBBox [" + box + "] /FontMatrix [0.001 0 0 0.001 0 0]"
                      " /CharProcs << " + procs + " >> /Encoding << /Type /Encoding /Differences [" + names +
                      "] >> /FirstChar 32 /LastChar 90 /Widths [" + widths + "] /Resources << >> >>"});
    };
    const int type3 = addType3("0 -200 600 800");
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i) {
        const TTestPdfPage& p = pages[i];
        // A page with its own Type3 box gets a separate font object; the others share the one
        // boxed "0 -200 600 800".
        const int pageType3 = p.Type3FontBBox.empty() ? type3 : addType3(p.Type3FontBBox);
        std::string resources = "/Font << /F1 " + std::to_string(font) + " 0 R /F2 " + std::to_string(courier) +
                                " 0 R /F3 " + std::to_string(composite) + " 0 R /F4 " + std::to_string(pageType3) +
                                " 0 R /F5 " + std::to_string(times) + " 0 R" +
                                (p.TrueTypeFile.empty() ? "" : " /F6 " + std::to_string(trueType(p.TrueTypeFile)) + " 0 R") +
                                " >>";
        std::string content;
        // An image-only page's resources are replaced entirely, so it has no fonts and no text.
        if (p.ImageOnly) {
            const TPdfGrayImage& img = images[i];
            std::string raw;
            raw.reserve(static_cast<size_t>(img.Width) * img.Height);
            // Rows are copied one by one to drop the padding when BytesPerRow exceeds Width.
            for (int y = 0; y < img.Height; ++y)
                raw.append(reinterpret_cast<const char*>(img.Pixels.data()) + static_cast<size_t>(y) * img.BytesPerRow,
                           img.Width);
            const std::string packed = Deflated(raw);
            int imageId = w.Add({"<< /Type /XObject /Subtype /Image /Width " + std::to_string(img.Width) +
                                     " /Height " + std::to_string(img.Height) +
                                     " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode >>",
                                 packed, true});
            resources = "/XObject << /Im1 " + std::to_string(imageId) + " 0 R >>";
            // The cm operator scales the image's unit square to the page size.
            content = "q " + Num(p.Width) + " 0 0 " + Num(p.Height) + " 0 0 cm /Im1 Do Q\n";
        } else {
            content = TextContent(p);
        }
        int contentId = w.Add({"<< >>", content, true});
        // A given MediaBox is written unchecked, which is how the hostile boxes reach the file.
        const std::string box = p.MediaBox.empty() ? "0 0 " + Num(p.Width) + " " + Num(p.Height) : p.MediaBox;
        int pageId = w.Add({"<< /Type /Page /Parent " + std::to_string(pagesId) + " 0 R /MediaBox [" + box +
                            "] /Rotate " + std::to_string(p.Rotate) +
                            " /Resources << " + resources + " >> /Contents " + std::to_string(contentId) +
                            " 0 R >>"});
        kids += std::to_string(pageId) + " 0 R ";
    }
    // Filled last, now that every page id is known.
    w.At(catalog).dict = "<< /Type /Catalog /Pages " + std::to_string(pagesId) + " 0 R >>";
    w.At(pagesId).dict = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    return w.Build(catalog);
}

}  // namespace

// images runs parallel to pages; only the image-only entries are filled, before the final build.
void WriteTestPdf(const std::string& path, const std::vector<TTestPdfPage>& pages) {
    std::vector<TPdfGrayImage> images(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i].ImageOnly) continue;
        // Draw the text page, then keep only its picture.
        TTestPdfPage textPage = pages[i];
        textPage.ImageOnly = false;
        // Rotation is cleared so the picture is rendered upright; the final page keeps its own
        // /Rotate.
        textPage.Rotate = 0;
        // The scratch file sits beside the target and is removed whether or not rendering worked.
        const std::string scratch = path + ".scan.pdf";
        WriteFile(scratch, BuildPdf({textPage}, {}));
        TWkPdfDocument doc;
        bool ok = doc.LoadFromFile(scratch) && doc.SelectPage(1) && doc.RenderPage(300, 0, images[i]);
        std::remove(scratch.c_str());
        if (!ok) throw std::runtime_error("cannot render the scanned page for " + path);
    }
    WriteFile(path, BuildPdf(pages, images));
}

std::string ReadTestFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TTestTempDir::TTestTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "wktest.XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, in the string's own buffer.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TTestTempDir::~TTestTempDir() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

// Each byte becomes the two-byte code 00XX, so "A" gives "<0041>", which F3's Identity-H encoding
// and ToUnicode map read back as the same character.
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
    // Lines start at y 790 and step down 16 points at x 50, size 10: nine lines end at y 662.
    double y = 790;
    for (const std::string& l : lines) {
        p.Texts.push_back({50, y, 10, l});
        y -= 16;
    }
    return p;
}
