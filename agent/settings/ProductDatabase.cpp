/*
 * Connects to a product database as SYSDBA with a given password, counts MODULO rows for a module
 * id, and disconnects. OpenProductDatabase chains these steps into one probe. It always
 * disconnects at the end, and it returns a default (all false, empty name) probe when the name is
 * empty, the connection fails or a query throws.
 */
#include "settings/ProductDatabase.h"

#include "settings/AgentSettings.h"

// The transaction and the database point at each other before any connection is made, so every
// query built on both shares one transaction.
TProductDatabase::TProductDatabase(std::string password) : Password(std::move(password)) {
    Transaction.SetDefaultDatabase(&Database);
    Transaction.Params = {"read_committed", "rec_version", "nowait"};
    Database.DefaultTransaction = &Transaction;
    Database.SQLDialect = 3;
    Database.LoginPrompt = false;
}

bool TProductDatabase::ConnectProductDatabase(const std::string& connection) {
    try {
        // Any earlier connection is rolled back and closed first, so calling this twice reconnects
        // cleanly.
        DisconnectProductDatabase();
        Database.DatabaseName = connection;
        Database.Params = {"user_name=SYSDBA", "password=" + Password};
        Database.Open();
        return Database.Connected();
    } catch (const std::exception&) {
        return false;
    }
}

void TProductDatabase::DisconnectProductDatabase() {
    if (Transaction.InTransaction()) Transaction.Rollback();
    if (Database.Connected()) Database.Close();
}

bool TProductDatabase::HasProductModule(int id) {
    TWkIBSQL sql(&Database, &Transaction);
    sql.SetSQL("select count(*) as TOT from MODULO M where ID = :ID");
    sql.ParamByName("ID").AsInteger(id);
    sql.ExecQuery();
    // Eof is tested first, so a result with no row counts as the module being absent.
    bool has = !sql.Eof() && sql.FieldByName("TOT").AsInteger() > 0;
    sql.Close();
    return has;
}

TProductProbe OpenProductDatabase(const std::string& productFolder, const std::string& password) {
    TProductProbe probe;
    std::string name = ReadProductDatabaseName(productFolder);
    TProductDatabase db(password);
    if (!name.empty() && db.ConnectProductDatabase(name)) {
        try {
            if (!db.Transaction.InTransaction()) db.Transaction.StartTransaction();
            probe.HasModule8 = db.HasProductModule(8);
            probe.HasModule9 = db.HasProductModule(9);
            // The probe only reads, so its transaction is rolled back rather than committed.
            db.Transaction.Rollback();
            probe.Connected = true;
            probe.DatabaseName = name;
        } catch (const std::exception&) {
            // The probe is reset so a partial result, such as HasModule8 set before module 9
            // threw, is not reported.
            probe = TProductProbe{};
        }
    }
    // The disconnect has its own try, so a failure while closing cannot discard a probe that has
    // already been filled.
    try {
        db.DisconnectProductDatabase();
    } catch (const std::exception&) {
    }
    return probe;
}
