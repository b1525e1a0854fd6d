/*
 * Builds a multipart/form-data body in one growing string. Each add first checks that its content
 * does not hold the current boundary, then writes the part's delimiter, headers and content. The
 * start of every delimiter is recorded, so a boundary change can rewrite the parts already
 * written. Close appends the end delimiter, after which StartPart throws on any further add.
 */
#include "http/MultipartForm.h"

#include "KivTypes.h"

#include <algorithm>
#include <functional>

namespace {

std::string StampedBoundary(TDateTime at) { return std::string(27, '-') + FormatDateTime("mmddyyhhnnsszzz", at); }

bool Holds(std::string_view text, const std::string& what) {
    return std::search(text.begin(), text.end(),
                       std::boyer_moore_horspool_searcher(what.begin(), what.end())) != text.end();
}

}  // namespace

std::string TMultipartForm::HeaderName(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '"') out += "%22";
        else if (c == '\r') out += "%0D";
        else if (c == '\n') out += "%0A";
        else out += c;
    }
    return out;
}

TMultipartForm::TMultipartForm(TDateTime created)
    : created_(created), boundary_(StampedBoundary(created)) {}

TMultipartForm::TMultipartForm() : TMultipartForm(Now()) {}

std::string TMultipartForm::ContentType() const { return "multipart/form-data; boundary=" + boundary_; }

void TMultipartForm::StartPart(std::string_view name) {
    if (closed_) throw EKivException("Formulário de envio já foi fechado");
    // The CRLF before a later delimiter belongs to the delimiter, so the previous value ends
    // exactly at its last byte.
    if (!first_) body_ += "\r\n";
    first_ = false;
    // Recorded before the "--", which is why a rewrite starts two bytes later.
    boundaries_.push_back(body_.size());
    body_ += "--";
    body_ += boundary_;
    body_ += "\r\nContent-Disposition: form-data; name=\"";
    body_ += HeaderName(name);
    body_ += "\"";
}

void TMultipartForm::AvoidBoundaryIn(std::string_view content) {
    if (closed_ || !Holds(content, boundary_)) return;   // a closed form takes no part
    std::string next;
    do {
        // skipped_ keeps counting across calls, and 86400000 ms make one TDateTime day, so each
        // try is a fresh millisecond stamp. The body is checked too, so the new boundary cannot
        // already occur in earlier content.
        next = StampedBoundary(created_ + ++skipped_ / 86400000.0);
    } while (next == boundary_ || Holds(content, next) || Holds(body_, next));
    // Every stamp has the same length: the boundaries are rewritten in place.
    for (size_t at : boundaries_) body_.replace(at + 2, boundary_.size(), next);
    boundary_ = std::move(next);
}

void TMultipartForm::AddFormField(std::string_view name, std::string_view value) {
    AvoidBoundaryIn(value);
    StartPart(name);
    body_ += "\r\n\r\n";
    body_ += value;
}

void TMultipartForm::AddFile(std::string_view name, std::string_view fileName,
                             std::string_view contentType, std::string_view bytes) {
    AvoidBoundaryIn(bytes);
    StartPart(name);
    body_ += "; filename=\"";
    body_ += HeaderName(fileName);
    body_ += "\"\r\nContent-Type: ";
    body_ += HeaderName(contentType);
    body_ += "\r\n\r\n";
    body_ += bytes;
}

void TMultipartForm::Close() {
    if (closed_) return;
    closed_ = true;
    body_ += "\r\n--";
    body_ += boundary_;
    body_ += "--\r\n";
}
