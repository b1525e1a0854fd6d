#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

// The agent's folders from the top down; a folder may include its own
// headers and those of folders below it, never those of one above or beside
// it at the same height.
const std::map<std::string, int> kHeight = {
    {"app", 6},     {"control", 5}, {"folder", 4},  {"cadastro", 4},
    {"export", 3},  {"settings", 2}, {"localdb", 1}, {"errorlog", 0},
};

}  // namespace

TEST(AgentLayers, NoIncludeRunsUpwards) {
    const std::regex include(R"(#include\s+"(\w+)/)");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(WK_AGENT_DIR)) {
        const fs::path p = entry.path();
        if (p.extension() != ".h" && p.extension() != ".cpp") continue;
        const std::string folder = fs::relative(p, WK_AGENT_DIR).begin()->string();
        const auto mine = kHeight.find(folder);
        ASSERT_NE(mine, kHeight.end()) << "folder without a place in the layers: " << folder;
        ++files;
        std::ifstream in(p);
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const auto theirs = kHeight.find(m[1].str());
            if (theirs == kHeight.end() || theirs->first == folder) continue;
            EXPECT_LT(theirs->second, mine->second) << p << " includes " << m[1].str();
        }
    }
    EXPECT_GT(files, 20);
}
