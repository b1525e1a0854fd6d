#include "localdb/dmFireBird.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "ControleUtils.h"
#include "KivText.h"
#include "KivTypes.h"
#include "MD5Digest2002.h"
#include "localdb/LocalDbSchema.h"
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
    static std::atomic<unsigned> modules{0};
    buildingFile_ = std::string(DatabaseFileName) + "." + std::to_string(getpid()) + "-" +
                    std::to_string(time(nullptr)) + "-" + std::to_string(++modules) + ".tmp";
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

bool TdmFireBird::IsBuildingFileName(const std::string& fileName) {
    const std::string prefix = std::string(DatabaseFileName) + ".";
    return fileName.size() > prefix.size() + 4 && fileName.compare(0, prefix.size(), prefix) == 0 &&
           fileName.compare(fileName.size() - 4, 4, ".tmp") == 0;
}

std::string TdmFireBird::ConnectionName(const std::string& fileName) const {
    return "localhost/" + Port + ":" + DataFolder() + fileName;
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

bool TdmFireBird::ShowLoginRefused(const Exception& e) {
    const auto* fb = dynamic_cast<const EFbError*>(&e);
    if (!fb || !fb->LoginRefused() || !LoginRefusedText) return false;
    if (!loginRefusalShown_ && Notifier) Notifier("Atenção!", LoginRefusedText());
    loginRefusalShown_ = true;
    return true;
}

void TdmFireBird::PrepareLocalDatabase() {
    LocalDbBusy = true;
    struct ClearBusy {
        ~ClearBusy() { LocalDbBusy = false; }
    } clearBusy;
    loginRefusalShown_ = false;
    try {
        PrepareSteps();
    } catch (const Exception& e) {
        ShowLoginRefused(e);
        throw;
    }
}

void TdmFireBird::PrepareSteps() {
    const std::string file = DataFolder() + DatabaseFileName;
    if (!Exists(file)) {
        // A new database is built under another name and takes its own only
        // when every script has run: a start stopped half-way leaves no
        // DATA.FDB behind, and the next start builds it again from nothing.
        if (DIR* dir = opendir(DataFolder().c_str())) {
            while (const dirent* e = readdir(dir)) {
                const std::string stale = DataFolder() + e->d_name;
                if (IsBuildingFileName(e->d_name) && unlink(stale.c_str()) != 0)
                    LogText("Error removing " + stale + ": " + std::strerror(errno));
            }
            closedir(dir);
        }
        const std::string building = DataFolder() + buildingFile_;
        CreateLocalDatabase();
        if (Exists(building)) {
            UpgradeLocalDatabase(ConnectionName(buildingFile_));
            FDataBase.Close();
            chmod(building.c_str(), 0660);   // only where this process may
            // Never over a DATA.FDB that another start finished meanwhile.
            int moved = renameat2(AT_FDCWD, building.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE);
            if (moved != 0 && errno == EINVAL && !Exists(file)) moved = std::rename(building.c_str(), file.c_str());
            if (moved != 0 && errno == EEXIST) {
                unlink(building.c_str());
            } else if (moved != 0) {
                throw EInOutError("Não foi possível renomear " + building + ": " + std::strerror(errno));
            }
        }
    }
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
    const std::string building = DataFolder() + buildingFile_;
    try {
        TKivIBDatabase db;
        EnsureDataFolder();
        db.DatabaseName = ConnectionName(buildingFile_);
        db.SQLDialect = 3;
        // Each value is an item of its own in the parameter block: a
        // password is passed as it is, whatever characters it holds.
        db.Params = {"user_name=" + UserName, "password=" + LocalFbPassword, "page_size=4096"};
        db.CreateDatabase();
        db.Close();
    } catch (const Exception& e) {
        if (Exists(building) || ShowLoginRefused(e)) return;
        if (Notifier)
            Notifier("Atenção!", std::string("O arquivo local banco de dados não foi criado.") + "\r" +
                                     "Favor checar se o Firebird está ativo." + "\r" + e.Message + "\r" +
                                     ConnectionName());
    }
}

std::string TdmFireBird::CompleteVersion() {
    TLocalDbCatalog catalog(SQL);
    std::string complete = "0.99";
    for (int i = 0; i < Scripts.Versions().Count(); ++i) {
        const TKivSQLScriptVersion& item = Scripts.Versions().Items(i);
        TStringList statements;
        if (!WkIsql::SplitScript(item.Script, ";", statements)) break;
        for (int j = 0; j < statements.Count(); ++j) {
            const TLocalDbStep step = LocalDbStepOf(statements[j]);
            if (step.CreatesObject() && !catalog.Done(step)) return complete;
        }
        complete = item.Version;
    }
    return complete;
}

void TdmFireBird::ConnectForSchema() {
    if (!FDataBase.Connected()) {
        FDataBase.Params = ConnectParams();
        FDataBase.Open();
    }
    if (!FTransaction.InTransaction()) FTransaction.StartTransaction();
    SQL.SetDatabase(&FDataBase);
    SQL.SetTransaction(&FTransaction);
}

bool TdmFireBird::UpgradeLocalDatabase(const std::string& connectionName) {
    FDataBase.DatabaseName = connectionName;
    FDataBase.Params = ConnectParams();
    FDataBase.LoginPrompt = false;
    FDataBase.Open();
    if (!FDataBase.Connected())
        throw EKivException(std::string("Firebird local não conectado.") + "\r" + "Verifique se o Firebird está ativo.");
    ConnectForSchema();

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
    // The recorded version is trusted only as far as the schema bears it
    // out: a start stopped inside a script leaves that script's first
    // objects without its version, and the old starts that followed went on
    // with the next scripts. The scripts run again from the first one not
    // complete, each skipping the statements whose work is already there.
    const std::string complete = CompleteVersion();
    if (complete < version) version = complete;

    DefaultTrans.SetDefaultDatabase(&FDataBase);
    DDLTrans.SetDefaultDatabase(&FDataBase);
    FDataBase.DefaultTransaction = &DefaultTrans;
    FDataBase.DatabaseName = connectionName;

    IBSQLObj.OnStatementFilter = [this](const std::string& statement) {
        const TLocalDbStep step = LocalDbStepOf(statement);
        if (step.Kind == TLocalDbStep::Other) return true;
        ConnectForSchema();
        return !TLocalDbCatalog(SQL).Done(step);
    };
    struct ClearFilter {
        TWkIBSQLObj& runner;
        ~ClearFilter() { runner.OnStatementFilter = nullptr; }
    } clearFilter{IBSQLObj};

    std::string last;
    for (int i = 0; i < Scripts.Versions().Count(); ++i) {
        TKivSQLScriptVersion& item = Scripts.Versions().Items(i);
        last = item.Version;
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

    // Never go on with a schema the export modules would fail on.
    ConnectForSchema();
    const std::string reached = CompleteVersion();
    if (reached < last)
        throw EKivException("Banco de dados local incompleto: esquema na versão " + reached + " de " + last + ".");
    return true;
}

void TdmFireBird::Migrate(const std::string& storeName, char separator, const std::string& sql,
                          const std::string& table, const std::string& columns,
                          const std::function<std::vector<std::string>(const std::vector<std::string>&)>& values) {
    const std::string store = DataFolder() + storeName;
    if (!Exists(store) || !Exists(DataFolder() + DatabaseFileName)) return;
    SQL.SetDatabase(&FDataBase);
    SQL.SetTransaction(&FTransaction);
    if (!FTransaction.InTransaction()) FTransaction.StartTransaction();
    TStringList lines;
    lines.LoadFromFile(store);

    // The rows go in with one commit, before the store is renamed. A start
    // stopped before that commit left nothing; one stopped between the
    // commit and the rename left every row the store gives: a row already
    // in the table is taken as one of those and not inserted again.
    std::map<std::vector<std::string>, int> present;
    SQL.SetSQL("select " + columns + " from " + table);
    for (SQL.ExecQuery(); !SQL.Eof(); SQL.Next()) {
        std::vector<std::string> row;
        for (int f = 0; f < SQL.FieldCount(); ++f) row.push_back(SQL.Fields(f).AsString());
        ++present[row];
    }
    SQL.Close();

    // The parameters are named as the columns.
    std::vector<std::string> names = SplitAt(columns, ',');
    for (std::string& n : names) n = Trim(n);
    const std::string tail(4, separator);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::vector<std::string> row = values(SplitAt(lines[i] + tail, separator));
        auto found = present.find(row);
        if (found != present.end() && found->second > 0) {
            --found->second;
            continue;
        }
        try {
            if (SQL.SQL() != sql) SQL.SetSQL(sql);   // prepared once for every line
            for (size_t p = 0; p < names.size() && p < row.size(); ++p) SQL.ParamByName(names[p]).AsString(row[p]);
            SQL.ExecQuery();
        } catch (const Exception&) {
            LogText("Error SQL: Insert into " + table + "->" + sql);
        }
    }
    FTransaction.CommitRetaining();
    if (std::rename(store.c_str(), (store + ".conv").c_str()) != 0)
        LogText("Error renaming " + store + ": " + std::strerror(errno));
}

void TdmFireBird::MigrateStoreMd5() {
    Migrate("Store.md5", ':',
            " Insert Into FILES ( MODULO, HASH, PARAMETRO, COMENTARIO ) values  ( :MODULO, :HASH, :PARAMETRO , "
            ":COMENTARIO )",
            "FILES", "MODULO, HASH, PARAMETRO, COMENTARIO", [](const std::vector<std::string>& p) {
                const bool driveLetter = !p[4].empty();
                return std::vector<std::string>{p[0], p[1], driveLetter ? p[2] + ":" + p[3] : p[2],
                                                driveLetter ? p[4] : p[3]};
            });
}

void TdmFireBird::MigrateStoreFoldersMd5() {
    Migrate("StoreFolders.md5", '|',
            " Insert Into FOLDERS ( HASH, FOLDER, DATA_HORA ) values  ( :HASH, :FOLDER, :DATA_HORA )", "FOLDERS",
            "HASH, FOLDER, DATA_HORA", [](const std::vector<std::string>& p) {
                return std::vector<std::string>{MD5StringHex(p[0]), p[0], p[1]};
            });
}
