// The multipart writer fed hostile names, values, file names, content types
// and file bytes. The body is read back as a receiving server reads it
// (parts delimited by CR LF "--" boundary) and must give back exactly the
// parts written, in order.
#include "FuzzSupport.h"
#include "http/MultipartForm.h"

#include <string>
#include <vector>

namespace {

struct TPart {
    std::string Name, Value, FileName, ContentType;
    bool File = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    fuzz::TPieces in(data, size);
    // Any millisecond of a few years: the boundary is made of the time.
    const uint8_t t0 = in.Byte(), t1 = in.Byte(), t2 = in.Byte(), t3 = in.Byte();
    const uint32_t stamp = (uint32_t(t0) << 24) | (uint32_t(t1) << 16) | (uint32_t(t2) << 8) | t3;
    const double ms = static_cast<double>(stamp);   // up to 49 days
    TMultipartForm form(EncodeDate(2024, 1, 1) + ms / 86400000.0);

    std::vector<TPart> parts;
    while (!in.Empty() && parts.size() < 12) {
        TPart p;
        p.File = in.Byte() & 1;
        p.Name = in.Next();
        if (p.File) {
            p.FileName = in.Next();
            p.ContentType = in.Next();
            p.Value = in.Next();
            form.AddFile(p.Name, p.FileName, p.ContentType, p.Value);
        } else {
            p.Value = in.Next();
            form.AddFormField(p.Name, p.Value);
        }
        parts.push_back(std::move(p));
    }
    form.Close();
    form.Close();

    const std::string& body = form.Body();
    const std::string b = form.Boundary();
    fuzz::Check(form.ContentType() == "multipart/form-data; boundary=" + b, "content type");
    fuzz::Check(!b.empty() && b.size() <= 70, "a boundary must be 1 to 70 characters");

    // Split as a server does: the first delimiter opens the body, each later
    // one is CR LF "--" B, and the last is followed by "--".
    const std::string first = "--" + b + "\r\n";
    const std::string delim = "\r\n--" + b;
    std::vector<std::string> got;
    size_t pos;
    if (parts.empty()) {
        fuzz::Check(body == delim + "--\r\n", "an empty form");
        return 0;
    }
    fuzz::Check(body.compare(0, first.size(), first) == 0, "the body does not open with the boundary");
    pos = first.size();
    for (;;) {
        const size_t next = body.find(delim, pos);
        fuzz::Check(next != std::string::npos, "a part is not closed");
        got.push_back(body.substr(pos, next - pos));
        pos = next + delim.size();
        if (body.compare(pos, 4, "--\r\n") == 0) {
            fuzz::Check(pos + 4 == body.size(), "bytes after the closing boundary");
            break;
        }
        fuzz::Check(body.compare(pos, 2, "\r\n") == 0, "a boundary not followed by CR LF");
        pos += 2;
    }
    fuzz::Check(got.size() == parts.size(), "the body holds another number of parts than were written");
    for (size_t i = 0; i < parts.size(); ++i) {
        const TPart& p = parts[i];
        std::string head = "Content-Disposition: form-data; name=\"" + TMultipartForm::HeaderName(p.Name) + "\"";
        if (p.File) head += "; filename=\"" + TMultipartForm::HeaderName(p.FileName) + "\"\r\nContent-Type: " + TMultipartForm::HeaderName(p.ContentType);
        head += "\r\n\r\n";
        fuzz::Check(got[i] == head + p.Value, "a part reads back otherwise than written");
    }
    return 0;
}
