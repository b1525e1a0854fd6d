#pragma once
// A data set over a Firebird SELECT: opening runs SelectSQL on Database and
// Transaction (connecting and starting them when needed) and keeps every row
// in memory. Edits are written with InsertSQL, ModifySQL and DeleteSQL, whose
// ":FIELD" parameters take the record's values and ":OLD_FIELD" the values
// before the edit; without those texts the data set is read-only.
//
//   TFbDataSet ds;
//   ds.SetDatabase(&db); ds.SetTransaction(&tr);
//   ds.SetSelectSQL("select ID, NOME from CLIENTE where ATIVO = :ATIVO");
//   ds.ParamByName("ATIVO").AsInteger(1);
//   ds.Open();
#include "dataset/WkDB.h"

class TFbDataSet : public TDataSet {
public:
    TFbDataSet();
    ~TFbDataSet() override;

    TFbDatabase* Database() const { return db_; }
    void SetDatabase(TFbDatabase* db);
    TFbTransaction* Transaction() const { return tr_; }
    void SetTransaction(TFbTransaction* tr);

    const std::string& SelectSQL() const { return select_.SQL(); }
    void SetSelectSQL(std::string_view sql);    // parameter values are kept by name
    std::string RefreshSQL, InsertSQL, ModifySQL, DeleteSQL;

    int ParamCount() const { return select_.ParamCount(); }
    TFbValue& Params(int index) { return select_.Params(index); }
    TFbValue& ParamByName(std::string_view name) { return select_.ParamByName(name); }
    TFbValue* FindParam(std::string_view name) { return select_.FindParam(name); }

    bool CanModify() const override;
    std::string Plan() { return select_.Plan(); }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalPost() override;
    void InternalDelete() override;

private:
    void Activate();
    void ApplyUpdate(const std::string& sql, const std::vector<TFbVariant>& values,
                     const std::vector<TFbVariant>& old);
    TFbDatabase* db_ = nullptr;
    TFbTransaction* tr_ = nullptr;
    TFbSQL select_;
};
