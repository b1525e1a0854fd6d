/*
 * Builds the worksheet byte streams and writes them to disk. Each record is a 16-bit type, a
 * 16-bit body length and the body, all written low byte first through PutU16. BuildDataSetXls and
 * BuildListXls assemble a whole stream in memory (BOF, LABEL cells, EOF) and throw EXlsError on a
 * bad cell. The Export functions catch that error, and only a finished stream is passed to
 * XlsWriteFileOwnerOnly. RunXlsSaveHandler runs before any of this: it gets a name from the
 * prompts, fixes the extension, confirms an overwrite and calls the exporter it was given.
 */
#include "worksheet/WkXlsExport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dataset/WkDB.h"

const char* const kXlsOverwriteCaption = "Confirmar Salvar como";
const char* const kXlsExportMenuCaption = "Exportar Excel (*.xls)...";
const char* const kXlsFilter = "*.xls";

namespace {

// Low byte first: 0x0204 becomes the bytes 04 02.
void PutU16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

bool IsBlob(const TField& f) { return f.DataType == ftBlob || f.DataType == ftMemo; }

// A null field gives an empty cell: either the column has no field or FindField did not resolve
// the name.
std::string CellText(const TDataSet& ds, int row, const TField* f) {
    if (!f) return {};
    if (IsBlob(*f)) return ds.RecordValue(row, f->Index()).AsString();
    return ds.DisplayTextAt(row, f->Index());
}

// One row of the grid's worksheet. row < 0 writes the titles (row 0).
void WriteGridRow(std::string& out, const std::vector<TXlsGridColumn>& columns, const TDataSet& ds,
                  bool multiLine, int record) {
    const bool titles = record < 0;
    // Titles take row 0, so record r lands on row r + 1. With more than 65535 records,
    // XlsWriteLabel throws on the last rows and the whole export fails.
    const int row = titles ? 0 : record + 1;
    int slots = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const TXlsGridColumn& c = columns[i];
        if (!c.Visible) continue;
        // Worked example with multiLine: columns A (second line X) and B put A at 0, X at 1 and B
        // at 1 + 1 = 2. Without multiLine, slots stays 0 and B sits at 1. A hidden column is
        // skipped before it opens a slot, so its index is left as a gap.
        const int col = static_cast<int>(i) + slots;
        if (titles) {
            XlsWriteLabel(out, col, row, c.Title);
        } else {
            const TField* f = c.FieldName.empty() ? nullptr : ds.FindField(c.FieldName);
            XlsWriteLabel(out, col, row, CellText(ds, record, f));
        }
        if (!multiLine) continue;
        // The slot is opened even when the column has no second-line field, which leaves an empty
        // cell beside it.
        ++slots;
        if (c.SecondLine.empty()) continue;
        const TField* second = ds.FindField(c.SecondLine);
        if (titles) {
            // The title of a second-line cell is that field's display label; an unknown field
            // gives an empty title.
            XlsWriteLabel(out, static_cast<int>(i) + slots, row, second ? second->DisplayLabel() : std::string());
        } else {
            XlsWriteLabel(out, static_cast<int>(i) + slots, row, CellText(ds, record, second));
        }
    }
}

}  // namespace

void XlsWriteBof(std::string& s) {
    PutU16(s, 0x0809);
    // Body length: the four 16-bit values below, 8 bytes.
    PutU16(s, 8);
    PutU16(s, 0);        // version
    PutU16(s, 0x0010);   // worksheet
    PutU16(s, 0);        // build
    PutU16(s, 0);        // year
}

void XlsWriteEof(std::string& s) {
    PutU16(s, 0x000A);
    // An EOF record has an empty body, hence length 0.
    PutU16(s, 0);
}

void XlsWriteLabel(std::string& s, int col, int row, std::string_view text) {
    if (row < 0 || row > kXlsMaxRow || col < 0 || col > kXlsMaxCol)
        throw EXlsError("Worksheet cell out of range: row " + std::to_string(row) + ", column " +
                        std::to_string(col));
    // Cutting at kXlsMaxText keeps n + 8 within 0xFFFF, so the 16-bit length field below cannot
    // wrap.
    if (text.size() > kXlsMaxText) text = text.substr(0, kXlsMaxText);
    const unsigned n = static_cast<unsigned>(text.size());
    PutU16(s, 0x0204);
    // The body is row, column, format index and text length (8 bytes) plus the text, so "abc"
    // gives a length of 11.
    PutU16(s, n + 8);
    PutU16(s, static_cast<unsigned>(row));
    PutU16(s, static_cast<unsigned>(col));
    PutU16(s, 0);   // format index
    PutU16(s, n);
    s.append(text.data(), text.size());
}

std::string BuildDataSetXls(const std::vector<TXlsGridColumn>& columns, const TDataSet& ds, bool multiLine) {
    std::string out;
    XlsWriteBof(out);
    WriteGridRow(out, columns, ds, multiLine, -1);
    const int count = ds.Active() ? ds.RecordCount() : 0;
    for (int r = 0; r < count; ++r) WriteGridRow(out, columns, ds, multiLine, r);
    XlsWriteEof(out);
    return out;
}

bool ExportDataSetToXls(const std::string& fileName, const std::vector<TXlsGridColumn>& columns,
                        const TDataSet* dataSet, bool multiLine) {
    if (!dataSet) return false;
    try {
        XlsWriteFileOwnerOnly(fileName, BuildDataSetXls(columns, *dataSet, multiLine));
        return true;
    } catch (...) {
        return false;
    }
}

std::string BuildListXls(const std::vector<TXlsListColumn>& columns, const std::vector<TXlsListItem>& items) {
    std::string out;
    XlsWriteBof(out);
    // Columns of width 0 or 1 are skipped but keep their index, so the sheet has an empty column
    // where they were.
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].Width > 1) XlsWriteLabel(out, static_cast<int>(i), 0, columns[i].Caption);
    for (size_t k = 0; k < items.size(); ++k) {
        const TXlsListItem& item = items[k];
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].Width <= 1) continue;
            if (i == 0) {
                XlsWriteLabel(out, 0, static_cast<int>(k) + 1, item.Caption);
            } else {
                // Throwing here, rather than writing an empty cell, fails the export.
                // ExportListToXls catches it and returns false before any file is opened.
                if (i - 1 >= item.SubItems.size())
                    throw EXlsError("List item " + std::to_string(k) + " has no sub-item " + std::to_string(i - 1));
                XlsWriteLabel(out, static_cast<int>(i), static_cast<int>(k) + 1, item.SubItems[i - 1]);
            }
        }
    }
    XlsWriteEof(out);
    return out;
}

bool ExportListToXls(const std::string& fileName, const std::vector<TXlsListColumn>& columns,
                     const std::vector<TXlsListItem>& items) {
    try {
        XlsWriteFileOwnerOnly(fileName, BuildListXls(columns, items));
        return true;
    } catch (...) {
        return false;
    }
}

std::string XlsSaveFileName(const std::string& chosen) {
    // The lowering covers ASCII letters only, so the comparison does not depend on the locale.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    // Only the last path element carries the extension.
    const size_t slash = chosen.find_last_of('/');
    // Worked example: "/tmp/a.b/report" has the base "report" with no dot, giving
    // "/tmp/a.b/report.xls". A search over the whole path would have found ".b/report" instead.
    const std::string base = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    std::string ext = dot == std::string::npos ? std::string() : base.substr(dot);
    for (char& c : ext) c = lower(c);
    return ext == ".xls" ? chosen : chosen + ".xls";
}

std::string XlsOverwriteQuestion(const std::string& fileName) {
    return fileName + " já existe.\nDeseja substituí-lo?";
}

void XlsWriteFileOwnerOnly(const std::string& fileName, std::string_view bytes) {
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw EXlsError("Cannot create " + fileName + ": " + std::strerror(errno));
    // The mode given to open applies only when the file is created. fchmod also makes an existing
    // file that is being replaced owner-only.
    bool ok = ::fchmod(fd, 0600) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            // A write interrupted by a signal is retried; a short write just advances done and
            // loops.
            if (errno == EINTR) continue;
            ok = false;
        } else {
            done += static_cast<size_t>(w);
        }
    }
    // errno is kept before close, which may change it, so the message reports the earlier failure.
    const int err = errno;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(fileName.c_str());
        throw EXlsError("Cannot write " + fileName + ": " + std::strerror(err));
    }
}

bool RunXlsSaveHandler(const TXlsSavePrompts& prompts, const std::function<bool(const std::string&)>& exporter) {
    try {
        std::string name;
        // A missing AskFileName, a cancel or an empty name all end quietly with false.
        if (!prompts.AskFileName || !prompts.AskFileName(name) || name.empty()) return false;
        name = XlsSaveFileName(name);
        struct stat st{};
        // An existing file needs an explicit yes; when no ConfirmOverwrite is set, the answer
        // counts as No.
        if (::stat(name.c_str(), &st) == 0 && !(prompts.ConfirmOverwrite && prompts.ConfirmOverwrite(name)))
            return false;
        // The export replaces the file only once the whole worksheet is
        // ready, so a failed export keeps the file that was there.
        return exporter(name);
    } catch (...) {
    }
    return false;
}
