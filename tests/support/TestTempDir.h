#pragma once
// A private folder under the system's temporary folder (mode 0700), removed
// with its contents when the object goes away.
#include <string>

class TTestTempDir {
public:
    TTestTempDir();
    ~TTestTempDir();
    TTestTempDir(const TTestTempDir&) = delete;
    TTestTempDir& operator=(const TTestTempDir&) = delete;
    const std::string& Path() const { return path_; }   // no trailing '/'
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
