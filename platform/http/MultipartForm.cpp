#include "http/MultipartForm.h"

#include "KivTypes.h"

namespace {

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
    : boundary_(std::string(27, '-') + FormatDateTime("mmddyyhhnnsszzz", created)) {}

TMultipartForm::TMultipartForm() : TMultipartForm(Now()) {}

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
