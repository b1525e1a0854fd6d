#pragma once
// The text side of the SQL script runner: splitting an interactive-SQL
// script into statements, recognising the tool's own commands and parsing
// their arguments. Nothing here touches a database.
#include <functional>
#include <string>
#include <string_view>

#include "KivText.h"
#include "KivTypes.h"

// The runner's error: an error code (48, or 61 for an INPUT file that cannot
// be read), the stage that failed (0-12) and the failing statement, file,
// database name or dialect.
class EISQLException : public Exception {
public:
    EISQLException(int errorCode, std::string detail, unsigned char stage, std::string message)
        : Exception(std::move(message)), Stage(stage), ErrorCode(errorCode), Detail(std::move(detail)) {}
    unsigned char Stage;
    int ErrorCode;
    std::string Detail;
};

// The script tool's own commands, as the classifier tells them apart.
enum class TIsqlCommand {
    Ignored,      // BLOBDUMP, EDIT, EXIT, HELP, QUIT, SHOW
    Input,        // IN / INPUT <file>
    Output,       // OUT / OUTPUT: goes on to the SQL path like any SQL text
    SetCount,
    SetEcho,
    SetList,
    SetPlan,
    SetStats,
    SetTime,
    SetNames,
    SetSqlDialect,
    SetAutoDDL,
    Sql
};

struct TIsqlClassified {
    TIsqlCommand Command = TIsqlCommand::Sql;
    std::string Argument;   // INPUT/OUTPUT file, SET NAMES character set
    bool Switch = true;     // the ON/OFF value of the SET commands
    int Dialect = 0;        // SET SQL DIALECT
};

// Event kinds reported through OnISQLEvent (their ordinals are the
// protocol's numbers).
enum TSQLEvent : int {
    seDrop = 0, seAlter = 1, seConnect = 2, seCreate = 3, seTransaction = 4,
    seOther = 5, seDialect = 6, seDML = 7, seAutoDDL = 8
};
enum TSQLSubEvent : int {
    ssTable = 0, ssTrigger = 1, ssProcedure = 2, ssDomain = 3, ssFilter = 4,
    ssExternal = 5, ssException = 6, ssDatabase = 7, ssNone = 8, ssView = 9,
    ssRole = 10, ssGenerator = 11, ssDialect1 = 12, ssDialect2 = 13,
    ssDialect3 = 14, ssAutoDDL = 15
};

namespace WkIsql {

// Called before every script line and statement so a caller can keep its
// windows alive during a long script. May be empty.
using ProcessMessages = std::function<void()>;

// Splits the lines into statements, starting with the terminator `term`.
// Comments opening a line are skipped (a statement after the comment on the
// same line is kept), "SET TERM" changes the terminator, and the terminator
// only counts outside quoted literals and comments. Returns false when a
// comment is never closed.
bool SplitScript(const TStringList& lines, const std::string& term, TStringList& statements,
                 const ProcessMessages& processMessages = {});

// Which tool command a statement is. A SET SQL DIALECT whose argument is no
// number raises EConvertError.
TIsqlClassified ClassifyIsqlCommand(std::string_view statement);

// "ON" -> true, "OFF" -> false, anything else true; `command` and one blank
// are removed from the upper-cased, trimmed text first.
bool ParseOnOff(std::string_view statement, std::string_view command);
// The number after "SET SQL DIALECT "; EConvertError when it is none.
int ParseSqlDialect(std::string_view statement);

// Action and object of a DDL statement, from its upper-cased first line.
void GetDdlObjectType(std::string_view statement, TSQLEvent& action, TSQLSubEvent& object);

// CREATE DATABASE / CREATE SCHEMA: the file name between the quotes and the
// parameter text after them (double quotes turned into single ones).
bool ParseCreateDatabase(std::string_view statement, std::string& fileName, std::string& params);
// CONNECT: the database name and the connection parameters as NAME=value lines.
bool ParseConnect(std::string_view statement, std::string& databaseName, TStringList& params);

}  // namespace WkIsql
