/*
 * Tests PlaceTools, which copies each tool's source into a program folder under its target path,
 * and DefaultToolSources, which lists four tools and where they come from. From the expectations:
 * a target that is already present is left as it is, and an empty or missing source is reported
 * through the callback and skipped. The execute bit is set only when the third field asks for it,
 * no ".part" file is left behind, and the return value counts the files placed.
 */
#include "settings/ToolPlacement.h"

#include "TestTempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode so content comparisons are exact.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ToolPlacement, PlacesMissingToolsAndSkipsTheRest) {
    TTestTempDir tmp;
    const fs::path dir = tmp.Path();
    fs::create_directories(dir / "src");
    fs::create_directories(dir / "prog");
    std::ofstream(dir / "src" / "pdf2txtocr") << "novo";
    std::ofstream(dir / "src" / "por.traineddata") << "dados";
    std::ofstream(dir / "prog" / "Lumetra") << "antigo";   // already placed: left alone
    // The third field asks for the owner execute bit. Lumetra has no source file but is already
    // placed, so it is skipped without a report; only the empty and the absent source are
    // reported.
    std::vector<TToolSource> tools = {
        {"pdf2txtocr", (dir / "src" / "pdf2txtocr").string(), true},
        {"tessdata/por.traineddata", (dir / "src" / "por.traineddata").string(), false},
        {"Lumetra", (dir / "src" / "Lumetra").string(), true},
        {"faltando", "", true},
        {"quebrado", (dir / "src" / "nao_existe").string(), true},
    };
    std::vector<std::string> reports;
    int placed = PlaceTools((dir / "prog").string(), tools, [&](const std::string& m) { reports.push_back(m); });
    EXPECT_EQ(placed, 2);
    EXPECT_EQ(Read(dir / "prog" / "pdf2txtocr"), "novo");
    // A target with a directory part gets that directory created under the program folder.
    EXPECT_EQ(Read(dir / "prog" / "tessdata" / "por.traineddata"), "dados");
    EXPECT_EQ(Read(dir / "prog" / "Lumetra"), "antigo");
    EXPECT_NE(fs::status(dir / "prog" / "pdf2txtocr").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(fs::status(dir / "prog" / "tessdata" / "por.traineddata").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_FALSE(fs::exists(dir / "prog" / "faltando"));
    EXPECT_FALSE(fs::exists(dir / "prog" / "quebrado"));
    for (const auto& e : fs::recursive_directory_iterator(dir / "prog"))
        EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();   // no half-written file
    // A second run has nothing left to place.
    EXPECT_EQ(PlaceTools((dir / "prog").string(), tools), 0);
}

TEST(ToolPlacement, DefaultSourcesNameTheFourTools) {
    // In a folder that does not exist, pdf2txtocr has no source. The trained data comes from
    // SystemTrainedData, which is called with no language for the por target.
    auto tools = DefaultToolSources("/nao/existe");
    ASSERT_EQ(tools.size(), 4u);
    EXPECT_EQ(tools[0].Target, "pdf2txtocr");
    EXPECT_EQ(tools[0].Source, "");
    EXPECT_EQ(tools[1].Target, "tessdata/por.traineddata");
    EXPECT_EQ(tools[1].Source, SystemTrainedData());
    EXPECT_NE(SystemTrainedData(), "");   // tesseract-ocr-por is part of the set-up
    // The English data the OCR programs read doubted digits again with
    // (tesseract-ocr-eng, also part of the set-up).
    EXPECT_EQ(tools[2].Target, "tessdata/eng.traineddata");
    EXPECT_EQ(tools[2].Source, SystemTrainedData("eng"));
    EXPECT_EQ(fs::path(tools[2].Source).filename(), "eng.traineddata");
    EXPECT_EQ(tools[3].Target, "Lumetra");
}

}  // namespace
