#pragma once
// TWkDataSet: a statement data set that rewrites its SELECT before opening,
// to apply a sort list of TABLE.FIELD items (OrderByFields) and to cast
// COUNT results to INTEGER.
//
//   TWkDataSet ds;
//   ds.SetDatabase(&db); ds.SetTransaction(&tr);
//   ds.SetSelectSQL("select C.ID, C.NOME from CLIENTE C");
//   ds.SetOrderByFields("CLIENTE.NOME DESC");   // opens ... order by C.NOME DESC
//   ds.Open();
#include <string>
#include <string_view>

#include "KivText.h"
#include "dataset/WkFbDataSet.h"

class TWkSQLGlobals;

class TWkDataSet : public TFbDataSet {
public:
    TWkDataSet();
    ~TWkDataSet() override;

    // Component name; naming a data set whose TableName is empty makes the
    // name its table name (unless it is being loaded from a stored form).
    const std::string& GetName() const { return Name; }
    void SetName(std::string_view name);
    bool Loading = false;       // set while restoring stored properties
    bool DesignMode = false;    // set by a designer: TableName then reads UniqueKeys

    TWkSQLGlobals* SQLGlobals() const { return globals_; }
    void SetSQLGlobals(TWkSQLGlobals* g);   // moves the registration

    const std::string& TableName() const { return tableName_; }
    void SetTableName(std::string_view name);
    TStringList UniqueKeys;     // one line per unique index: its fields joined by ";"
    void SetUniqueKeys(const TStringList& keys) { UniqueKeys = keys; }
    // Reads the table's unique indexes into UniqueKeys (an index on ID alone
    // is left out); the connection and transaction are put back as they were.
    void LoadUniqueKeys();

    const std::string& OrderByFields() const { return orderBy_; }
    void SetOrderByFields(std::string_view v);   // applied at the next Open

    // The select text with its ORDER BY replaced by the sort list.
    virtual std::string BuildOrderedSelectSQL();
    // TABLE.FIELD [ASC|DESC] -> ALIAS.FIELD [ASC|DESC] by the select text's alias.
    std::string QualifyOrderField(const std::string& item) const;

    int LastID() const { return lastId_; }   // the ID field's value before the last close, -1 at first

protected:
    void DoBeforeOpen() override;
    void DoBeforeClose() override;
    void InternalInsert() override;
    void InternalCancel() override;
    void InternalPost() override;

private:
    void ReplaceSelectKeepingParams(const std::string& sql);
    TWkSQLGlobals* globals_ = nullptr;
    std::string tableName_;
    std::string orderBy_;
    bool insertIntoEmpty_ = false;
    int lastId_ = -1;
};

// Text routines of the rewrites.
bool HasUncastCount(const std::string& sql);
std::string CastCountToInteger(const std::string& sql);
bool IsSqlKeyword(const std::string& word);
std::string FieldPartOf(const std::string& item);   // after the first ".", quotes removed
std::string AliasPartOf(const std::string& item);   // before the first ".", quotes removed; "" without a dot
bool IsPlainIdentifier(const std::string& word);
