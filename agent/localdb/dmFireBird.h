#pragma once
// The agent's local state database "DATA.FDB" in <program folder>Log/Data/,
// served by the local Firebird server: created when missing, brought to the
// newest schema by the versioned scripts, and fed once from the text stores
// of earlier versions ("Store.md5", "StoreFolders.md5").
//
// After PrepareLocalDatabase, FDataBase is disconnected and holds the
// connection name and parameters every export module and window copies to
// open connections of its own.
#include <atomic>
#include <functional>
#include <string>

#include "KivDatabase.h"
#include "isql/WkIBSQLObj.h"
#include "scripts/WkScriptsSQL.h"

class TLogCenter;

// Defaults of the "vantor.ini" settings that replace texts once built in:
// the server administrator's password used when no local password is
// configured, and the text put in front of a configured password before it
// is fingerprinted.
inline constexpr const char* DefaultLocalFbPassword = "plumtrain";
inline constexpr const char* DefaultLocalFbPasswordSeed = "quartzfield";

// The password of the local connection: the default password when nothing
// is configured, else the first 8 characters, in lower case, of the MD5
// fingerprint of seed + configured.
std::string DeriveLocalFbPassword(const std::string& configured,
                                  const std::string& defaultPassword = DefaultLocalFbPassword,
                                  const std::string& seed = DefaultLocalFbPasswordSeed);

// Set while the local database is being prepared: nothing is dispatched
// to worker threads meanwhile.
extern std::atomic<bool> LocalDbBusy;

// Shows a message box with an error icon (the windows provide it; tests
// record what would be shown).
using TLocalDbNotifier = std::function<void(const std::string& caption, const std::string& text)>;

class TdmFireBird {
public:
    // programFolder ends with "/"; empty means GetProgramFolder().
    explicit TdmFireBird(const std::string& programFolder = "");
    ~TdmFireBird();
    TdmFireBird(const TdmFireBird&) = delete;
    TdmFireBird& operator=(const TdmFireBird&) = delete;

    std::string Port = "3050";          // TCP port of the local server
    TLogCenter* Log = nullptr;          // not owned
    // The connection password (DeriveLocalFbPassword of the settings); the
    // database is created with it too. Never written to a log.
    std::string LocalFbPassword = DefaultLocalFbPassword;
    std::string UserName = "SYSDBA";
    TLocalDbNotifier Notifier;
    // What the notifier says, once per preparation, when the server refuses
    // the login (where the password comes from); without it a refusal is
    // shown as any other failure to create the database, and not at all when
    // the database exists.
    std::function<std::string()> LoginRefusedText;

    // Components; FDataBase is what the export modules copy.
    TKivIBDatabase FDataBase;
    TKivIBTransaction FTransaction;
    TKivIBTransaction DefaultTrans;
    TKivIBTransaction DDLTrans;
    TWkIBSQL SQL;
    TWkIBSQLObj IBSQLObj;
    TWkScriptsSQL Scripts;

    // The database file. A new one is built as "DATA.FDB.<start>.tmp", a
    // name of its own for each start: the server may still hold the file a
    // killed start was building while the next start builds its own.
    static constexpr const char* DatabaseFileName = "DATA.FDB";
    static bool IsBuildingFileName(const std::string& fileName);
    // The name this start builds a new database under.
    const std::string& BuildingFileName() const { return buildingFile_; }

    std::string DataFolder() const { return programFolder_ + "Log/Data/"; }
    // "localhost/" + port + ":" + folder + "DATA.FDB" (or the file named).
    std::string ConnectionName(const std::string& fileName = DatabaseFileName) const;

    // Creates, upgrades, reconnects, migrates and disconnects. Errors
    // propagate (a refused login is also shown); LocalDbBusy is cleared on
    // every path. It may be stopped at
    // any point (a kill, a power cut): the next call finishes the work.
    // A missing DATA.FDB is built under BuildingFileName(), which takes its
    // name once every script has run; files a stopped start was building are
    // removed first.
    void PrepareLocalDatabase();
    // Creates the empty database as BuildingFileName(); a failure is shown
    // through the notifier, never raised.
    void CreateLocalDatabase();
    // Connects, finds the schema version and runs the newer scripts: from
    // the version VERSAO records, or from the first script whose objects are
    // not all there when that is earlier, skipping every statement whose
    // work is already done. Raises when the schema is still incomplete.
    bool UpgradeLocalDatabase(const std::string& connectionName);
    // The last script version whose objects, and those of every script
    // before it, all exist; "0.99" when the first script's do not. Needs
    // FDataBase connected.
    std::string CompleteVersion();
    // Position of the named transaction in FDataBase's list, or -1.
    int TransactionIndex(const std::string& name) const;
    void MigrateStoreMd5();
    void MigrateStoreFoldersMd5();

private:
    std::vector<std::string> ConnectParams() const;
    void EnsureDataFolder() const;
    void ConnectForSchema();
    void Migrate(const std::string& storeName, char separator, const std::string& sql, const std::string& table,
                 const std::string& columns,
                 const std::function<std::vector<std::string>(const std::vector<std::string>&)>& values);
    void LogText(const std::string& text);
    void PrepareSteps();
    // Shows a refused login once per preparation (LoginRefusedText); false
    // when it is another error or there is no such text.
    bool ShowLoginRefused(const Exception& e);
    bool loginRefusalShown_ = false;
    std::string programFolder_;
    std::string buildingFile_;
};
