/*
 * Exports the grid's columns and the rows of its data set to a worksheet file, and keeps the
 * column settings in a file per form and grid. ToSettings and FromSettings convert a TWkColumn to
 * and from TWkColumnSettings, storing only what differs from a column's defaults.
 * RestoreColumnSettings computes and remembers settingsPath_, and StoreColumnSettings writes
 * there, so storing does nothing until a restore has run. SaveGridAsXls hands ExportGridToXls to
 * the save dialogs as the writer.
 */
#include "grid/WkDBGrid.h"

// The grid's worksheet export and its column settings file.
#include <QCoreApplication>
#include <QFile>

#include "ControleUtils.h"
#include "worksheet/WkColumnSettings.h"
#include "worksheet/WkXlsExport.h"
#include "worksheet/WkXlsSaveDialog.h"

namespace {

// Converts a Qt string to the file system's 8-bit encoding, for the parts of the settings path.
std::string FsName(const QString& s) { return QFile::encodeName(s).toStdString(); }

// Fills only the settings that differ from a TWkColumn default and leaves the rest as empty
// optionals; Width is the one value always stored.
TWkColumnSettings ToSettings(const TWkColumn& c) {
    TWkColumnSettings s;
    if (!c.FieldName.empty()) s.FieldName = c.FieldName;
    if (!c.Title.empty()) s.TitleCaption = c.Title;
    s.Width = c.Width;
    if (!c.Visible) s.Visible = false;
    if (c.Color != clNone) s.Color = c.Color;
    if (c.Font) {
        const QFont& f = *c.Font;
        // Font style is packed as bits (bold 1, italic 2, underline 4, strike-out 8), so a bold
        // italic font stores 3.
        s.Font = TWkFontSettings{AnsiStr(f.family()), f.pointSize(), 0,
                                 (f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) |
                                     (f.strikeOut() ? 8 : 0)};
    }
    // The title colour the column has when not current: the focus colour of
    // the current column is not kept.
    if (c.BaseTitleColor != clWindowText) s.TitleFont = TWkFontSettings{"", 0, c.BaseTitleColor, 0};
    if (c.CanSelectTitle) s.CanSelectTitle = true;
    if (c.HasEditButton) s.HasEditButton = true;
    if (!c.SecondLine.empty()) s.SecondLine = c.SecondLine;
    if (c.SecondLineColor != clBtnShadow) s.SecondLineColor = c.SecondLineColor;
    return s;
}

// A missing value falls back to the TWkColumn default; field name, title and second line fall back
// to empty strings and Visible to true.
TWkColumn FromSettings(const TWkColumnSettings& s) {
    TWkColumn c;
    c.FieldName = s.FieldName.value_or("");
    c.Title = s.TitleCaption.value_or("");
    if (s.Width) c.Width = *s.Width;
    c.Visible = s.Visible.value_or(true);
    if (s.Color) c.Color = *s.Color;
    if (s.Font) {
        QFont f(QtStr(s.Font->Name));
        // A stored size of 0 or less keeps the font's default point size.
        if (s.Font->Size > 0) f.setPointSize(s.Font->Size);
        f.setBold(s.Font->Style & 1);
        f.setItalic(s.Font->Style & 2);
        f.setUnderline(s.Font->Style & 4);
        f.setStrikeOut(s.Font->Style & 8);
        c.Font = f;
    }
    // The stored title colour becomes both the shown and the base colour, so the column starts out
    // as not current.
    if (s.TitleFont) c.TitleColor = c.BaseTitleColor = s.TitleFont->Color;
    // Carried one by one; the second line's colour is left at its default.
    c.HasEditButton = s.HasEditButton.value_or(false);
    c.CanSelectTitle = s.CanSelectTitle.value_or(false);
    c.SecondLine = s.SecondLine.value_or("");
    return c;
}

}  // namespace

// Returns false when no data source or data set is bound. Every column goes in collection order,
// hidden ones included, with the title the grid shows and the column's Visible flag.
bool TWkDBGrid::ExportGridToXls(const std::string& fileName) {
    if (!DataSource() || !DataSet()) return false;
    std::vector<TXlsGridColumn> cols;
    cols.reserve(ColumnCount());
    for (int i = 0; i < ColumnCount(); ++i) {
        const TWkColumn& c = Column(i);
        cols.push_back({ColumnTitle(i), c.FieldName, c.Visible, c.SecondLine});
    }
    return ExportDataSetToXls(fileName, cols, DataSet(), MultiLine());
}

void TWkDBGrid::SaveGridAsXls() {
    SaveAsXlsWithDialogs([this](const std::string& f) { return ExportGridToXls(f); });
}

// The path is built from the program folder, the application name, the owning window's object name
// (empty when the grid is its own window) and the grid's object name. The path is kept even when
// the read fails, so a later StoreColumnSettings still writes to it.
void TWkDBGrid::RestoreColumnSettings() {
    const QWidget* form = window();
    settingsPath_ = ColumnSettingsPath(GetProgramFolder(), FsName(QCoreApplication::applicationName()),
                                       FsName(form && form != this ? form->objectName() : QString()),
                                       FsName(objectName()));
    std::vector<TWkColumnSettings> read;
    // A missing or unreadable file leaves the current columns unchanged.
    if (!ReadColumnSettingsFile(settingsPath_, read)) return;
    std::vector<TWkColumn> cols;
    cols.reserve(read.size());
    bool secondLine = false;
    for (const TWkColumnSettings& s : read) {
        cols.push_back(FromSettings(s));
        secondLine = secondLine || !cols.back().SecondLine.empty();
    }
    // The columns become explicit and no longer follow the data set's fields.
    SetColumns(std::move(cols));
    // If any column has a second-line field, the grid becomes read-only and multi-line, as
    // SetColumnSecondLine does.
    if (secondLine) {
        SetReadOnly(true);
        SetMultiLine(true);
    }
}

void TWkDBGrid::StoreColumnSettings() {
    // Empty until RestoreColumnSettings has run, so nothing is written before then.
    if (settingsPath_.empty()) return;
    std::vector<TWkColumnSettings> cols;
    for (int i = 0; i < ColumnCount(); ++i) cols.push_back(ToSettings(Column(i)));
    WriteColumnSettingsFile(settingsPath_, cols);
}
