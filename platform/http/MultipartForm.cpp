#include "http/MultipartForm.h"

#include "KivTypes.h"

#include <cmath>
#include <cstdio>

namespace {

// "mmddyyhhnnsszzz" of a TDateTime (days since 1899-12-30, time as fraction).
std::string BoundaryStamp(TDateTime dt) {
    long long ms = std::llround(dt * 86400000.0);
    long long days = ms / 86400000;
    long long msOfDay = ms % 86400000;
    if (msOfDay < 0) { msOfDay += 86400000; --days; }
    // Civil date from a day count (days since 1970-01-01 after shifting).
    long long z = days - 25569 + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long d = doy - (153 * mp + 2) / 5 + 1;
    long long m = mp < 10 ? mp + 3 : mp - 9;
    long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d%02d%03d", static_cast<int>(m), static_cast<int>(d),
                  static_cast<int>(((y % 100) + 100) % 100), static_cast<int>(msOfDay / 3600000),
                  static_cast<int>(msOfDay / 60000 % 60), static_cast<int>(msOfDay / 1000 % 60),
                  static_cast<int>(msOfDay % 1000));
    return buf;
}

std::string HeaderName(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '"') out += "%22";
        else if (c == '\r') out += "%0D";
        else if (c == '\n') out += "%0A";
        else out += c;
    }
    return out;
}

}  // namespace

TMultipartForm::TMultipartForm(TDateTime created)
    : boundary_(std::string(27, '-') + BoundaryStamp(created)) {}

std::string TMultipartForm::ContentType() const { return "multipart/form-data; boundary=" + boundary_; }

void TMultipartForm::StartPart(std::string_view name) {
    if (closed_) throw EKivException("Formulário de envio já foi fechado");
    if (!first_) body_ += "\r\n";
    first_ = false;
    body_ += "--";
    body_ += boundary_;
    body_ += "\r\nContent-Disposition: form-data; name=\"";
    body_ += HeaderName(name);
    body_ += "\"";
}

void TMultipartForm::AddFormField(std::string_view name, std::string_view value) {
    StartPart(name);
    body_ += "\r\n\r\n";
    body_ += value;
}

void TMultipartForm::AddFile(std::string_view name, std::string_view fileName,
                             std::string_view contentType, std::string_view bytes) {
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
