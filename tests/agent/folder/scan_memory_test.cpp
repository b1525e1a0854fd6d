// What the folder scans keep between walks: a file's fingerprint while its
// status is unchanged, FILES's answers while this process wrote nothing
// that could change them.
#include "MD5Digest2002.h"
#include "export/CustomExportData.h"
#include "folder/FolderClaims.h"
#include "folder/ScanMemory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ScanMemory : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("scan_memory_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

public:
    FolderFiles::TScanPath Write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
        return {p, p.string()};
    }
    // Sets the file's modification time (its change time becomes now).
    static void SetModified(const FolderFiles::TScanPath& f, time_t seconds) {
        timespec t[2] = {{seconds, 0}, {seconds, 0}};
        utimensat(AT_FDCWD, f.Fs.c_str(), t, 0);
    }
    static void Tick() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

    fs::path dir_;
};

// Each row: how the file is changed after it was fingerprinted once, and
// whether it is read again (with its new fingerprint) or answered from memory.
TEST_F(ScanMemory, AFileIsFingerprintedAgainOnlyWhenItsStatusMoved) {
    struct TCase {
        const char* name;
        std::function<void(ScanMemory&, const FolderFiles::TScanPath&)> change;
        bool readAgain;
    };
    const time_t old = time(nullptr) - 86400;
    const TCase cases[] = {
        {"unchanged", [](ScanMemory&, const FolderFiles::TScanPath&) {}, false},
        {"same size and modification time, new change time",
         [old](ScanMemory& t, const FolderFiles::TScanPath& f) {
             Tick();
             t.Write(f.Fs.filename().string(), "BBBB");
             SetModified(f, old);
         },
         true},
        {"only its times touched",
         [old](ScanMemory&, const FolderFiles::TScanPath& f) {
             Tick();
             SetModified(f, old);
         },
         true},
        {"replaced by another file of the same size and times",
         [old](ScanMemory& t, const FolderFiles::TScanPath& f) {
             const FolderFiles::TScanPath other = t.Write("outro", "CCCC");
             SetModified(other, old);
             fs::rename(other.Fs, f.Fs);
         },
         true},
        {"grown",
         [old](ScanMemory& t, const FolderFiles::TScanPath& f) {
             t.Write(f.Fs.filename().string(), "AAAAA");
             SetModified(f, old);
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFingerprintMemory memory(0);
        const FolderFiles::TScanPath f = Write("a.pdf", "AAAA");
        SetModified(f, old);
        EXPECT_EQ(memory.Of(f), MD5FileHex(f.Fs.string()));
        const uint64_t read = memory.BytesRead();
        c.change(*this, f);
        EXPECT_EQ(memory.Of(f), MD5FileHex(f.Fs.string()));
        EXPECT_EQ(memory.BytesRead() > read, c.readAgain);
    }
}

// A file written a moment ago may be written again within the same clock
// tick without its times moving: it is read at each look until it rests.
// A status settled before a moment: both times at least the racy seconds
// before it; a time too far off to compare (a file dated centuries ahead)
// never is.
TEST(SettledBefore, BothTimesWellBeforeTheMomentAndNoneTooFarOff) {
    const timespec moment{1700000000, 500};
    const struct {
        const char* Behaviour;
        timespec Modified, Changed;
        bool Settled;
    } cases[] = {
        {"both three seconds before", {1699999997, 0}, {1699999997, 0}, true},
        {"one exactly two seconds before", {1699999998, 500}, {1699999990, 0}, false},
        {"one just over two seconds before", {1699999998, 499}, {1699999990, 0}, true},
        {"one a second before", {1699999990, 0}, {1699999999, 0}, false},
        {"one in the year 2500", {16725225600, 0}, {1699999990, 0}, false},
        {"one centuries before 1970", {-16725225600, 0}, {1699999990, 0}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SettledBefore(moment, 2, {c.Modified, c.Changed}), c.Settled) << c.Behaviour;
    EXPECT_FALSE(SettledBefore({16725225600, 0}, 2, {{1699999990, 0}})) << "a moment too far off";
}

TEST_F(ScanMemory, AFileJustWrittenIsReadAtEachLook) {
    TFingerprintMemory memory(2);
    const FolderFiles::TScanPath f = Write("novo.pdf", "AAAA");
    memory.Of(f);
    const uint64_t read = memory.BytesRead();
    EXPECT_EQ(memory.Of(f), MD5FileHex(f.Fs.string()));
    EXPECT_GT(memory.BytesRead(), read);
    EXPECT_EQ(memory.Count(), 0u);
}

TEST_F(ScanMemory, AnUnreadableFileRaisesAsBeforeAndIsNotKept) {
    TFingerprintMemory memory(0);
    const FolderFiles::TScanPath missing{dir_ / "nada.pdf", (dir_ / "nada.pdf").string()};
    EXPECT_THROW(memory.Of(missing), std::exception);
    EXPECT_EQ(memory.Count(), 0u);
}

// Enough files for the table to grow several times: each is answered from
// memory after its first look, with its own fingerprint; past the most it
// keeps, it starts over empty.
TEST_F(ScanMemory, ManyFilesAreKeptWhileTheTableGrowsAndStartOverPastTheMost) {
    TFingerprintMemory memory(0, 3000);
    std::vector<FolderFiles::TScanPath> files;
    for (int i = 0; i < 2900; ++i) files.push_back(Write("f" + std::to_string(i) + ".pdf", "conteudo " + std::to_string(i)));
    for (const FolderFiles::TScanPath& f : files) memory.Of(f);
    EXPECT_EQ(memory.Count(), files.size());
    const uint64_t read = memory.BytesRead();
    for (const FolderFiles::TScanPath& f : files) ASSERT_EQ(memory.Of(f), MD5FileHex(f.Fs.string())) << f.Ansi;
    EXPECT_EQ(memory.BytesRead(), read);

    for (int i = 0; i < 101; ++i) memory.Of(Write("g" + std::to_string(i) + ".pdf", "outro " + std::to_string(i)));
    EXPECT_EQ(memory.Count(), 1u);
    EXPECT_EQ(memory.Of(files[0]), MD5FileHex(files[0].Fs.string()));
    EXPECT_GT(memory.BytesRead(), read);
}

// FILES's answers: a positive one holds until this process deletes FILES
// rows (a reset for re-analysis among them), a negative one until it adds
// some; another database's answers are not taken.
TEST_F(ScanMemory, FilesAnswersAreKeptUntilAWriteCouldChangeThem) {
    TFilesAnswers answers;
    std::vector<std::string> asked;
    const THaveKeys server = [&](const std::vector<std::string>& keys) {
        asked.insert(asked.end(), keys.begin(), keys.end());
        std::vector<bool> found;
        for (const std::string& k : keys) found.push_back(k == "enviado");
        return found;
    };
    const std::vector<std::string> keys = {"enviado", "novo"};
    EXPECT_EQ(answers.HaveKeys("a.fdb", keys, server), std::vector<bool>({true, false}));
    EXPECT_EQ(asked, keys);

    asked.clear();
    EXPECT_EQ(answers.HaveKeys("a.fdb", keys, server), std::vector<bool>({true, false}));
    EXPECT_TRUE(asked.empty());

    // A deletion: the positive answer is asked again, the negative one holds.
    TdmCustomExportData::CountFilesRemoval();
    EXPECT_EQ(answers.HaveKeys("a.fdb", keys, server), std::vector<bool>({true, false}));
    EXPECT_EQ(asked, std::vector<std::string>({"enviado"}));

    // A reset for re-analysis counts as a deletion from its start.
    asked.clear();
    FolderClaims::BumpResetGeneration();
    answers.HaveKeys("a.fdb", keys, server);
    FolderClaims::BumpResetGeneration();
    answers.HaveKeys("a.fdb", keys, server);
    EXPECT_EQ(asked, std::vector<std::string>({"enviado", "enviado"}));

    // Another database.
    asked.clear();
    answers.HaveKeys("b.fdb", keys, server);
    EXPECT_EQ(asked, keys);
}

// A deletion that ends while the server is being asked: the answer it gave
// is used for this look-up but not kept.
TEST_F(ScanMemory, AnAnswerAskedAcrossADeletionIsNotKept) {
    TFilesAnswers answers;
    int asks = 0;
    const THaveKeys server = [&](const std::vector<std::string>& keys) {
        if (++asks == 1) TdmCustomExportData::CountFilesRemoval();
        return std::vector<bool>(keys.size(), true);
    };
    EXPECT_EQ(answers.HaveKeys("a.fdb", {"enviado"}, server), std::vector<bool>({true}));
    EXPECT_EQ(answers.HaveKeys("a.fdb", {"enviado"}, server), std::vector<bool>({true}));
    EXPECT_EQ(asks, 2);
    EXPECT_EQ(answers.HaveKeys("a.fdb", {"enviado"}, server), std::vector<bool>({true}));
    EXPECT_EQ(asks, 2);
}

// FILES read whole: kept until a deletion.
TEST_F(ScanMemory, FilesReadWholeIsKeptUntilADeletion) {
    TFilesAnswers answers;
    auto whole = std::make_shared<TKnownKeys>();
    whole->Removals = TFilesAnswers::Now().Removals;
    whole->Add(MD5StringHex("enviado"));
    whole->Sort();
    answers.KeepWhole("a.fdb", whole);
    int asks = 0;
    const THaveKeys server = [&](const std::vector<std::string>& keys) {
        ++asks;
        return std::vector<bool>(keys.size(), false);
    };
    EXPECT_EQ(answers.HaveKeys("a.fdb", {"enviado"}, server), std::vector<bool>({true}));
    EXPECT_EQ(asks, 0);
    EXPECT_EQ(answers.Whole("a.fdb"), whole);
    TdmCustomExportData::CountFilesRemoval();
    EXPECT_EQ(answers.Whole("a.fdb"), nullptr);
    EXPECT_EQ(answers.HaveKeys("a.fdb", {"enviado"}, server), std::vector<bool>({false}));
    EXPECT_EQ(asks, 1);
}

}  // namespace
