// The monitor window without a database: log lines from worker threads,
// the view's switches, the folder count and closing. The settings window's
// start on a settings file it cannot use.
#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "AgentQt.h"
#include "AppTestSupport.h"
#include "ControleUtils.h"
#include "QtTestApp.h"
#include "control/dmControle.h"
#include "frmMainVTD.h"
#include "frmMonitorVTD.h"
#include "spock/WkSpock.h"
#include "worksheet/WkXlsSaveDialog.h"

namespace fs = std::filesystem;

namespace {

// The log's monitor sink is hooked up to the monitor, so ShowInMonitor lines reach the view. No
// settings file is written.
class MonitorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("agent_windows_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        ctl = std::make_unique<TdmControle>(folder_.string() + "/", "vantor-agent", TControleOptions{false});
        dialogs = std::make_shared<TFakeDialogs>();
        monitor = std::make_unique<TfrmMonitorVTD>(*ctl, dialogs);
        // The sink is taken from the monitor, so the monitor must exist before the log is pointed
        // at it.
        ctl->Log->SetMonitorSink(monitor->Sink());
        ctl->Log->SetMonitorEnabled(true);
    }
    void TearDown() override {
        // The sink is detached before the monitor is destroyed, since the sink came from that
        // monitor.
        ctl->Log->SetMonitorSink(nullptr);
        monitor.reset();
        ctl.reset();
        fs::remove_all(folder_);
    }
    // QTextDocument counts blocks, one per line. An empty document still has one block.
    int ViewLines() const { return monitor->memoAgora->document()->blockCount(); }
    std::string ViewText() const { return monitor->memoAgora->toPlainText().toStdString(); }

    fs::path folder_;
    std::unique_ptr<TdmControle> ctl;
    std::shared_ptr<TFakeDialogs> dialogs;
    std::unique_ptr<TfrmMonitorVTD> monitor;
};

TEST_F(MonitorWindowTest, CreationSwitchesTheFiveTimersOffAndLeavesTheDatabaseClosed) {
    for (TSchedulerTimer* t : {&ctl->tmChecaFila, &ctl->tmCadastros, &ctl->tmFolders, &ctl->tmVersion, &ctl->tmStartCheck})
        EXPECT_FALSE(t->Enabled());
    EXPECT_FALSE(monitor->KivDatabase.Connected());
    // With no settings file the database name uses port 3050. For the folder "/tmp/x" it is
    // "localhost/3050:/tmp/x/Log/Data/DATA.FDB".
    EXPECT_EQ(monitor->KivDatabase.DatabaseName, "localhost/3050:" + folder_.string() + "/Log/Data/DATA.FDB");
    EXPECT_TRUE(fs::is_directory(folder_ / "Log" / "Data"));
}

TEST_F(MonitorWindowTest, LinesFromWorkerThreadsArriveOnTheMainThreadWithoutBlocking) {
    // With "Incrementar" ticked, the view keeps every line instead of only the last one, so all
    // lines can be counted.
    monitor->chbInc->setChecked(true);
    constexpr int Threads = 4, PerThread = 50;
    std::atomic<int> sent{0};
    std::vector<std::thread> workers;
    // The workers hold a lock the main thread would need while they send:
    // delivery must not wait for the main thread.
    std::lock_guard<std::recursive_mutex> held(ctl->QueueLock);
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i) {
                ctl->Log->ShowInMonitor("w" + std::to_string(t) + "-" + std::to_string(i));
                ++sent;
            }
        });
    // Joining first means every line is already queued. They reach the view only when the main
    // thread processes events.
    for (auto& w : workers) w.join();
    EXPECT_EQ(sent, Threads * PerThread);
    // The last lines of threads 0 and 3 have arrived. This alone does not prove that every line
    // did.
    ASSERT_TRUE(ProcessUntil([&] { return ViewText().find("w3-49") != std::string::npos &&
                                          ViewText().find("w0-49") != std::string::npos; }));
    // Extra rounds of event processing let late or duplicate deliveries land before the count.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // 4 threads of 50 lines each make 200 lines, each one a single block.
    EXPECT_EQ(ViewLines(), Threads * PerThread);   // every line once
}

TEST_F(MonitorWindowTest, ViewSwitches) {
    // "Incrementar" is left unticked here, so each new line replaces the view's content.
    ctl->Log->ShowInMonitor("first");
    ctl->Log->ShowInMonitor("second");
    ProcessUntil([&] { return ViewText().find("second") != std::string::npos; });
    // Without "Incrementar" the view holds the last line only.
    EXPECT_EQ(ViewText().find("first"), std::string::npos);

    // While paused, lines go to MemoTemp instead of the view.
    monitor->chbPausar->setChecked(true);
    ctl->Log->ShowInMonitor("while paused");
    ProcessUntil([&] { return monitor->MemoTemp->toPlainText().contains("while paused"); });
    monitor->chbPausar->setChecked(false);
    ctl->Log->ShowInMonitor("after");
    ProcessUntil([&] { return ViewText().find("after") != std::string::npos; });
    EXPECT_EQ(ViewText().find("while paused"), std::string::npos);   // lost for the view
}

TEST_F(MonitorWindowTest, IncrementingViewKeepsAtMostThreeThousandLines) {
    monitor->chbInc->setChecked(true);
    // WMLogLine is called directly and runs synchronously. 3100 lines exceed the view's limit.
    for (int i = 0; i < 3100; ++i) monitor->WMLogLine("line " + std::to_string(i));
    // Trimming may leave one line fewer than the limit, so both bounds are allowed.
    EXPECT_LE(ViewLines(), TfrmMonitorVTD::MaxViewLines);
    EXPECT_GE(ViewLines(), TfrmMonitorVTD::MaxViewLines - 1);
    // The oldest lines are dropped first and the newest one stays.
    EXPECT_EQ(ViewText().find("line 0\n"), std::string::npos);
    EXPECT_NE(ViewText().find("line 3099"), std::string::npos);
}

// The tree holds a, a/x, a/y, a/z and b, which are 5 folders. The file and the link to a are not
// counted, so a is not walked twice.
TEST_F(MonitorWindowTest, CountsSubfoldersAtAnyDepth) {
    fs::path root = folder_ / "count";
    fs::create_directories(root / "a" / "x");
    fs::create_directories(root / "a" / "y");
    fs::create_directories(root / "a" / "z");
    fs::create_directories(root / "b");
    WriteText(root / "a" / "file.pdf", "x");
    fs::create_directory_symlink(root / "a", root / "link");
    EXPECT_EQ(TfrmMonitorVTD::CountSubfolders(root.string()), 5);

    // The fake dialogs return this folder as the user's choice. Button3Click counts it and writes
    // the count to Label3.
    dialogs->Folder = root.string();
    monitor->Button3Click();
    EXPECT_EQ(monitor->Label3->text().toStdString(), "[5] encontradas.");

    // Asked before each folder: a "no" stops the count there.
    int asked = 0;
    // The callback returns false on its third call, so the count stops there and reports -1.
    EXPECT_EQ(TfrmMonitorVTD::CountSubfolders(root.string(), [&] { return ++asked < 3; }), -1);
    EXPECT_EQ(asked, 3);

    // At the program's end the count stops and shows nothing.
    monitor->Label3->setText(QStringLiteral("[ ]"));
    // After RequestStop, Button3Click leaves the label as it was.
    ctl->RequestStop();
    monitor->Button3Click();
    EXPECT_EQ(monitor->Label3->text().toStdString(), "[ ]");
}

TEST_F(MonitorWindowTest, FolderRuleMessages) {
    // An exception file listing "Backup" excludes Backup2020, while Clientes is read normally.
    WriteText(folder_ / "excecao_pastas.ini", "Backup\n");
    fs::create_directories(folder_ / "Backup2020");
    fs::create_directories(folder_ / "Clientes");
    EXPECT_EQ(monitor->FolderRuleMessage((folder_ / "Backup2020").string()),
              "Esta pasta: \"" + (folder_ / "Backup2020").string() + "\" não será lida por conta da \rRegra: \"Backup\"");
    EXPECT_EQ(monitor->FolderRuleMessage((folder_ / "Clientes").string()), "Esta pasta será lida normalmente.");
}

TEST_F(MonitorWindowTest, ListWithoutServerStaysUnticked) {
    // The database points at port 1 and a file that does not exist, so opening the list fails and
    // the box is unticked again.
    monitor->KivDatabase.DatabaseName = "127.0.0.1/1:" + folder_.string() + "/none.fdb";
    monitor->chbArquivo->setChecked(true);
    monitor->chbArquivoClick();
    EXPECT_FALSE(monitor->chbArquivo->isChecked());
}

// A list whose "Ativar" is not ticked shows nothing and exports as such:
// the worksheet is written, and no message says otherwise.
TEST_F(MonitorWindowTest, ListNotActivatedExportsAnEmptyWorksheetWithoutAMessage) {
    // A timer every 10 ms records and closes any modal window. Without it, a message box would
    // block the test.
    QTimer watch;   // a message box would be a modal window
    std::vector<std::string> shown;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown.push_back(Ansi(modal->windowTitle()));
            modal->close();
        }
    });
    watch.start();
    for (TWkDBGrid* grid : {monitor->gridFiles, monitor->gridFolders}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        const fs::path file = folder_ / (grid->objectName().toStdString() + ".xls");
        TXlsSavePrompts prompts;
        prompts.AskFileName = [&](std::string& name) {
            name = file.string();
            return true;
        };
        // The prompts are swapped in only for this export and restored straight after, so other
        // tests get the prompts they expect.
        const TXlsSavePrompts saved = SetXlsSavePrompts(prompts);
        grid->SaveGridAsXls();
        SetXlsSavePrompts(saved);
        QCoreApplication::processEvents();
        // The expected file is a beginning record followed by an ending record, with no rows
        // between them.
        std::string empty;
        XlsWriteBof(empty);
        XlsWriteEof(empty);
        EXPECT_EQ(ReadText(file), empty);
    }
    EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown.front());
}

TEST_F(MonitorWindowTest, ClosingTheMonitorEndsTheEventLoop) {
    monitor->show();
    // The close is queued, so it runs once exec has started. exec returns 0 only if closing the
    // monitor ends the loop. The guard exits with 1 after 5 seconds.
    QTimer::singleShot(0, monitor.get(), [this] { monitor->close(); });
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, [&] { timedOut = true; QCoreApplication::exit(1); });
    guard.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
}

}  // namespace

namespace {

// An empty folder per test. Each case builds its own control object and window.
class SettingsFileStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("agent_settings_file_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers from an earlier run with the same process id and test name are removed first.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ini_ = folder_ / "vantor.ini";
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_, ini_;
};

// A "vantor.ini" that cannot hold the settings is said so, naming the file,
// in a message box and in the log; nothing is read from it (no login to
// the local database with default settings) and nothing is written to it,
// at start (the OCR marker check), from the window or at exit. The window
// shows no value it did not read.
TEST_F(SettingsFileStartTest, UnusableFileIsSaidAndLeftAlone) {
    auto put = [this](const std::string& text) { WriteText(ini_, text); };
    // The length is given explicitly because the text has zero bytes, which would end a C string
    // early.
    const std::string utf16("\xFF\xFE[\0V\0A\0N\0T\0O\0R\0]\0\r\0\n\0", 22);
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"empty", [&] { put(""); }, "está vazio"},
        {"no section", [&] { put("[PROXY]\r\nSERVIDOR=proxy\r\nCHAVE_ACESSO=k\r\n"); }, "não tem a seção [VANTOR]"},
        {"UTF-16", [&] { put(utf16); }, "foi salvo em Unicode (UTF-16)"},
        {"folder", [&] { fs::create_directory(ini_); }, "é uma pasta, não um arquivo"},
        {"link to nothing", [&] { fs::create_symlink(folder_ / "rede" / "vantor.ini", ini_); }, "que não existe"},
    };
    WriteText(folder_ / "HomologacaoOcrGoogle.txt", "");   // would write LUMETRA at start
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no ini and no Log folder, so the log check reads only this case's
        // log.
        fs::remove_all(ini_);
        fs::remove_all(folder_ / "Log");
        c.make();
        // Only a regular file has content to compare. A folder or a dangling link is checked
        // another way below.
        const std::string before = fs::is_regular_file(ini_) ? ReadText(ini_) : "";
        auto dialogs = std::make_shared<TFakeDialogs>();
        {
            TdmControle ctl(folder_.string() + "/", "vantor-agent", TControleOptions{false});
            TMainWindowOptions o;
            o.TrayAvailable = true;
            o.CurrentFolder = folder_.string();
            TfrmMainVTD main(ctl, dialogs, o);
            EXPECT_FALSE(main.Created());
            EXPECT_FALSE(LocalDbBusy);
            // Exactly one message is allowed, and a failure prints the last one.
            ASSERT_EQ(dialogs->Messages.size(), 1u) << (dialogs->Messages.empty() ? "" : dialogs->Messages.back().Text);
            EXPECT_EQ(dialogs->Messages[0].Caption, "Arquivo de Configurações");
            const std::string& text = dialogs->Messages[0].Text;
            // The path appears in quotes followed by a space.
            EXPECT_NE(text.find("\"" + ini_.string() + "\" "), std::string::npos) << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
            // The same message text must appear in the log file.
            EXPECT_NE(ReadText(folder_ / "Log" / "log.txt").find(text), std::string::npos);

            EXPECT_TRUE(main.edtPortLocal->text().isEmpty()) << main.edtPortLocal->text().toStdString();
            EXPECT_TRUE(main.edtConLocal->text().isEmpty());
            for (QWidget* w : std::initializer_list<QWidget*>{main.spdChave, main.spdLixo, main.spdFolder, main.btnConf,
                                                              main.edtPortLocal, main.SpeedButton1, main.SpeedButton2,
                                                              main.SpeedButton3, main.SpeedButton4})
                EXPECT_FALSE(w->isEnabled()) << Ansi(w->toolTip()) << Ansi(w->objectName());
            EXPECT_FALSE(main.lblSettingsFault->isHidden());
            EXPECT_NE(Ansi(main.lblSettingsFault->text()).find("\"" + ini_.string() + "\""), std::string::npos);
            // Even reached, the folder choices write nothing.
            dialogs->Folder = (folder_ / "Log").string();
            // The handlers are called directly, even though their buttons are disabled.
            main.SpeedButton2Click();
            main.SpeedButton3Click();
            main.SpeedButton4Click();
        }
        // Still one message after destruction, so closing adds none.
        EXPECT_EQ(dialogs->Messages.size(), 1u);
        if (fs::is_symlink(ini_)) {
            // The dangling link's target folder "rede" must not have been created.
            EXPECT_FALSE(fs::exists(folder_ / "rede"));
        } else if (fs::is_directory(ini_)) {
            EXPECT_TRUE(fs::is_empty(ini_));
        } else {
            EXPECT_EQ(ReadText(ini_), before);
        }
        // Exactly three entries: the ini, the OCR marker and Log. Anything more means something
        // was written.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 3);   // ini, marker, Log
    }
}

}  // namespace
