#pragma once
// The save handler of the worksheet export with its dialogs: the save-file
// dialog (filter "*.xls") and the overwrite question.
//
//   menu->addAction(QtStr(kXlsExportMenuCaption), [this] {
//       SaveAsXlsWithDialogs([this](const std::string& f) { return ExportGridToXls(f); });
//   });
#include <functional>
#include <string>

#include "worksheet/WkXlsExport.h"

// The prompts showing the dialogs. File names are the file system's bytes.
TXlsSavePrompts XlsDialogPrompts();
// Replaces the prompts used by SaveAsXlsWithDialogs (tests, unattended runs);
// an empty set goes back to the dialogs. Returns the previous set.
TXlsSavePrompts SetXlsSavePrompts(TXlsSavePrompts prompts);
// RunXlsSaveHandler with the dialogs (or the prompts set above).
bool SaveAsXlsWithDialogs(const std::function<bool(const std::string&)>& exporter);
