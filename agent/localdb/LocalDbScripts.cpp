/*
 * Replaces the holder's items with the four embedded DATA_<version>.sql scripts, in version order
 * and all named DATA.SQL. A missing embedded file raises EKivException instead of leaving a gap.
 */
#include "localdb/LocalDbScripts.h"

#include "KivTypes.h"
#include "scripts/WkScriptsSQL.h"

void LoadLocalDbScripts(TWkScriptsSQL& scripts) {
    scripts.Versions().Clear();
    for (const char* version : {"1.00", "1.01", "1.02", "1.03"}) {
        const std::string file = std::string("DATA_") + version + ".sql";
        const std::string_view text = LocalDbScriptFile(file);
        if (text.empty()) throw EKivException("Script not embedded: " + file);
        TKivSQLScriptVersion& item = scripts.Versions().Add();
        item.Name = "DATA.SQL";
        item.Version = version;
        item.Script.SetText(text);
    }
}
