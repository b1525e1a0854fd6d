#pragma once
// The versioned scripts that create and upgrade the local database. They
// are embedded into the program at build time from localdb/sql/.
#include <string_view>

class TWkScriptsSQL;

// Bytes of an embedded script file by its name ("DATA_1.00.sql"), or empty.
std::string_view LocalDbScriptFile(std::string_view fileName);

// Fills the holder with the four items "DATA.SQL", versions "1.00" to "1.03",
// in that order.
void LoadLocalDbScripts(TWkScriptsSQL& scripts);
