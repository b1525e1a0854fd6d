#pragma once
// A scheduler in a private program folder, with the settable clock and tick,
// the monitor lines collected, and (unless a test asks for real threads) a
// launcher that records the tasks it is given instead of running them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ControleUtils.h"
#include "KivDate.h"
#include "TestTempDir.h"
#include "control/dmControle.h"
#include "localdb/dmFireBird.h"

namespace scheduler_test {

inline std::atomic<uint64_t> fakeTick{0};
inline uint64_t FakeTick() { return fakeTick.load(); }

inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "scheduler_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

class LineSink : public ILogMonitorSink {
public:
    void DeliverLine(const std::string& line) override {
        std::lock_guard<std::mutex> lock(m);
        lines.push_back(line);
    }
    bool Has(const std::string& part) {
        std::lock_guard<std::mutex> lock(m);
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::mutex m;
    std::vector<std::string> lines;
};

// A temporary program folder: its path ends with '/'; Folder makes one in it.
class TempDir {
public:
    const std::string& Path() const { return path_; }
    std::string Folder(const std::string& name) const {
        std::filesystem::create_directories(path_ + name);
        return path_ + name;
    }

private:
    TTestTempDir dir_;
    std::string path_ = dir_.Path() + "/";
};

// 10/03/2026 at the given time.
inline TDateTime At(int h, int n, int s = 0) { return EncodeDateTime(2026, 3, 10, h, n, s, 0); }

class SchedulerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    void SetUp() override {
        Clock::SetFixed(At(10, 0));
        SetTickSource(&FakeTick);
        fakeTick = 1;
        LocalDbBusy = false;
        launched.clear();
        sink = std::make_shared<LineSink>();
        ctl = std::make_unique<TdmControle>(programFolder.Path(), "agent", TControleOptions{false});
        ctl->DisableTimers();
        ctl->Documento = "11222333000181";
        ctl->SincronizaObrigacao = true;
        ctl->SincronizaCliente = true;
        ctl->FolderLimitCount = 2;
        ctl->Log->SetMonitorSink(sink);
        ctl->Log->SetMonitorEnabled(true);
        ctl->SetLauncher([this](TUpload& task, const TTaskContext&) { launched.push_back(&task); });
    }

    void TearDown() override {
        ctl.reset();
        Clock::Reset();
        SetTickSource(nullptr);
        LocalDbBusy = false;
    }

    // Unfinished tasks of the queue, in queue order.
    std::vector<TUpload*> Queued() {
        std::vector<TUpload*> out;
        for (int i = 0; i < ctl->UploadSlotCount(); ++i)
            if (TUpload* t = ctl->GetUpload(i); t && !t->Status.Finished) out.push_back(t);
        return out;
    }

    TempDir programFolder;
    std::shared_ptr<LineSink> sink = std::make_shared<LineSink>();
    std::unique_ptr<TdmControle> ctl;
    std::vector<TUpload*> launched;
};

}  // namespace scheduler_test
