// A folder's listing taken ahead of a walk is used only while the folder is
// as it was listed.
#include "folder/StatusAhead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

int64_t Ns(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

class StatusAhead : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("status_ahead_" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(Folder());
        std::ofstream(Folder() / "x.pdf") << "%PDF-1.4 x";
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path Folder() const { return root_ / "f"; }

    // The folder's own status as a worker takes it before listing, listed
    // `after` past the later of its modification and change times.
    TStatusAhead::TListing ListedAfter(std::chrono::nanoseconds after) const {
        struct stat st;
        EXPECT_EQ(stat(Folder().c_str(), &st), 0);
        TStatusAhead::TListing l;
        l.Device = st.st_dev;
        l.Inode = st.st_ino;
        l.Modified = st.st_mtim;
        l.Changed = st.st_ctim;
        const int64_t at = std::max(Ns(st.st_mtim), Ns(st.st_ctim)) + after.count();
        l.ListedAt = {static_cast<time_t>(at / 1000000000), static_cast<long>(at % 1000000000)};
        l.At = std::chrono::steady_clock::now();
        return l;
    }
    static void PutBack(const fs::path& p, const struct stat& st) {
        const timespec t[2] = {st.st_atim, st.st_mtim};
        utimensat(AT_FDCWD, p.c_str(), t, 0);
    }

    fs::path root_;
};

// Each row: what happens to the folder after it was listed ahead, and
// whether the listing still holds when the walk opens the folder.
TEST_F(StatusAhead, AListingHoldsOnlyWhileTheFolderIsAsListed) {
    using namespace std::chrono;
    struct TCase {
        const char* name;
        nanoseconds listedAfter;   // past the folder's last change
        steady_clock::duration age;
        std::function<void(const fs::path&)> change;
        bool holds;
    };
    const auto none = [](const fs::path&) {};
    const TCase cases[] = {
        {"unchanged", seconds(3), milliseconds(0), none, true},
        {"a file added", seconds(3), milliseconds(0), [](const fs::path& f) { std::ofstream(f / "novo.pdf") << "n"; }, false},
        {"a file removed", seconds(3), milliseconds(0), [](const fs::path& f) { fs::remove(f / "x.pdf"); }, false},
        {"a file added and the folder's modification time put back", seconds(3), milliseconds(0),
         [](const fs::path& f) {
             struct stat st;
             stat(f.c_str(), &st);
             std::ofstream(f / "novo.pdf") << "n";
             PutBack(f, st);
         },
         false},
        {"the folder replaced by another of its name and times", seconds(3), milliseconds(0),
         [](const fs::path& f) {
             struct stat st;
             stat(f.c_str(), &st);
             fs::rename(f, f.string() + ".antiga");
             fs::create_directories(f);
             PutBack(f, st);
         },
         false},
        {"changed less than two seconds before it was listed", milliseconds(1500), milliseconds(0), none, false},
        {"listed longer ago than the most", seconds(3), milliseconds(1500), none, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TStatusAhead::TListing listing = ListedAfter(c.listedAfter);
        listing.At -= c.age;
        c.change(Folder());
        const int fd = open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(TStatusAhead::Holds(listing, fd, 2, seconds(1)), c.holds);
        close(fd);
    }
}

}  // namespace
