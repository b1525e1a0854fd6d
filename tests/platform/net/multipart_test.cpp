/*
 * Tests that TMultipartForm builds multipart/form-data bodies byte for byte. The boundary is 27
 * dashes and a fifteen-digit stamp of the time given to the constructor, or of Clock when none is
 * given. Each AddFormField or AddFile appends a part opened by a delimiter line and a
 * Content-Disposition header, and Close appends the closing delimiter. The cases cover the exact
 * layout, padding of the stamp, escaping of file names, and a boundary that moves on when a part's
 * bytes already hold it.
 */
#include "http/MultipartForm.h"

#include "KivTypes.h"

#include <gtest/gtest.h>

namespace {

// 2026-03-07 14:05:09.042 as days since 1899-12-30.
const TDateTime kCreated = 46088.0 + (14 * 3600000.0 + 5 * 60000.0 + 9 * 1000.0 + 42) / 86400000.0;

// The stamp reads as month, day, two-digit year, hours, minutes, seconds and milliseconds, each
// zero-padded, so kCreated gives 030726140509042.
TEST(MultipartForm, GoldenBytes) {
    TMultipartForm form(kCreated);
    const std::string b = "---------------------------030726140509042";
    EXPECT_EQ(form.Boundary(), b);
    EXPECT_EQ(form.ContentType(), "multipart/form-data; boundary=" + b);
    form.AddFormField("MAX_FILE_SIZE", "67108864");
    // The expected bytes hold ã as the single byte 0xE3 and keep both percent runs untouched, so a
    // value is not read as a format string.
    form.AddFormField("USER", "joão 100%% e 5%");
    form.AddFormField("EMPTY", "");
    // The explicit length of 11 keeps the NUL. The CRLF and "--x" inside the file reach the body
    // unchanged.
    form.AddFile("FILE0", "recibo.pdf", "application/pdf", std::string("%PDF\0\r\n--x", 11));
    form.Close();
    // The second Close adds nothing, since the expected bytes end with a single closing delimiter.
    form.Close();
    const std::string expected =
        "--" + b + "\r\n"
        "Content-Disposition: form-data; name=\"MAX_FILE_SIZE\"\r\n\r\n"
        "67108864"
        "\r\n--" + b + "\r\n"
        "Content-Disposition: form-data; name=\"USER\"\r\n\r\n"
        "jo\xE3o 100%% e 5%"
        "\r\n--" + b + "\r\n"
        "Content-Disposition: form-data; name=\"EMPTY\"\r\n\r\n"
        "\r\n--" + b + "\r\n"
        "Content-Disposition: form-data; name=\"FILE0\"; filename=\"recibo.pdf\"\r\n"
        "Content-Type: application/pdf\r\n\r\n" +
        std::string("%PDF\0\r\n--x", 11) +
        "\r\n--" + b + "--\r\n";
    EXPECT_EQ(form.Body(), expected);
    // Once the form is closed, adding another part throws EKivException.
    EXPECT_THROW(form.AddFormField("LATE", "x"), EKivException);
}

// Every field keeps its full width even when it is zero, and the stamp always follows exactly 27
// dashes. A millisecond of 999 stays three digits.
TEST(MultipartForm, BoundaryStampPadsEveryPart) {
    struct Case { TDateTime at; const char* stamp; } cases[] = {
        {36526.0, "010100000000000"},                                                // 2000-01-01 00:00
        {2.0 + (23 * 3600000.0 + 59 * 60000.0 + 59000.0 + 999) / 86400000.0, "010100235959999"},  // 1900-01-01
        {47848.0 + 0.5, "123130120000000"},                                           // 2030-12-31 12:00
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMultipartForm(c.at).Boundary(), std::string(27, '-') + c.stamp) << c.stamp;
}

// The boundary is fixed when the form is built: resetting the clock afterwards leaves it on the
// fixed stamp.
TEST(MultipartForm, DefaultBoundaryFollowsTheSettableClock) {
    Clock::SetFixed(kCreated);
    TMultipartForm form;
    Clock::Reset();
    EXPECT_EQ(form.Boundary(), std::string(27, '-') + "030726140509042");
}

TEST(MultipartForm, NamesCannotBreakTheirHeader) {
    TMultipartForm form(kCreated);
    form.AddFile("FILE0", "a\"b\r\nContent-Type: x.pdf", "application/pdf", "1");
    // The quote, CR and LF come out as %22, %0D and %0A, so the name can neither close its quotes
    // nor start a header line of its own.
    EXPECT_NE(form.Body().find("filename=\"a%22b%0D%0AContent-Type: x.pdf\"\r\n"), std::string::npos);
}

// A part holding the boundary (the stamp is no secret: it is the clock)
// would end early at a server. The boundary moves on by a millisecond, the
// parts already written with it too, and every part reads back whole.
TEST(MultipartForm, PartHoldingTheBoundaryMovesItOn) {
    const std::string b = "---------------------------030726140509042";
    const std::string next = "---------------------------030726140509043";
    const std::string third = "---------------------------030726140509044";
    struct Case {
        const char* what;
        std::string value;
        std::string file;
        std::string boundary;
    } cases[] = {
        {"value", "x\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"KEY\"\r\n\r\nforged", "", next},
        {"file bytes", "", "%PDF " + b + "--", next},
        {"both stamps", b + " " + next, "", third},
        {"neither", "plain", "%PDF", b},
    };
    for (const Case& c : cases) {
        TMultipartForm form(kCreated);
        form.AddFormField("FIRST", "1");
        form.AddFormField("DATA", c.value);
        form.AddFile("FILE0", "a.pdf", "application/pdf", c.file);
        form.Close();
        // "both stamps" holds the first and the second boundary, so the boundary moves twice, to
        // ...044. "neither" keeps the first. FIRST, written before DATA, is expected with the
        // final boundary.
        ASSERT_EQ(form.Boundary(), c.boundary) << c.what;
        const std::string& d = c.boundary;
        const std::string expected =
            "--" + d + "\r\nContent-Disposition: form-data; name=\"FIRST\"\r\n\r\n1"
            "\r\n--" + d + "\r\nContent-Disposition: form-data; name=\"DATA\"\r\n\r\n" + c.value +
            "\r\n--" + d + "\r\nContent-Disposition: form-data; name=\"FILE0\"; filename=\"a.pdf\"\r\n"
            "Content-Type: application/pdf\r\n\r\n" + c.file +
            "\r\n--" + d + "--\r\n";
        EXPECT_EQ(form.Body(), expected) << c.what;
    }
}

}  // namespace
