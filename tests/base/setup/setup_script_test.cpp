// scripts/setup.sh on a machine where packages are missing, as root and as a
// user who installs through sudo. Stand-ins for dpkg-query, apt-get, sudo and
// id lie first on PATH and write each call to a log; nothing real is run.
#include "KivUtils.h"
#include "TestTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// One recorded call: the program's name, DEBIAN_FRONTEND as it saw it, and
// its arguments.
struct TCall {
    std::string Program;
    std::string Frontend;
    std::vector<std::string> Args;
};

class SetupScript : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(bin_);
        // Each stand-in writes "name<TAB>frontend<TAB>arg<TAB>arg..." on one line.
        const std::string record =
            "{ printf '%s\\t%s' \"$(basename \"$0\")\" \"${DEBIAN_FRONTEND-}\"; "
            "for a in \"$@\"; do printf '\\t%s' \"$a\"; done; printf '\\n'; } >> '" + log_ + "'\n";
        Tool("apt-get", record + "exit 0\n");
        // sudo -E runs the rest of its line with the caller's environment.
        Tool("sudo", record + "[ \"$1\" = -E ] || exit 97\nshift\nexec \"$@\"\n");
    }

    void Tool(const std::string& name, const std::string& body) {
        const std::string path = bin_ + name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
    }

    // dpkg-query answers "not installed" (exit 1, as for an unknown package)
    // or "install ok installed"; id -u answers uid.
    int Run(int uid, bool missing) {
        const std::string record =
            "for a in \"$@\"; do last=\"$a\"; done\nprintf 'dpkg-query\\t\\t%s\\n' \"$last\" >> '" + log_ + "'\n";
        Tool("dpkg-query", record + (missing ? "exit 1\n" : "printf 'install ok installed'\n"));
        Tool("id", "[ \"$1\" = -u ] && { echo " + std::to_string(uid) + "; exit 0; }\nexit 1\n");
        const char* path = getenv("PATH");
        return RunAndWait("/bin/bash", {WK_SETUP_SCRIPT}, root_,
                          {"PATH=" + bin_ + ":" + (path ? path : "/usr/bin:/bin"), "DEBIAN_FRONTEND="});
    }

    std::vector<TCall> Calls() const {
        std::vector<TCall> calls;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::stringstream s(line);
            for (std::string f; std::getline(s, f, '\t');) fields.push_back(f);
            if (line.ends_with('\t')) fields.emplace_back();
            TCall c;
            c.Program = fields.at(0);
            c.Frontend = fields.size() > 1 ? fields[1] : "";
            c.Args.assign(fields.begin() + std::min<size_t>(2, fields.size()), fields.end());
            calls.push_back(c);
        }
        return calls;
    }

    TTestTempDir tmp_;
    std::string root_ = tmp_.Path() + "/", bin_ = root_ + "bin/", log_ = root_ + "calls.log";
};

TEST_F(SetupScript, InstallsEveryMissingPackageNonInteractivelyAsRootAndThroughSudo) {
    struct Case {
        const char* name;
        int uid;
        bool throughSudo;
    } cases[] = {
        {"as root apt-get runs directly", 0, false},
        {"as a user apt-get runs through sudo -E", 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(log_);
        ASSERT_EQ(Run(c.uid, true), 0);

        std::vector<std::string> queried;
        std::vector<TCall> installs;
        int sudoCalls = 0;
        for (const TCall& call : Calls()) {
            if (call.Program == "dpkg-query") queried.push_back(call.Args.at(0));
            else if (call.Program == "sudo") ++sudoCalls;
            else if (call.Program == "apt-get") installs.push_back(call);
            else ADD_FAILURE() << "unexpected call of " << call.Program;
        }
        ASSERT_GT(queried.size(), 10u);
        // The OCR programs' trained data: Portuguese, and English for the
        // digits they read again.
        for (const char* p : {"cmake", "tesseract-ocr-por", "tesseract-ocr-eng"})
            EXPECT_NE(std::find(queried.begin(), queried.end(), p), queried.end()) << p;
        // Every apt-get call went through sudo -E, or none did.
        EXPECT_EQ(sudoCalls, c.throughSudo ? 2 : 0);

        ASSERT_EQ(installs.size(), 2u);
        EXPECT_EQ(installs[0].Args, (std::vector<std::string>{"update", "-qq"}));
        std::vector<std::string> install{"install", "-y", "-qq"};
        install.insert(install.end(), queried.begin(), queried.end());
        EXPECT_EQ(installs[1].Args, install);
        for (const TCall& call : installs) EXPECT_EQ(call.Frontend, "noninteractive");
    }
}

TEST_F(SetupScript, InstallsNothingWhenEveryPackageIsThere) {
    for (int uid : {0, 1000}) {
        SCOPED_TRACE(uid);
        std::filesystem::remove(log_);
        ASSERT_EQ(Run(uid, false), 0);
        for (const TCall& call : Calls()) EXPECT_EQ(call.Program, "dpkg-query");
        EXPECT_FALSE(Calls().empty());
    }
}

}  // namespace
