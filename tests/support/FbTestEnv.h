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

// A private folder under /tmp for test databases; removed with its files.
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
