// The SQL script runner's text side on an arbitrary script: split into
// statements (with SET TERM), then every statement classified and its
// arguments parsed as the runner would. Nothing touches a database.
#include "FuzzSupport.h"
#include "isql/WkIsqlText.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    TStringList lines;
    lines.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
    TStringList statements;
    (void)WkIsql::SplitScript(lines, ";", statements);
    for (int i = 0; i < statements.Count(); ++i) {
        const std::string& st = statements[i];
        try {
            (void)WkIsql::ClassifyIsqlCommand(st);
        } catch (const std::exception&) {
            // A SET SQL DIALECT without a number: the runner reports it.
        }
        TSQLEvent action;
        TSQLSubEvent object;
        WkIsql::GetDdlObjectType(st, action, object);
        std::string file, params, database;
        (void)WkIsql::ParseCreateDatabase(st, file, params);
        TStringList connect;
        (void)WkIsql::ParseConnect(st, database, connect);
        (void)WkIsql::ParseOnOff(st, "SET ECHO");
    }
    return 0;
}
