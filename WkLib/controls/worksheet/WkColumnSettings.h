#pragma once
// The grid's column settings file: "Config/" under the program's folder,
// named application title + form name + grid name + ".grd", in which a grid
// keeps its column layout between runs. No Qt here: the grid turns its
// columns into TWkColumnSettings and back.
//
//   std::string path = ColumnSettingsPath(programDir, "app", "frmMain", "WkDBGrid1");
//   std::vector<TWkColumnSettings> cols;
//   if (ReadColumnSettingsFile(path, cols)) applyToGrid(cols);   // at load
//   WriteColumnSettingsFile(path, columnsOfGrid());              // at destruction
//
// Each property is stored only when set (the grid sets the ones that differ
// from their defaults or were assigned); an unset property is left to the
// grid's own default when read back. Texts are Windows-1252 bytes.
//
// The file is text: a header line "WKGRD 1", then per column a line
// "Column", "Key=Value" lines and a line "End". In values a backslash, a
// carriage return and a line feed are written \\, \r and \n.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TWkFontSettings {
    std::string Name;
    int Size = 8;
    int Color = 0;
    int Style = 0;   // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    bool operator==(const TWkFontSettings&) const = default;
};

struct TWkColumnSettings {
    std::optional<int> Alignment;      // 0 left, 1 right, 2 centre
    std::optional<int> ButtonStyle;
    std::optional<int> Color;
    std::optional<int> DropDownRows;
    std::optional<bool> Expanded;
    std::optional<std::string> FieldName;
    std::optional<TWkFontSettings> Font;
    std::optional<int> ImeMode;
    std::optional<std::string> ImeName;
    std::optional<std::vector<std::string>> PickList;
    std::optional<std::string> PopupMenu;
    std::optional<bool> ReadOnly;
    std::optional<int> TitleAlignment;
    std::optional<std::string> TitleCaption;
    std::optional<int> TitleColor;
    std::optional<TWkFontSettings> TitleFont;
    std::optional<int> Width;
    std::optional<bool> Visible;
    // The in-house column's own properties.
    std::optional<bool> CanSelectTitle;
    std::optional<bool> HasEditButton;
    std::optional<std::string> SecondLine;
    std::optional<int> SecondLineColor;
    bool operator==(const TWkColumnSettings&) const = default;
};

// programDir + "/Config/" + appTitle + formName + gridName + ".grd".
std::string ColumnSettingsPath(const std::string& programDir, const std::string& appTitle,
                               const std::string& formName, const std::string& gridName);

std::string FormatColumnSettings(const std::vector<TWkColumnSettings>& columns);
// False (and out untouched) when the text is not a whole, well-formed file.
bool ParseColumnSettings(std::string_view text, std::vector<TWkColumnSettings>& out);

// Creates the file's folder when missing, then reads the file. False, with
// out untouched, when the file is missing, unreadable or malformed: the grid
// then keeps the columns it has.
bool ReadColumnSettingsFile(const std::string& path, std::vector<TWkColumnSettings>& out);
// Replaces the file as a whole (through a temporary file in the same folder),
// so a failed write never leaves a cut file. An empty path writes nothing.
// False on any failure.
bool WriteColumnSettingsFile(const std::string& path, const std::vector<TWkColumnSettings>& columns);
