/*
 * Creates a unique folder under the system temporary folder with mkdtemp, and the destructor
 * removes it with its contents.
 */
#include "TestTempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

TTestTempDir::TTestTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "wktest.XXXXXX").string();
    // mkdtemp fills in the X's in place, so tmpl then holds the created folder's path.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TTestTempDir::~TTestTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}
