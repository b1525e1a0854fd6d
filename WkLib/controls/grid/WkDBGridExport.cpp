#include "grid/WkDBGrid.h"

// The grid's worksheet export and its column settings file.

bool TWkDBGrid::ExportGridToXls(const std::string&) { return false; }

void TWkDBGrid::SaveGridAsXls() {}

void TWkDBGrid::RestoreColumnSettings() {}

void TWkDBGrid::StoreColumnSettings() {}
