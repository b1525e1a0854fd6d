#include "ini/IniFile.h"

#include "KivTypes.h"
#include "TestTempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <csignal>
#include <cstring>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override { file = (dir / "vantor.ini").string(); }
    void Put(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string Get() const {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static struct stat Stat(const fs::path& p) {
        struct stat st {};
        stat(p.c_str(), &st);
        return st;
    }
    // Runs f in a child process; true when it exited 0.
    template <class F>
    static bool InChild(F f) {
        const pid_t child = fork();
        if (child == 0) _exit(f());
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    TTestTempDir tmp;
    fs::path dir = tmp.Path();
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

namespace {

// A value ends at its first NUL byte, as a profile read hands it over; the
// keys after it are read as usual. A written text ends at its first NUL too,
// as the C string a profile write takes.
TEST_F(IniFileTest, ValueEndsAtTheFirstNul) {
    Put(std::string("[VANTOR]\r\n"
                    "CHAVE_ACESSO=abc\0DEBUG=ATIVO\r\n"
                    "URL_SERVICO=  host\0  \r\n"
                    "QUOTED=\"x\0y\"\r\n"
                    "ONLY=\0\r\n"
                    "AFTER=ok\r\n",
                    95));
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("VANTOR", "CHAVE_ACESSO"), "abc");
    EXPECT_EQ(ini.ReadString("VANTOR", "URL_SERVICO"), "host");
    EXPECT_EQ(ini.ReadString("VANTOR", "QUOTED"), "\"x");
    EXPECT_EQ(ini.ReadString("VANTOR", "ONLY", "def"), "");
    EXPECT_EQ(ini.ReadString("VANTOR", "AFTER"), "ok");
    EXPECT_EQ(ini.ReadString("VANTOR", "DEBUG"), "");
    const std::string before = Get();
    // Another key written keeps the lines with a NUL as they were.
    ini.WriteString("VANTOR", std::string("AFTER\0=x", 8), std::string("novo\0\r\nDEBUG=ATIVO", 17));
    EXPECT_EQ(Get(), std::string(before).replace(before.find("AFTER=ok"), 8, "AFTER=novo"));
    EXPECT_EQ(ini.ReadString("VANTOR", "DEBUG"), "");
}

// Notepad's "UTF-8" puts a byte order mark in front: the file stays UTF-8,
// its values reach the program in Windows-1252 and what is written goes in
// as UTF-8. A value already in Windows-1252 (written by an older version)
// is read as it stands.
TEST_F(IniFileTest, Utf8FileWithByteOrderMark) {
    Put("\xEF\xBB\xBF[VANTOR]\r\nPASTA_CAPTURA=/dados/Declara\xC3\xA7\xC3\xB5""es\r\nPASTA_RETORNO=/dados/Cora\xE7\xE3o\r\n");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("vantor", "PASTA_CAPTURA"), "/dados/Declarações");
    EXPECT_EQ(ini.ReadString("VANTOR", "PASTA_RETORNO"), "/dados/Coração");
    EXPECT_EQ(ini.Status().State, TIniFileState::Ready);
    ini.WriteString("VANTOR", "LOCAL_INI", "/opt/Módulos");
    EXPECT_EQ(Get(), "\xEF\xBB\xBF[VANTOR]\r\nPASTA_CAPTURA=/dados/Declara\xC3\xA7\xC3\xB5""es\r\n"
                     "PASTA_RETORNO=/dados/Cora\xE7\xE3o\r\nLOCAL_INI=/opt/M\xC3\xB3""dulos\r\n");
    EXPECT_EQ(ini.ReadString("VANTOR", "LOCAL_INI"), "/opt/Módulos");
}

// In a UTF-8 file, a section or key name that is not valid UTF-8 (typed in
// Windows-1252 after the mark) is listed as it stands, and can be read and
// written under that listed name.
TEST_F(IniFileTest, Utf8FileNamesThatAreNotUtf8CanBeReadAsListed) {
    Put("\xEF\xBB\xBF[Se\xE7\xE3o]\r\nCHAVE_\xC9=1\r\n[T\r\xBF\r\n");
    TIniFile ini(file);
    const std::vector<std::string> sections = ini.ReadSections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0], "Se\xE7\xE3o");
    for (const std::string& section : sections) EXPECT_TRUE(ini.SectionExists(section)) << section;
    ASSERT_EQ(ini.ReadSection(sections[0]), std::vector<std::string>{"CHAVE_\xC9"});
    EXPECT_TRUE(ini.ValueExists(sections[0], "CHAVE_\xC9"));
    EXPECT_EQ(ini.ReadString(sections[0], "CHAVE_\xC9"), "1");
    ini.WriteString(sections[0], "CHAVE_\xC9", "2");
    EXPECT_EQ(ini.ReadString(sections[0], "CHAVE_\xC9"), "2");
    EXPECT_EQ(Get(), "\xEF\xBB\xBF[Se\xE7\xE3o]\r\nCHAVE_\xC9=2\r\n[T\r\xBF\r\n");
}

// A file whose first bytes are NUL bytes would look like UTF-16 once a key
// is added after them, and the key would never read back: the write is
// refused and the file stays as it is.
TEST_F(IniFileTest, WriteThatWouldLookUtf16IsRefused) {
    const std::string odd("\0\2\0", 3);
    Put(odd);
    TIniFile ini(file);
    EXPECT_THROW(ini.WriteString("VANTOR", "URL_SERVICO", "https://x"), EKivException);
    EXPECT_EQ(Get(), odd);
}

// A file saved as UTF-16 is not Windows-1252 text: it has no keys for the
// program, Status() says what it is, and no write touches it.
TEST_F(IniFileTest, Utf16FileIsNeverWritten) {
    auto utf16 = [](const std::string& ascii, bool bigEndian, bool bom) {
        std::string out = bom ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    const std::string text = "[VANTOR]\r\nCHAVE_ACESSO=k\r\n";
    for (bool be : {false, true})
        for (bool bom : {true, false}) {
            SCOPED_TRACE(std::string(be ? "BE" : "LE") + (bom ? " with BOM" : " without BOM"));
            Put(utf16(text, be, bom));
            const std::string before = Get();
            TIniFile ini(file);
            EXPECT_EQ(ini.Status().State, TIniFileState::Utf16);
            EXPECT_FALSE(ini.SectionExists("VANTOR"));
            EXPECT_EQ(ini.ReadString("VANTOR", "CHAVE_ACESSO"), "");
            EXPECT_THROW(ini.WriteString("VANTOR", "LUMETRA", "ATIVO"), EKivException);
            EXPECT_THROW(ini.DeleteLinesContaining({"FOLDER_COUNT"}), EKivException);
            EXPECT_EQ(Get(), before);
        }
}

TEST_F(IniFileTest, StatusTellsWhatTheFileIs) {
    EXPECT_EQ(TIniFile(file).Status().State, TIniFileState::Missing);
    struct Case {
        const char* name;
        std::string text;
        TIniFileState state;
    } cases[] = {
        {"empty", "", TIniFileState::Empty},
        {"blanks", " \r\n\t\r\n", TIniFileState::Empty},
        {"zeros left by a crash", std::string(64, '\0'), TIniFileState::Empty},
        {"byte order mark only", "\xEF\xBB\xBF", TIniFileState::Empty},
        {"comment only", "; nada\r\n", TIniFileState::Ready},
        {"text", "[VANTOR]\r\n", TIniFileState::Ready},
        {"leading zero byte", std::string("\0[VANTOR]\r\n", 11), TIniFileState::Ready},
    };
    for (const Case& c : cases) {
        Put(c.text);
        EXPECT_EQ(TIniFile(file).Status().State, c.state) << c.name;
    }
    EXPECT_EQ(TIniFile(file).Status().Target, file);

    fs::remove(file);
    fs::create_directory(file);
    TIniFileStatus s = TIniFile(file).Status();
    EXPECT_EQ(s.State, TIniFileState::NotAFile);
    EXPECT_EQ(s.Error, EISDIR);
    fs::remove(file);

    fs::create_symlink(dir / "elsewhere.ini", file);
    s = TIniFile(file).Status();
    EXPECT_EQ(s.State, TIniFileState::BrokenLink);
    EXPECT_EQ(s.Target, (dir / "elsewhere.ini").string());
    Put("[VANTOR]\r\n");   // through the link
    s = TIniFile(file).Status();
    EXPECT_EQ(s.State, TIniFileState::Ready);
    EXPECT_EQ(s.Target, (dir / "elsewhere.ini").string());
}

// A folder or a pipe by the file's name reads as no keys, without hanging,
// and is never written.
TEST_F(IniFileTest, FolderOrPipeByTheName) {
    fs::create_directory(file);
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("VANTOR", "PORT_LOCALHOST_FB", "3050"), "3050");
    EXPECT_THROW(ini.WriteString("VANTOR", "A", "1"), EKivException);
    EXPECT_TRUE(fs::is_directory(file));
    fs::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(ini.ReadString("VANTOR", "A"), "");
    EXPECT_EQ(ini.Status().State, TIniFileState::NotAFile);
    EXPECT_THROW(ini.WriteString("VANTOR", "A", "1"), EKivException);
    EXPECT_TRUE(fs::is_fifo(file));
}

// A read-only file is reported and left alone; a write that changes no value
// is no write, so a file made read-only on purpose raises nothing then.
TEST_F(IniFileTest, ReadOnlyFileIsLeftAlone) {
    const std::string text = "[VANTOR]\r\nCHAVE_ACESSO=k\r\n";
    Put(text);
    chmod(file.c_str(), 0444);
    const ino_t inode = Stat(file).st_ino;
    TIniFile ini(file);
    try {
        ini.WriteString("VANTOR", "CHAVE_ACESSO", "outra");
        ADD_FAILURE() << "a read-only file was written";
    } catch (const EKivException& e) {
        EXPECT_NE(std::string(e.what()).find("somente leitura"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
    EXPECT_NO_THROW(ini.WriteString("VANTOR", "chave_acesso", "k"));
    EXPECT_EQ(Get(), text);
    EXPECT_EQ(Stat(file).st_ino, inode);
    EXPECT_EQ(Stat(file).st_mode & 0777, 0444u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // Writable by its owner only, and this account is not the owner: the
    // folder would let it replace the file, but the file is not its to change.
    chmod(file.c_str(), 0644);
    chmod(dir.c_str(), 0777);
    EXPECT_TRUE(InChild([&] {
        if (geteuid() == 0) setfsuid(65534);
        try {
            TIniFile(file).WriteString("VANTOR", "CHAVE_ACESSO", "outra");
            return 1;
        } catch (const EKivException&) {
            return 0;
        }
    }));
    EXPECT_EQ(Get(), text);
    EXPECT_EQ(Stat(file).st_ino, inode);
}

// Links are written through: the file they lead to gets the new text, and
// the links stay links.
TEST_F(IniFileTest, SymbolicLinksAreWrittenThrough) {
    fs::create_directories(dir / "shared" / "conf");
    const fs::path real = dir / "shared" / "conf" / "vantor.ini";
    std::ofstream(real, std::ios::binary) << "[VANTOR]\r\nA=1\r\n";
    chmod(real.c_str(), 0640);
    fs::create_symlink("conf/vantor.ini", dir / "shared" / "middle.ini");   // relative
    fs::create_symlink(dir / "shared" / "middle.ini", file);                 // absolute, to a link
    TIniFile ini(file);
    ini.WriteString("VANTOR", "B", "2");
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_TRUE(fs::is_symlink(dir / "shared" / "middle.ini"));
    EXPECT_EQ(Read(real), "[VANTOR]\r\nA=1\r\nB=2\r\n");
    EXPECT_EQ(Stat(real).st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "shared" / "conf"), fs::directory_iterator()), 1);

    // A link to a file not there yet: the file is made where the link points.
    fs::remove(file);
    fs::create_symlink("shared/new.ini", file);
    ini.WriteString("VANTOR", "C", "3");
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(Read(dir / "shared" / "new.ini"), "[VANTOR]\r\nC=3\r\n");

    // A loop of links is an error, and the links stay.
    fs::remove(file);
    fs::create_symlink("loop2.ini", file);
    fs::create_symlink("vantor.ini", dir / "loop2.ini");
    EXPECT_THROW(ini.WriteString("VANTOR", "C", "3"), EKivException);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_TRUE(fs::is_symlink(dir / "loop2.ini"));
}

// The new file keeps owner, group, permission bits and access list; when
// the group cannot be kept, the group loses its rights rather than give them
// to another group.
TEST_F(IniFileTest, RightsAreKeptAndNeverWidened) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
    Put("[VANTOR]\r\nA=1\r\n");
    ASSERT_EQ(chown(file.c_str(), 1234, 5678), 0);
    chmod(file.c_str(), 0640);
    TIniFile(file).WriteString("VANTOR", "A", "2");
    struct stat st = Stat(file);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // The owner writes, without being a member of the file's group.
    ASSERT_EQ(chown(file.c_str(), 65534, 5678), 0);
    chmod(dir.c_str(), 0777);
    EXPECT_TRUE(InChild([&] {
        setfsuid(65534);
        setfsgid(65534);
        TIniFile(file).WriteString("VANTOR", "A", "3");
        return 0;
    }));
    st = Stat(file);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_NE(st.st_gid, 5678u);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(TIniFile(file).ReadString("VANTOR", "A"), "3");

    // An access list: user 1234 may read, the owning group nothing.
    ASSERT_EQ(chown(file.c_str(), 0, 0), 0);
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const uint32_t version = 2;
    const Entry entries[] = {{0x01, 6, 0xFFFFFFFF}, {0x02, 4, 1234}, {0x04, 0, 0xFFFFFFFF},
                             {0x10, 4, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
    std::string acl(reinterpret_cast<const char*>(&version), 4);
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    if (setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
    TIniFile(file).WriteString("VANTOR", "A", "4");
    std::string kept(acl.size(), '\0');
    EXPECT_EQ(getxattr(file.c_str(), "system.posix_acl_access", kept.data(), kept.size()),
              static_cast<ssize_t>(acl.size()));
    EXPECT_EQ(kept, acl);
    EXPECT_EQ(Stat(file).st_mode & 0777, 0640u);   // the group bits are the list's mask
}

// A write that fails half-way (a full disk) leaves the old file whole and no
// file aside.
TEST_F(IniFileTest, FailedWriteLeavesTheOldFile) {
    const std::string text = "[VANTOR]\r\nCHAVE_ACESSO=k\r\nFOLDER_COUNT=1\r\n";
    Put(text);
    EXPECT_TRUE(InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            TIniFile(file).WriteString("VANTOR", "PASTA_CAPTURA", std::string(200, 'p'));
            return 1;
        } catch (const EKivException&) {
            return 0;
        }
    }));
    EXPECT_EQ(Get(), text);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Held: reads once, writes in memory, one swap at UpdateFile(), and none
// when the values end as they were (lines deleted and written again).
TEST_F(IniFileTest, HeldTextIsWrittenOnceAndOnlyWhenAValueChanged) {
    Put("[VANTOR]\r\nFOLDER_COUNT=1\r\nFOLDER_INDEX_0=/a\r\nSUBFOLDER_INDEX_0=S\r\nCHAVE_ACESSO=k\r\n"
        "; FOLDER_INDEX_ nota\r\n");
    const ino_t inode = Stat(file).st_ino;
    TIniFile ini(file);
    ini.Hold();
    ini.DeleteLinesContaining({"FOLDER_COUNT", "FOLDER_INDEX_"});
    EXPECT_EQ(ini.ReadString("VANTOR", "FOLDER_INDEX_0"), "");
    EXPECT_EQ(TIniFile(file).ReadString("VANTOR", "FOLDER_INDEX_0"), "/a");   // not written yet
    ini.WriteString("VANTOR", "FOLDER_INDEX_0", "/a");
    ini.WriteString("VANTOR", "SUBFOLDER_INDEX_0", "S");
    ini.WriteInteger("VANTOR", "FOLDER_COUNT", 1);
    ini.UpdateFile();
    EXPECT_EQ(Stat(file).st_ino, inode);

    ini.DeleteLinesContaining({"FOLDER_COUNT", "FOLDER_INDEX_"});
    ini.WriteInteger("VANTOR", "FOLDER_COUNT", 0);
    ini.UpdateFile();
    EXPECT_NE(Stat(file).st_ino, inode);
    EXPECT_EQ(Get(), "[VANTOR]\r\nCHAVE_ACESSO=k\r\nFOLDER_COUNT=0\r\n");
}

// Very long lines are read and written whole, in time linear in the file.
TEST_F(IniFileTest, VeryLongLines) {
    const std::string longValue(8 << 20, 'v');
    Put("; " + std::string(8 << 20, 'c') + "\r\n[VANTOR]\r\nLONG=" + longValue + "\r\nA=1\r\n");
    const auto start = std::chrono::steady_clock::now();
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("VANTOR", "A"), "1");
    EXPECT_EQ(ini.ReadString("VANTOR", "LONG").size(), longValue.size());
    ini.WriteString("VANTOR", "A", "2");
    EXPECT_EQ(ini.ReadString("VANTOR", "A"), "2");
    EXPECT_EQ(ini.ReadString("VANTOR", "LONG"), longValue);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// A writer killed at any moment leaves the old file or the new one, whole.
TEST_F(IniFileTest, KilledWriterLeavesAWholeFile) {
    const std::string pad(20000, 'x');
    Put("[VANTOR]\r\nPAD=" + pad + "\r\nCHAVE_ACESSO=k\r\n");
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            TIniFile ini(file);
            for (int i = 0;; ++i) ini.WriteString("VANTOR", "PAD", pad + std::to_string(i));
        }
        usleep(static_cast<useconds_t>(1000 + round * 997 % 15000));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        TIniFile ini(file);
        EXPECT_EQ(ini.ReadString("VANTOR", "CHAVE_ACESSO"), "k") << "round " << round;
        EXPECT_EQ(ini.ReadString("VANTOR", "PAD").compare(0, pad.size(), pad), 0) << "round " << round;
        EXPECT_EQ(Get().substr(Get().size() - 16), "CHAVE_ACESSO=k\r\n") << "round " << round;
    }
}

}  // namespace
