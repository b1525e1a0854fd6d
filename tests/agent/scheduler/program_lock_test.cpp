// One agent per program folder: the lock is held while its holder lives,
// refused to the next one, and free again when the holder goes, also when
// it is killed.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include "SchedulerFixture.h"
#include "control/ProgramFolderLock.h"

using scheduler_test::TempDir;

TEST(ProgramFolderLock, HeldUntilItsHolderGoes) {
    TempDir folder;
    auto first = std::make_unique<TProgramFolderLock>(folder.Path());
    ASSERT_EQ(first->State(), TProgramFolderLock::Held) << first->Error();
    EXPECT_EQ(first->Path(), folder.Path() + TProgramFolderLock::FileName);
    {
        const TProgramFolderLock second(folder.Path());
        EXPECT_EQ(second.State(), TProgramFolderLock::HeldElsewhere);
        EXPECT_EQ(second.HolderPid(), getpid());
    }
    first.reset();
    const TProgramFolderLock next(folder.Path().substr(0, folder.Path().size() - 1));   // no final "/"
    EXPECT_EQ(next.State(), TProgramFolderLock::Held);

    // A folder where no lock file can be made keeps nobody out.
    const TProgramFolderLock none(folder.Path() + "missing/");
    EXPECT_EQ(none.State(), TProgramFolderLock::Unavailable);
    EXPECT_NE(none.Error().find("missing"), std::string::npos);
}

TEST(ProgramFolderLock, AHolderKilledLeavesTheFolderFree) {
    TempDir folder;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const TProgramFolderLock lock(folder.Path());
        const char state = lock.State() == TProgramFolderLock::Held ? 'H' : 'x';
        if (write(ready[1], &state, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    EXPECT_EQ(state, 'H');
    {
        const TProgramFolderLock refused(folder.Path());
        EXPECT_EQ(refused.State(), TProgramFolderLock::HeldElsewhere);
        EXPECT_EQ(refused.HolderPid(), child);
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const TProgramFolderLock next(folder.Path());
    EXPECT_EQ(next.State(), TProgramFolderLock::Held);
}
