#include "ini/IniFile.h"

#include "KivTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("wk_ini_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "vantor.ini").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    void Put(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string Get() const {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir;
    std::string file;
};

TEST_F(IniFileTest, ReadsWithProfileRules) {
    Put("; comentario\r\n"
        "ORPHAN=fora\r\n"
        "[Vantor]\r\n"
        "  folder_count =  2  \r\n"
        "FOLDER_INDEX_0=C:\\Pasta, com vírgula\r\n"
        "CHAVE_ACESSO=\"  abc  \"\r\n"
        "SINGLE='x'\r\n"
        "HALF=\"x\r\n"
        "EMPTY=\r\n"
        "DUP=first\r\n"
        "DUP=second\r\n"
        "[ proxy ]\r\n"
        "SERVIDOR=10.0.0.1\r\n"
        "[VANTOR]\r\n"
        "LATE=ignored\r\n");
    TIniFile ini(file);
    struct Case { const char* section; const char* key; const char* expected; } cases[] = {
        {"VANTOR", "FOLDER_COUNT", "2"},
        {"vantor", "Folder_Count", "2"},
        {"VANTOR", "FOLDER_INDEX_0", "C:\\Pasta, com vírgula"},
        {"VANTOR", "CHAVE_ACESSO", "  abc  "},
        {"VANTOR", "SINGLE", "x"},
        {"VANTOR", "HALF", "\"x"},
        {"VANTOR", "EMPTY", ""},
        {"VANTOR", "DUP", "first"},
        {"VANTOR", "MISSING", ""},
        {"VANTOR", "ORPHAN", ""},
        {"VANTOR", "LATE", ""},
        {"PROXY", "servidor", "10.0.0.1"},
        {"NOSECTION", "SERVIDOR", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(ini.ReadString("VANTOR", "MISSING", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("VANTOR", "FOLDER_COUNT", -1), 2);
    EXPECT_EQ(ini.ReadInteger("VANTOR", "SINGLE", -1), -1);
    EXPECT_EQ(ini.ReadInteger("VANTOR", "MISSING", 3050), 3050);
    EXPECT_EQ(ini.ReadString("VANTOR", "EMPTY", "def"), "");
    EXPECT_TRUE(ini.ValueExists("vantor", "empty"));
    EXPECT_FALSE(ini.ValueExists("VANTOR", "MISSING"));
    EXPECT_TRUE(ini.SectionExists("Proxy"));
    EXPECT_EQ(ini.ReadSection("VANTOR"),
              (std::vector<std::string>{"folder_count", "FOLDER_INDEX_0", "CHAVE_ACESSO", "SINGLE", "HALF",
                                        "EMPTY", "DUP"}));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Vantor", "proxy"}));
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndFirstWriteCreatesIt) {
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("VANTOR", "DEBUG"), "");
    EXPECT_FALSE(ini.SectionExists("VANTOR"));
    ini.WriteString("VANTOR", "CHAVE_ACESSO", "k");
    EXPECT_EQ(Get(), "[VANTOR]\r\nCHAVE_ACESSO=k\r\n");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(IniFileTest, WritesKeepEverythingElse) {
    Put("; cabeçalho\n"
        "[VANTOR]\n"
        "Folder_Count=1\n"
        "; nota sobre pastas\n"
        "UNKNOWN_KEY=fica\n"
        "\n"
        "[PROXY]\n"
        "SERVIDOR=\n");
    TIniFile ini(file);
    ini.WriteString("vantor", "FOLDER_COUNT", "3");        // in place, the file's spelling kept
    ini.WriteString("VANTOR", "PASTA_CAPTURA", "/home/x");  // after the section's last key
    ini.WriteString("proxy", "PORTA", "8080");
    ini.WriteString("NOVA", "K", "v");                      // new section at the end
    EXPECT_EQ(Get(),
              "; cabeçalho\n"
              "[VANTOR]\n"
              "Folder_Count=3\n"
              "; nota sobre pastas\n"
              "UNKNOWN_KEY=fica\n"
              "PASTA_CAPTURA=/home/x\n"
              "\n"
              "[PROXY]\n"
              "SERVIDOR=\n"
              "PORTA=8080\n"
              "\n"
              "[NOVA]\n"
              "K=v\n");
    ini.DeleteKey("VANTOR", "unknown_key");
    ini.EraseSection("proxy");
    EXPECT_EQ(Get(),
              "; cabeçalho\n"
              "[VANTOR]\n"
              "Folder_Count=3\n"
              "; nota sobre pastas\n"
              "PASTA_CAPTURA=/home/x\n"
              "\n"
              "[NOVA]\n"
              "K=v\n");
}

TEST_F(IniFileTest, CrLfFileStaysCrLfAndPermissionsStay) {
    Put("[VANTOR]\r\nA=1\r\n");
    chmod(file.c_str(), 0640);
    TIniFile(file).WriteString("VANTOR", "B", "2");
    EXPECT_EQ(Get(), "[VANTOR]\r\nA=1\r\nB=2\r\n");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left
}

TEST_F(IniFileTest, RefusesTextThatWouldForgeLines) {
    TIniFile ini(file);
    EXPECT_THROW(ini.WriteString("VANTOR", "CHAVE_ACESSO", "abc\r\nDEBUG=ATIVO"), EKivException);
    EXPECT_THROW(ini.WriteString("VANTOR", "A=B", "x"), EKivException);
    EXPECT_THROW(ini.WriteString("VAN]\nTOR", "A", "x"), EKivException);
    EXPECT_THROW(ini.WriteString("VANTOR", "", "x"), EKivException);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(IniFileTest, WriteToUnwritableFolderRaises) {
    TIniFile ini((dir / "nao_existe" / "vantor.ini").string());
    EXPECT_THROW(ini.WriteString("VANTOR", "A", "1"), EKivException);
}

// A file this account cannot read (left by another account) is never
// replaced by one holding only the key being written: the write raises and
// the file stays as it was.
TEST_F(IniFileTest, WriteRefusesAFileItCannotRead) {
    const std::string text = "[VANTOR]\r\nCHAVE_ACESSO=k\r\nFOLDER_COUNT=1\r\n";
    Put(text);
    chmod(dir.c_str(), 0777);
    chmod(file.c_str(), geteuid() == 0 ? 0600 : 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0) setfsuid(65534);   // root's file rights dropped
        int rc = 3;
        try {
            TIniFile(file).WriteString("VANTOR", "DEBUG", "ATIVO");
            rc = 1;
        } catch (const EKivException&) {
            rc = 0;
        } catch (...) {
            rc = 2;
        }
        _exit(rc);
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod(file.c_str(), 0600);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(Get(), text);
}

// A reader running beside a writer sees either the old or the new file,
// never a half-written one.
TEST_F(IniFileTest, ReaderNeverSeesHalfAFile) {
    std::string big(4000, 'x');
    Put("[VANTOR]\nPAD=" + big + "\nCHAVE_ACESSO=k\n");
    std::atomic<bool> done{false};
    std::atomic<int> misses{0};
    std::thread reader([&] {
        TIniFile ini(file);
        while (!done)
            if (ini.ReadString("VANTOR", "CHAVE_ACESSO") != "k") ++misses;
    });
    TIniFile writer(file);
    for (int i = 0; i < 200; ++i) writer.WriteString("VANTOR", "PAD", big + std::to_string(i));
    done = true;
    reader.join();
    EXPECT_EQ(misses, 0);
}

}  // namespace
