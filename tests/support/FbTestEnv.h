#pragma once
// Reaching the test Firebird server (started by scripts/firebird.sh).
//
// Credentials: WK_FB_USER / WK_FB_PASSWORD when set, otherwise the SYSDBA
// password the Debian package keeps in /etc/firebird/3.0/SYSDBA.password.
// Databases live in a private folder that the server's user can write.
#include <string>
#include <vector>

namespace FbTestEnv {
std::string Host();                       // "127.0.0.1/3050"
std::string User();
std::string Password();
std::vector<std::string> ConnectParams(); // user_name=..., password=...

// A database of the test server, through a connection of its own each call
// (databaseName as TFbDatabase::DatabaseName takes it).
// Creates it, then runs each statement in a transaction of its own.
void Create(const std::string& databaseName, const std::vector<std::string>& statements = {});
// Runs each statement in a transaction of its own, committed; statements go
// to the server as written (no :parameters).
void Exec(const std::string& databaseName, const std::vector<std::string>& statements);
// Rows of each query as "a|b|c" lines.
std::vector<std::string> Rows(const std::string& databaseName, const std::vector<std::string>& queries);
std::vector<std::string> Rows(const std::string& databaseName, const std::string& query);
// Drops it; throws what the server says when that fails.
void Drop(const std::string& databaseName);

// A server account allowed to create databases, made through a database
// of its own (adminDatabase) for as long as the object lives. password is
// the SQL string literal, quotes included.
class TServerAccount {
public:
    TServerAccount(const std::string& adminDatabase, const std::string& user, const std::string& passwordLiteral);
    ~TServerAccount();
    TServerAccount(const TServerAccount&) = delete;
    TServerAccount& operator=(const TServerAccount&) = delete;
private:
    std::string admin_, user_;
};

// A private folder under /tmp for test databases; removed with all it holds.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }           // ends with '/'
    std::string DatabaseName(const std::string& file) const;    // Host() + ":" + path + file
private:
    std::string path_;
};
}  // namespace FbTestEnv
