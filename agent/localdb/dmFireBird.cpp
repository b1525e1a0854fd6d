#include "localdb/dmFireBird.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ControleUtils.h"
#include "KivText.h"
#include "KivTypes.h"
#include "MD5Digest2002.h"
#include "localdb/LocalDbScripts.h"

std::atomic<bool> LocalDbBusy{false};

namespace {

// The account the local Firebird server runs under.
constexpr const char* kServerAccount = "firebird";

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A POSIX access list giving the owner everything, the server's account
// `perm`, and nobody else anything.
bool SetServerAcl(const std::string& path, uid_t serverUid, uint16_t perm) {
    struct Entry {
        uint16_t tag;
        uint16_t perm;
        uint32_t id;
    };
    constexpr uint32_t kUndefined = 0xFFFFFFFFu;
    const uint32_t header = 2;   // access list format version
    const Entry entries[] = {
        {0x01, 7, kUndefined},     // owner
        {0x02, perm, serverUid},   // the server's account
        {0x04, 0, kUndefined},     // owning group
        {0x10, perm, kUndefined},  // mask
        {0x20, 0, kUndefined},     // others
    };
    std::vector<char> buf(sizeof header + sizeof entries);
    std::memcpy(buf.data(), &header, sizeof header);
    std::memcpy(buf.data() + sizeof header, entries, sizeof entries);
    return setxattr(path.c_str(), "system.posix_acl_access", buf.data(), buf.size(), 0) == 0;
}

// Lets the local server's account pass through `path` (and read and write
// in it when `write`), leaving every other user out: the folder goes to the
// server's group when this process may do that, else it gets an access list
// entry for the server's account.
void GrantServerAccess(const std::string& path, bool write) {
    const passwd* pw = getpwnam(kServerAccount);
    if (!pw) {
        chmod(path.c_str(), 0700);
        return;
    }
    const uid_t serverUid = pw->pw_uid;
    const gid_t serverGid = pw->pw_gid;
    if (chown(path.c_str(), static_cast<uid_t>(-1), serverGid) == 0) {
        chmod(path.c_str(), write ? 0770 : 0710);
        return;
    }
    chmod(path.c_str(), 0700);
    SetServerAcl(path, serverUid, write ? 7 : 1);
}

void MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw EInOutError("Não foi possível criar a pasta " + path + ": " + std::strerror(errno));
}

std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t p = text.find(separator, start);
        if (p == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, p - start));
        start = p + 1;
    }
}

}  // namespace

std::string DeriveLocalFbPassword(const std::string& configured, const std::string& defaultPassword,
                                  const std::string& seed) {
    if (configured.empty()) return defaultPassword;
    return LowerCase(MD5StringHex(seed + configured).substr(0, 8));
}

TdmFireBird::TdmFireBird(const std::string& programFolder)
    : FTransaction(&FDataBase), SQL(&FDataBase, &FTransaction),
      programFolder_(programFolder.empty() ? GetProgramFolder() : programFolder) {
    if (!programFolder_.empty() && programFolder_.back() != '/') programFolder_ += '/';
    FDataBase.SQLDialect = 3;
    FDataBase.LoginPrompt = false;
    FDataBase.Params = ConnectParams();
    for (TFbTransaction* t : {&FTransaction, &DefaultTrans, &DDLTrans}) {
        t->Params = {"read_committed", "rec_version", "nowait"};
        t->DefaultAction = TARollback;
    }
    IBSQLObj.AutoDDL = true;
    IBSQLObj.Statistics = false;
    LoadLocalDbScripts(Scripts);
}

TdmFireBird::~TdmFireBird() {
    try {
        FDataBase.Close();
    } catch (...) {
    }
}

std::string TdmFireBird::ConnectionName() const {
    return "localhost/" + Port + ":" + DataFolder() + "DATA.FDB";
}

std::vector<std::string> TdmFireBird::ConnectParams() const {
    return {"user_name=" + UserName, "password=" + LocalFbPassword};
}

void TdmFireBird::LogText(const std::string& text) {
    if (Log) Log->WriteLog(text);
}

int TdmFireBird::TransactionIndex(const std::string& name) const {
    const TFbTransaction* t = nullptr;
    if (name == "FTransaction") t = &FTransaction;
    else if (name == "DefaultTrans") t = &DefaultTrans;
    else if (name == "DDLTrans") t = &DDLTrans;
    return t ? FDataBase.FindTransaction(t) : -1;
}

// "Log/Data/" under the program folder, reachable by the local server and by
// nobody else.
void TdmFireBird::EnsureDataFolder() const {
    const std::string log = programFolder_ + "Log";
    const std::string data = log + "/Data";
    std::string partial;
    for (const std::string& part : SplitAt(programFolder_, '/')) {
        partial += part + "/";
        if (!part.empty() && !Exists(partial)) MakeFolder(partial);
    }
    MakeFolder(log);
    MakeFolder(data);
    GrantServerAccess(log, false);
    GrantServerAccess(data, true);
}

void TdmFireBird::PrepareLocalDatabase() {
    LocalDbBusy = true;
    struct ClearBusy {
        ~ClearBusy() { LocalDbBusy = false; }
    } clearBusy;

    if (!Exists(DataFolder() + "DATA.FDB")) CreateLocalDatabase();
    UpgradeLocalDatabase(ConnectionName());
    FDataBase.Close();
    FDataBase.Open();
    if (!FTransaction.InTransaction()) FTransaction.StartTransaction();
    MigrateStoreMd5();
    MigrateStoreFoldersMd5();
    if (FTransaction.InTransaction()) FTransaction.Commit();
    FDataBase.Close();
}

void TdmFireBird::CreateLocalDatabase() {
    const std::string name = ConnectionName();
    try {
        TKivIBDatabase db;
        EnsureDataFolder();
        db.DatabaseName = name;
        db.SQLDialect = 3;
        db.Params = {"USER \"" + UserName + "\"", "PASSWORD \"" + LocalFbPassword + "\"", "PAGE_SIZE 4096"};
        db.CreateDatabase();
        db.Close();
        chmod((DataFolder() + "DATA.FDB").c_str(), 0660);   // only where this process may
    } catch (const Exception& e) {
        if (Exists(DataFolder() + "DATA.FDB")) return;
        if (Notifier)
            Notifier("Atenção!", std::string("O arquivo local banco de dados não foi criado.") + "\r" +
                                     "Favor checar se o Firebird está ativo." + "\r" + e.Message + "\r" + name);
    }
}

bool TdmFireBird::UpgradeLocalDatabase(const std::string& connectionName) {
    FDataBase.DatabaseName = connectionName;
    FDataBase.Params = ConnectParams();
    FDataBase.LoginPrompt = false;
    FDataBase.Open();
    if (!FDataBase.Connected())
        throw EKivException(std::string("Firebird local não conectado.") + "\r" + "Verifique se o Firebird está ativo.");
    if (!FTransaction.InTransaction()) FTransaction.StartTransaction();
    SQL.SetDatabase(&FDataBase);
    SQL.SetTransaction(&FTransaction);

    auto selectsOne = [&](const std::string& sql, const std::string& field) {
        SQL.SetSQL(sql);
        SQL.ExecQuery();
        const bool one = !SQL.Eof() && SQL.FieldByName(field).AsInteger() == 1;
        SQL.Close();
        return one;
    };
    std::string version;
    if (selectsOne("SELECT 1 as CREATED FROM rdb$relations WHERE rdb$relation_name = 'FILES'", "CREATED")) {
        if (selectsOne("SELECT 1 as CHECK_UPDATE FROM rdb$relations WHERE rdb$relation_name = 'VERSAO'",
                       "CHECK_UPDATE")) {
            SQL.SetSQL("SELECT NUMERO FROM VERSAO where ID = 1");
            SQL.ExecQuery();
            version = SQL.Eof() ? std::string() : SQL.FieldByName("NUMERO").AsString();
            SQL.Close();
        } else {
            version = "1.00";
        }
    } else {
        version = "0.99";
    }

    DefaultTrans.SetDefaultDatabase(&FDataBase);
    DDLTrans.SetDefaultDatabase(&FDataBase);
    FDataBase.DefaultTransaction = &DefaultTrans;
    FDataBase.DatabaseName = connectionName;

    for (int i = 0; i < Scripts.Versions().Count(); ++i) {
        TKivSQLScriptVersion& item = Scripts.Versions().Items(i);
        if (!FDataBase.Connected()) {
            FDataBase.Params = ConnectParams();
            FDataBase.Open();
        }
        if (!(item.Version > version)) continue;
        IBSQLObj.AutoDDL = true;
        IBSQLObj.DefaultTransIDX = TransactionIndex("DefaultTrans");
        IBSQLObj.DDLTransIDX = TransactionIndex("DDLTrans");
        IBSQLObj.Query = &item.Script;
        IBSQLObj.Database = &FDataBase;
        IBSQLObj.ExecuteScript();
        if (DefaultTrans.InTransaction()) DefaultTrans.Commit();
        if (DDLTrans.InTransaction()) DDLTrans.Commit();
        FDataBase.Close();
    }
    return true;
}

void TdmFireBird::Migrate(const std::string& storeName, char separator, const std::string& sql,
                          const std::string& table,
                          const std::function<void(const std::vector<std::string>&)>& bind) {
    const std::string store = DataFolder() + storeName;
    if (!Exists(store) || !Exists(DataFolder() + "DATA.FDB")) return;
    SQL.SetDatabase(&FDataBase);
    SQL.SetTransaction(&FTransaction);
    TStringList lines;
    lines.LoadFromFile(store);
    const std::string tail(4, separator);
    for (int i = 0; i < lines.Count(); ++i) {
        std::vector<std::string> parts = SplitAt(lines[i] + tail, separator);
        try {
            SQL.SetSQL(sql);
            bind(parts);
            SQL.ExecQuery();
        } catch (const Exception&) {
            LogText("Error SQL: Insert into " + table + "->" + sql);
        }
        FTransaction.CommitRetaining();
    }
    if (std::rename(store.c_str(), (store + ".conv").c_str()) != 0)
        LogText("Error renaming " + store + ": " + std::strerror(errno));
}

void TdmFireBird::MigrateStoreMd5() {
    Migrate("Store.md5", ':',
            " Insert Into FILES ( MODULO, HASH, PARAMETRO, COMENTARIO ) values  ( :MODULO, :HASH, :PARAMETRO , "
            ":COMENTARIO )",
            "FILES", [this](const std::vector<std::string>& p) {
                const bool driveLetter = !p[4].empty();
                SQL.ParamByName("MODULO").AsString(p[0]);
                SQL.ParamByName("HASH").AsString(p[1]);
                SQL.ParamByName("PARAMETRO").AsString(driveLetter ? p[2] + ":" + p[3] : p[2]);
                SQL.ParamByName("COMENTARIO").AsString(driveLetter ? p[4] : p[3]);
            });
}

void TdmFireBird::MigrateStoreFoldersMd5() {
    Migrate("StoreFolders.md5", '|',
            " Insert Into FOLDERS ( HASH, FOLDER, DATA_HORA ) values  ( :HASH, :FOLDER, :DATA_HORA )", "FOLDERS",
            [this](const std::vector<std::string>& p) {
                SQL.ParamByName("HASH").AsString(MD5StringHex(p[0]));
                SQL.ParamByName("FOLDER").AsString(p[0]);
                SQL.ParamByName("DATA_HORA").AsString(p[1]);
            });
}
