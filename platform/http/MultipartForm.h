#pragma once
// A multipart/form-data body built in memory, in the exact byte layout the
// web service has always received:
//   boundary  = 27 hyphens + the form's creation time as "mmddyyhhnnsszzz"
//   1st field = "--" B CRLF header CRLF CRLF value
//   later     = CRLF "--" B CRLF header CRLF CRLF value
//   file part = CRLF "--" B CRLF header "; filename=" quoted name CRLF
//               "Content-Type: " type CRLF CRLF bytes
//   end       = CRLF "--" B "--" CRLF
// where header is: Content-Disposition: form-data; name="NAME".
// Values and file bytes go out exactly as given (Windows-1252 text, or the
// UTF-8 JSON). A double quote, CR or LF inside a field or file name is
// written as %22, %0D or %0A so that a name can never end its header early.
// A value or file that holds the boundary would end its part early: then
// the boundary moves on to the stamp of the next millisecond (same form)
// until no part holds it, and the parts already written take the new one.
#include "KivDate.h"

#include <string>
#include <string_view>
#include <vector>

class TMultipartForm {
public:
    // The creation time fixes the boundary: the clock's Now() (settable
    // through Clock::Set) or the given time.
    TMultipartForm();
    explicit TMultipartForm(TDateTime created);

    void AddFormField(std::string_view name, std::string_view value);
    void AddFile(std::string_view name, std::string_view fileName,
                 std::string_view contentType, std::string_view bytes);
    // Appends the end boundary; later calls do nothing.
    void Close();

    const std::string& Boundary() const { return boundary_; }
    // "multipart/form-data; boundary=" + Boundary()
    std::string ContentType() const;
    const std::string& Body() const { return body_; }
    bool Closed() const { return closed_; }

    // A field or file name (or a content type) as its header carries it:
    // '"', CR and LF written as %22, %0D and %0A.
    static std::string HeaderName(std::string_view name);

private:
    void StartPart(std::string_view name);
    // Moves the boundary on until neither the body nor `content` holds it.
    void AvoidBoundaryIn(std::string_view content);
    TDateTime created_;
    int skipped_ = 0;                 // milliseconds the boundary moved on
    std::vector<size_t> boundaries_;  // where each "--" boundary starts in the body
    std::string boundary_;
    std::string body_;
    bool first_ = true;
    bool closed_ = false;
};
