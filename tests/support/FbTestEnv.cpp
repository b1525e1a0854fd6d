/*
 * Gives tests the address and credentials of a local Firebird server, and helpers that each open
 * their own connection to create, fill, query and drop databases. It also holds RAII objects for a
 * temporary folder the server can write to and for a server account that lasts as long as the
 * object.
 */
#include "FbTestEnv.h"

#include "firebird/WkFirebird.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace FbTestEnv {
namespace {

// Reads KEY=value lines from the server's password file, dropping trailing CR and spaces and one
// pair of matching quotes, so a line ISC_USER='x' gives x. A missing file or key gives an empty
// string.
std::string FromPasswordFile(const std::string& key) {
    std::ifstream in("/etc/firebird/3.0/SYSDBA.password");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string v = line.substr(key.size() + 1);
        while (!v.empty() && (v.back() == '\r' || v.back() == ' ')) v.pop_back();
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}

}  // namespace

std::string Host() { return "127.0.0.1/3050"; }

std::string User() {
    // A variable that is set but empty is ignored, as if it were unset.
    if (const char* u = std::getenv("WK_FB_USER"); u && *u) return u;
    std::string u = FromPasswordFile("ISC_USER");
    return u.empty() ? "SYSDBA" : u;
}

std::string Password() {
    if (const char* p = std::getenv("WK_FB_PASSWORD"); p && *p) return p;
    // Unlike User there is no fallback here, so an empty result is passed on as an empty password.
    return FromPasswordFile("ISC_PASSWORD");
}

std::vector<std::string> ConnectParams() { return {"user_name=" + User(), "password=" + Password()}; }

TempFolder::TempFolder() {
    char tmpl[] = "/tmp/wkfb-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("cannot create a temporary folder");
    // mkdtemp has filled in the XXXXXX; the trailing '/' lets DatabaseName append a file name
    // directly.
    path_ = std::string(tmpl) + "/";
    // The server runs as its own user: give it the folder.
    bool owned = false;
    if (geteuid() == 0) {
        if (const passwd* pw = getpwnam("firebird")) owned = chown(tmpl, pw->pw_uid, pw->pw_gid) == 0;
    }
    // The mode is 0770 only when the chown worked; otherwise every user gets access, so the
    // server's account can still write there.
    chmod(tmpl, owned ? 0770 : 0777);
}

TempFolder::~TempFolder() {
    // Tests put whole trees here (capture folders, archives, logs): all of it goes.
    std::error_code ec;
    // The trailing '/' is dropped before removal, and the error_code form keeps the destructor
    // from throwing.
    std::filesystem::remove_all(path_.substr(0, path_.size() - 1), ec);
}

std::string TempFolder::DatabaseName(const std::string& file) const { return Host() + ":" + path_ + file; }

namespace {

void Open(TFbDatabase& db, const std::string& databaseName) {
    db.DatabaseName = databaseName;
    db.Params = ConnectParams();
    db.Open();
}

void Run(TFbDatabase& db, const std::vector<std::string>& statements) {
    for (const std::string& sql : statements) {
        TFbTransaction tr(&db);
        tr.StartTransaction();
        TFbSQL q(&db, &tr);
        // Parameter checking is off, so text containing colons is sent as written.
        q.ParamCheck = false;
        q.SetSQL(sql);
        q.ExecQuery();
        q.Close();
        tr.Commit();
    }
}

}  // namespace

void Create(const std::string& databaseName, const std::vector<std::string>& statements) {
    TFbDatabase db;
    db.DatabaseName = databaseName;
    db.Params = ConnectParams();
    db.CreateDatabase();
    Run(db, statements);
}

void Exec(const std::string& databaseName, const std::vector<std::string>& statements) {
    TFbDatabase db;
    Open(db, databaseName);
    Run(db, statements);
}

std::vector<std::string> Rows(const std::string& databaseName, const std::vector<std::string>& queries) {
    TFbDatabase db;
    Open(db, databaseName);
    TFbTransaction tr(&db);
    tr.StartTransaction();
    TFbSQL q(&db, &tr);
    std::vector<std::string> rows;
    for (const std::string& sql : queries) {
        q.SetSQL(sql);
        // Rows from every query go into one list, in order, with nothing marking where one query's
        // rows end; all the queries share one transaction.
        for (q.ExecQuery(); !q.Eof(); q.Next()) {
            std::string row;
            for (int i = 0; i < q.FieldCount(); ++i) row += (i ? "|" : "") + q.Fields(i).AsString();
            rows.push_back(row);
        }
        q.Close();
    }
    return rows;
}

std::vector<std::string> Rows(const std::string& databaseName, const std::string& query) {
    return Rows(databaseName, std::vector<std::string>{query});
}

void Drop(const std::string& databaseName) {
    // Attachments kept open for reuse would hold the database.
    TFbDatabase::CloseIdleAttachments();
    TFbDatabase db;
    Open(db, databaseName);
    db.DropDatabase();
}

TServerAccount::TServerAccount(const std::string& adminDatabase, const std::string& user,
                               const std::string& passwordLiteral)
    : admin_(adminDatabase), user_(user) {
    Create(admin_);
    // The password is pasted into the statement as given, so the caller's literal must carry its
    // own quotes.
    Exec(admin_, {"create user " + user_ + " password " + passwordLiteral, "grant create database to user " + user_});
}

TServerAccount::~TServerAccount() {
    // Errors are swallowed, so a failed cleanup never escapes the destructor.
    try {
        Exec(admin_, {"drop user " + user_});
        Drop(admin_);
    } catch (...) {
    }
}

}  // namespace FbTestEnv
