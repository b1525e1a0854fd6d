#pragma once
// What each statement of the local database's scripts leaves behind, so a
// start that follows an interrupted creation or upgrade can tell what is
// done and finish the rest.
//
// A kill can stop the scripts after any statement. Every DDL statement is
// committed on its own (AutoDDL), so the database then holds the objects of
// the statements before the kill and none after; the version row is only
// as far as the last "commit work" that ran. The step of a statement names
// the object it creates, or what it writes into VERSAO:
//
//   create table FILES (...)                      -> Table "FILES"
//   create generator GEN_FILES_ID                 -> Generator "GEN_FILES_ID"
//   create trigger TG_FILES for FILES ...         -> Trigger "TG_FILES"
//   create descending index IDX_ID_FILES on ...   -> Index "IDX_ID_FILES"
//   alter table FOLDERS_READ_INDEX add INSTANCIA  -> Column "INSTANCIA" of "FOLDERS_READ_INDEX"
//   insert into VERSAO ...                        -> VersionRow
//   update VERSAO set NUMERO = '1.02' ...         -> VersionNumber "1.02"
//   commit work                                   -> Other (always run)
//
// Names without double quotes are taken in upper case, quoted ones as
// written.
#include <string>
#include <string_view>

class TFbSQL;

struct TLocalDbStep {
    enum TKind { Other, Table, Generator, Trigger, Index, Column, VersionRow, VersionNumber };
    TKind Kind = Other;
    std::string Name;    // the object, the column, or the version number written
    std::string Relation;   // the table of a column
    // A step that creates part of the schema (not the version row).
    bool CreatesObject() const { return Kind >= Table && Kind <= Column; }
};

TLocalDbStep LocalDbStepOf(std::string_view statement);

// Asks the database whether a step is done, through a statement whose
// database and transaction are set (and active).
class TLocalDbCatalog {
public:
    explicit TLocalDbCatalog(TFbSQL& sql) : sql_(sql) {}
    // An object step: the object exists. VersionRow: VERSAO has its row.
    // VersionNumber: the row holds that number or a later one, so writing
    // it again would only move the version back. Other: never done.
    bool Done(const TLocalDbStep& step);
    // The NUMERO of VERSAO's row; empty when there is no table or no row.
    std::string RecordedVersion();

private:
    bool Exists(const std::string& sql, const std::string& a, const std::string& b = "");
    TFbSQL& sql_;
};
