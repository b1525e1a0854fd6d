#pragma once
// The other products' database: located through the "connection.ini" in
// their folder, connected as SYSDBA with the configured password, and
// probed for the products it holds (module 8: accounting; module 9:
// protocols).
#include "KivDatabase.h"
#include "localdb/dmFireBird.h"

#include <string>

class TProductDatabase {
public:
    explicit TProductDatabase(std::string password = DefaultLocalFbPassword);
    TProductDatabase(const TProductDatabase&) = delete;
    TProductDatabase& operator=(const TProductDatabase&) = delete;

    TKivIBDatabase Database;
    TKivIBTransaction Transaction;   // read_committed, rec_version, nowait
    std::string Password;         // SYSDBA's password there

    // Closes, names and connects; true when connected, false on any error.
    bool ConnectProductDatabase(const std::string& connection);
    void DisconnectProductDatabase();
    // "select count(*) as TOT from MODULO M where ID = :ID" > 0. The
    // transaction must be active.
    bool HasProductModule(int id);
};

// What locating the product database found.
struct TProductProbe {
    bool Connected = false;
    std::string DatabaseName;   // the connection string from connection.ini
    bool HasModule8 = false;
    bool HasModule9 = false;
};

// Reads DATABASENAME from folder/connection.ini, connects, tests modules 8
// and 9 and disconnects. A database that cannot be reached or probed gives
// Connected false (the window then shows ProductDatabaseErrorCaption/Text).
TProductProbe OpenProductDatabase(const std::string& productFolder, const std::string& password);

inline constexpr char ProductDatabaseErrorCaption[] = "Conexão Banco de Dados";
inline constexpr char ProductDatabaseErrorText[] =
    "Não foi possível conectar no banco de\ndados configurado no arquivo \"connection.ini\".";
