// Pages drawn on several threads at once as the first thing a process does
// with PDFs: the recognition threads of a scan start so, each on its own
// document. Each try runs in a child process of its own (this program
// touches no PDF itself), so that every try is a first drawing.
#include "TestPdf.h"
#include "TestTempDir.h"
#include "pdf/WkPdfDocument.h"

#include <GfxState.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// 0 when every thread drew its page.
int DrawAtOnce(const std::string& pdf, unsigned threads) {
    std::vector<std::unique_ptr<TWkPdfDocument>> docs;
    for (unsigned i = 0; i < threads; ++i) {
        docs.push_back(std::make_unique<TWkPdfDocument>());
        if (!docs.back()->LoadFromFile(pdf) || !docs.back()->SelectPage(1)) return 2;
    }
    std::atomic<unsigned> ready{0};
    std::atomic<unsigned> drawn{0};
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i)
        workers.emplace_back([&, i] {
            ++ready;
            while (ready.load() < threads) {
            }
            if (!docs[i]->PageTextRuns().empty()) ++drawn;
        });
    for (std::thread& t : workers) t.join();
    return drawn.load() == threads ? 0 : 3;
}

// poppler makes the colour profiles every graphics state shares when it
// builds its first state, without a lock: they must exist before any page
// is drawn, so that threads drawing their first pages at once only read them.
TEST(PdfThreads, SharedColourProfilesExistBeforeAnyPageIsDrawn) {
    EXPECT_FALSE(GfxState::sRGBProfile) << "this program drew a page in its own process";
    TWkPdfDocument doc;
    EXPECT_TRUE(GfxState::sRGBProfile);
}

TEST(PdfThreads, FirstPagesOfAProcessDrawnAtOnceOnSeveralThreads) {
    TTestTempDir dir;
    const std::string pdf = dir.File("page.pdf");
    WriteTestPdf(pdf, {TextLinesPage({"RECEITA FEDERAL", "PERIODO 01/2024"})});
    const unsigned threads = std::max(4u, std::thread::hardware_concurrency());
    for (int attempt = 0; attempt < 50; ++attempt) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) _exit(DrawAtOnce(pdf, threads));
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "try " << attempt << " died of signal " << WTERMSIG(status);
        ASSERT_EQ(WEXITSTATUS(status), 0) << "try " << attempt;
    }
}

}  // namespace
