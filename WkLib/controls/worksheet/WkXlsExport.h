#pragma once
// Worksheet export: a minimal BIFF stream of one worksheet with text cells
// only (BOF, one LABEL per cell, EOF), written by the data grid and the list
// view. No Qt here: the grid hands its columns and its data set, the list
// view its columns and items.
//
//   std::vector<TXlsGridColumn> cols = {{"Nome", "NOME"}, {"Valor", "VALOR"}};
//   bool ok = ExportDataSetToXls("/home/u/dados.xls", cols, dataSet, /*multiLine*/ false);
//
// Texts are Windows-1252 bytes and go to the file as they are. Numbers and
// dates are written as the field's display text (every cell is text).
// Worksheet files can hold taxpayer data: they are created owner-only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "KivTypes.h"

class TDataSet;

class EXlsError : public Exception { public: using Exception::Exception; };

// Largest row and column a LABEL record can address, and the longest text
// whose record length still fits its 16-bit length field.
constexpr int kXlsMaxRow = 0xFFFF;
constexpr int kXlsMaxCol = 0xFFFF;
constexpr size_t kXlsMaxText = 0xFFFF - 8;

// Appends one record to a stream.
void XlsWriteBof(std::string& stream);
void XlsWriteEof(std::string& stream);
// One LABEL record. A row or column outside 0..65535 raises EXlsError (it
// would wrap onto another cell); a longer text than kXlsMaxText is cut there.
void XlsWriteLabel(std::string& stream, int col, int row, std::string_view text);

// A grid column as the export sees it.
struct TXlsGridColumn {
    std::string Title;        // title caption
    std::string FieldName;    // empty: a column without a field
    bool Visible = true;
    std::string SecondLine;   // field name shown on the second line, empty: none
};

// The grid's worksheet: row 0 the titles, then one row per record from the
// first to the last. A visible column writes at its collection index plus the
// second-line slots opened so far in the row; with multiLine each visible
// column opens one slot, filled when the column has a second-line field.
// Hidden columns write nothing but keep their index. BLOB and memo fields
// give their value as text, other fields their display text; a column whose
// field is missing gives an empty cell. A closed data set, shown as an empty
// grid, gives the title row alone. The cursor of the data set does not move.
// False when dataSet is null or on any error; a failed export writes nothing
// (the whole stream is built before the file is touched, and a file cut by a
// write error is removed).
bool ExportDataSetToXls(const std::string& fileName, const std::vector<TXlsGridColumn>& columns,
                        const TDataSet* dataSet, bool multiLine);
// The same stream, in memory (raises on error).
std::string BuildDataSetXls(const std::vector<TXlsGridColumn>& columns, const TDataSet& dataSet, bool multiLine);

// A list view column and item.
struct TXlsListColumn {
    std::string Caption;
    int Width = 0;            // a column of width 0 or 1 is left out
};
struct TXlsListItem {
    std::string Caption;
    std::vector<std::string> SubItems;
};

// The list view's worksheet: row 0 the captions of the columns wider than 1
// at their own index, row k + 1 item k (its caption in column 0, sub-item
// i - 1 in column i). An item with fewer sub-items than columns fails the
// export. False on any error, with nothing written.
bool ExportListToXls(const std::string& fileName, const std::vector<TXlsListColumn>& columns,
                     const std::vector<TXlsListItem>& items);
std::string BuildListXls(const std::vector<TXlsListColumn>& columns, const std::vector<TXlsListItem>& items);

// Save handler helpers.
// The name the save handler writes to: ".xls" is appended unless the name
// already ends in ".xls" in any case ("data" -> "data.xls", "data.XLS" kept,
// "data.xlsx" -> "data.xlsx.xls").
std::string XlsSaveFileName(const std::string& chosen);
// The overwrite question's text for an existing file (Windows-1252).
std::string XlsOverwriteQuestion(const std::string& fileName);
extern const char* const kXlsOverwriteCaption;   // "Confirmar Salvar como"
extern const char* const kXlsFilter;             // "*.xls"
extern const char* const kXlsExportMenuCaption;  // "Exportar Excel (*.xls)..."

// The save handler's questions; the grid and the list view use the dialogs
// (WkXlsSaveDialog.h), tests answer them directly.
struct TXlsSavePrompts {
    std::function<bool(std::string& fileName)> AskFileName;           // false: cancelled
    std::function<bool(const std::string& fileName)> ConfirmOverwrite; // true: replace it
};
// Asks for a name (cancel: nothing happens), makes it end in ".xls", asks
// before replacing an existing file (No: nothing happens), then runs the
// export. Its result is not shown (a failed export leaves the file that was
// there); errors are swallowed. True when written.
bool RunXlsSaveHandler(const TXlsSavePrompts& prompts, const std::function<bool(const std::string&)>& exporter);

// Writes bytes to a file created (or replaced) owner-only (mode 0600). The
// name goes straight to the system, never through a shell. On a failure the
// partial file is removed and EXlsError raised.
void XlsWriteFileOwnerOnly(const std::string& fileName, std::string_view bytes);
