// File-system side of the folder scan: names, listings, moves and claims.
#include "folder/FolderClaims.h"
#include "folder/FolderFiles.h"

#include "KivText.h"
#include "MD5Digest2002.h"
#include "TestTempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace FolderFiles;

namespace {

// Creates the parent folders first so a test can write a nested path in one call; the stream
// closes at the end of the statement.
void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}
// A failed read marks the test failed but still returns, with whatever s holds.
std::string Read(const fs::path& p) {
    std::string s;
    EXPECT_TRUE(ReadWholeFile(p, s)) << p;
    return s;
}

// AnsiName turns a valid UTF-8 name into its one-byte Windows-1252 form and leaves other bytes as
// they are; FsName goes the other way. TScanPath keeps both forms side by side, and Child takes a
// file-system name and extends both paths with it.
TEST(FolderFiles, NamesKeepTheirFileSystemFormAndGetAWindows1252Form) {
    EXPECT_EQ(AnsiName("relat\xC3\xB3rio.pdf"), "relat\xF3rio.pdf");   // UTF-8 on disk
    EXPECT_EQ(AnsiName("relat\xF3rio.pdf"), "relat\xF3rio.pdf");       // not UTF-8: bytes kept
    EXPECT_EQ(FsName("N\xE3o Reconhecidos"), "N\xC3\xA3o Reconhecidos");
    TScanPath root = TScanPath::FromAnsi("/tmp/caf\xE9");
    EXPECT_EQ(root.Fs.string(), "/tmp/caf\xC3\xA9");
    TScanPath child = root.Child("a\xC3\xA7\xC3\xA3o.pdf");
    EXPECT_EQ(child.Ansi, "/tmp/caf\xE9/a\xE7\xE3o.pdf");
    EXPECT_EQ(child.Fs.string(), "/tmp/caf\xC3\xA9/a\xC3\xA7\xC3\xA3o.pdf");
}

// Every trailing copy of the extension goes, so "a.pdf.pdf" loses both. "x.tar.gz" keeps ".tar"
// because it differs from ".gz". Case is kept, and a name without a dot has an empty extension.
TEST(FolderFiles, ExtensionRemovalTakesEveryOccurrence) {
    struct Case {
        const char* name;
        const char* ext;
        const char* without;
    } cases[] = {
        {"a.pdf", ".pdf", "a"},
        {"a.pdf.pdf", ".pdf", "a"},
        {"semextensao", "", "semextensao"},
        {"x.tar.gz", ".gz", "x.tar"},
        {"A.PDF", ".PDF", "A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExt(c.name), c.ext) << c.name;
        EXPECT_EQ(NameWithoutExt(c.name), c.without) << c.name;
    }
}

// The root holds A.pdf, b.pdf, c and outside, so four entries. In c the link to a file stays,
// while the link to a folder and the named pipe are dropped. A folder that cannot be listed gives
// false.
TEST(FolderFiles, ListingIsSortedAndLeavesLinkedFoldersAndSpecialFilesOut) {
    TTestTempDir dir;
    fs::path d = dir.Path();
    Write(d / "b.pdf", "b");
    Write(d / "A.pdf", "a");
    Write(d / "c" / "x.pdf", "x");
    Write(d / "outside" / "y.pdf", "y");
    fs::create_directory_symlink(d / "outside", d / "c" / "loop");
    fs::create_symlink(d / "b.pdf", d / "c" / "link.pdf");
    mkfifo((d / "c" / "pipe.pdf").c_str(), 0600);

    std::vector<TFolderEntry> e;
    ASSERT_TRUE(ListFolder(d, e));
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].FsName, "A.pdf");
    EXPECT_EQ(e[1].FsName, "b.pdf");
    EXPECT_EQ(e[2].FsName, "c");
    EXPECT_TRUE(e[2].IsDir);
    ASSERT_TRUE(ListFolder(d / "c", e));
    ASSERT_EQ(e.size(), 2u);   // the linked folder and the pipe are left out
    EXPECT_EQ(e[0].FsName, "link.pdf");
    EXPECT_FALSE(e[0].IsDir);
    EXPECT_EQ(e[1].FsName, "x.pdf");
    EXPECT_FALSE(ListFolder(d / "missing", e));
}

// MoveNoReplace refuses an existing target with the error "exists". MoveToFreeName then adds " -
// Move(N)" before the extension, starting at 2 and taking the first free N, so the second move
// gets 3 while the kept file stays as it was.
TEST(FolderFiles, MovesNeverReplaceAndPickTheNextFreeName) {
    TTestTempDir dir;
    fs::path d = dir.Path();
    Write(d / "in" / "r.pdf", "one");
    Write(d / "out" / "r.pdf", "kept");
    std::string error;
    EXPECT_FALSE(MoveNoReplace(d / "in" / "r.pdf", d / "out" / "r.pdf", error));
    EXPECT_EQ(error, "exists");
    EXPECT_EQ(Read(d / "out" / "r.pdf"), "kept");

    fs::path first = MoveToFreeName(d / "in" / "r.pdf", d / "out", "r.pdf", error);
    EXPECT_EQ(first, d / "out" / "r - Move(2).pdf");
    Write(d / "in" / "r.pdf", "two");
    fs::path second = MoveToFreeName(d / "in" / "r.pdf", d / "out", "r.pdf", error);
    EXPECT_EQ(second, d / "out" / "r - Move(3).pdf");
    EXPECT_EQ(Read(d / "out" / "r.pdf"), "kept");
    EXPECT_EQ(Read(first), "one");
    EXPECT_EQ(Read(second), "two");
    EXPECT_FALSE(fs::exists(d / "in" / "r.pdf"));
}

TEST(FolderFiles, CopyKilledHalfWayLeavesNothingUnderTheTargetName) {
    // The source is a pipe, so the copying process is surely stopped in the
    // middle of its copy when it is killed.
    TTestTempDir dir;
    fs::path d = dir.Path();
    const fs::path source = d / "src.pdf";
    ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child copies from the pipe; _exit leaves out the test framework's exit handlers in the
    // forked copy.
    if (child == 0) {
        std::string error;
        CopyFlushVerifyRemove(source, d / "dst.pdf", error);
        _exit(0);
    }
    {
        std::ofstream pipe(source, std::ios::binary);
        pipe << std::string(100000, 'x') << std::flush;
        // Wait until the first bytes have been written aside.
        for (int i = 0; i < 500; ++i) {
            // Polls every 10 ms, at most 500 times (about five seconds), for a non-empty ".part"
            // file beside the target. The child is killed whether or not one showed up.
            bool written = false;
            for (const auto& e : fs::directory_iterator(d))
                if (e.path().extension() == ".part" && fs::file_size(e.path()) > 0) written = true;
            if (written) break;
            usleep(10000);
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    // The copy is written under a ".part" name first, so a copy killed half way leaves nothing
    // under dst.pdf.
    EXPECT_FALSE(fs::exists(d / "dst.pdf"));
}

TEST(FolderFiles, CrossDeviceMoveCopiesVerifiesThenRemoves) {
    TTestTempDir dir;
    fs::path d = dir.Path();
    std::string bytes(300000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    Write(d / "src.pdf", bytes);
    std::string error;
    ASSERT_TRUE(CopyFlushVerifyRemove(d / "src.pdf", d / "dst.pdf", error)) << error;
    EXPECT_FALSE(fs::exists(d / "src.pdf"));
    EXPECT_EQ(Read(d / "dst.pdf"), bytes);

    // An existing target is never overwritten, and the source stays.
    Write(d / "src.pdf", "new");
    EXPECT_FALSE(CopyFlushVerifyRemove(d / "src.pdf", d / "dst.pdf", error));
    EXPECT_EQ(Read(d / "src.pdf"), "new");
    EXPECT_EQ(Read(d / "dst.pdf"), bytes);

    // Across real file systems when this machine has two.
    if (fs::is_directory("/dev/shm")) {
        // /dev/shm is usually a memory file system apart from the temp folder, so this move
        // crosses devices. The pid keeps parallel runs apart, and any earlier file is removed
        // first.
        fs::path other = fs::path("/dev/shm") / ("wk_move_" + std::to_string(getpid()) + ".pdf");
        fs::remove(other);
        ASSERT_TRUE(MoveNoReplace(d / "src.pdf", other, error)) << error;
        EXPECT_EQ(Read(other), "new");
        EXPECT_FALSE(fs::exists(d / "src.pdf"));
        fs::remove(other);
    }
}

// With a five-second quiet time, a file modified within the last four seconds, or slightly in the
// future, is settling. At five seconds old, or an hour ahead, it is not. A quiet time of zero
// never holds a file back.
TEST(FolderFiles, AFileIsSettlingWhileItsTimeIsRecent) {
    TFileInfo info;
    const time_t now = 1700000000;
    struct Case {
        time_t modified;
        bool settling;
    } cases[] = {{now, true}, {now - 4, true}, {now - 5, false}, {now - 3600, false}, {now + 2, true},
                 {now + 3600, false}};
    for (const Case& c : cases) {
        info.Modified.tv_sec = c.modified;
        EXPECT_EQ(IsSettling(info, now, 5), c.settling) << c.modified - now;
    }
    info.Modified.tv_sec = now;
    EXPECT_FALSE(IsSettling(info, now, 0));
}

// FileTempClaim returns true when the key was already held and otherwise adds it. After H0 to
// H(Cap-1) fill the cap, "new" drops H0. Re-adding H0 then drops H1, so H2 is still held. Folder
// claims stay until released.
TEST(FolderClaims, ClaimsAreTestAndAddWithACapThatDropsTheOldest) {
    FolderClaims::ClearFileTemp();
    EXPECT_FALSE(FolderClaims::FileTempClaim("H0"));
    EXPECT_TRUE(FolderClaims::FileTempClaim("H0"));
    for (int i = 1; i < FolderClaims::Cap; ++i) FolderClaims::FileTempClaim("H" + std::to_string(i));
    EXPECT_EQ(FolderClaims::FileTempCount(), FolderClaims::Cap);
    EXPECT_FALSE(FolderClaims::FileTempClaim("new"));   // pushes H0 out
    EXPECT_EQ(FolderClaims::FileTempCount(), FolderClaims::Cap);
    EXPECT_FALSE(FolderClaims::FileTempClaim("H0"));
    EXPECT_TRUE(FolderClaims::FileTempClaim("H2"));

    EXPECT_FALSE(FolderClaims::FolderTempClaim("/a"));
    EXPECT_TRUE(FolderClaims::FolderTempClaim("/a"));
    FolderClaims::FolderTempRelease("/a");
    EXPECT_FALSE(FolderClaims::FolderTempClaim("/a"));
}

}  // namespace
