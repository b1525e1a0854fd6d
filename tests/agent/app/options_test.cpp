// The options dialog without a database: its values, the buttons that follow
// the switches, the local-database guard, the registrations started now and
// the folder re-analysis that leaves the main thread free.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "AppTestSupport.h"
#include "DayTime.h"
#include "AgentQt.h"
#include "QtTestApp.h"
#include "buttons/WkButtons.h"
#include "control/dmControle.h"
#include "folder/ExportFolder.h"
#include "localdb/dmFireBird.h"
#include "options/frmConfiguracoes.h"
#include "spock/WkSpockDate.h"
#include "buttons/WkButtons.h"
#include <QTest>

namespace fs = std::filesystem;

namespace {

// Controls of a class under a window (by the C++ type: some classes of the
// set have no meta-object of their own).
template <class T>
int CountOf(const QWidget* window) {
    // Each match adds 1, because the bool result converts to 0 or 1.
    int n = 0;
    for (const QWidget* w : window->findChildren<QWidget*>()) n += dynamic_cast<const T*>(w) != nullptr;
    return n;
}

// Runs the main thread's queued work for a moment.
void Settle() {
    // Twenty rounds of event processing (up to 5 ms each) plus a 5 ms sleep each, so roughly 100
    // to 200 ms in all. Used where the test expects nothing to happen, so there is no condition to
    // wait for.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeepClearOfNightPause();
        LocalDbBusy = false;
        // The name includes the process id and the test's name, so runs and tests never share
        // files. "pasta" is the folder that the fake ChooseFolder hands out.
        folder_ = fs::temp_directory_path() /
                  ("agent_options_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_ / "pasta");
        ctl = std::make_unique<TdmControle>(folder_.string() + "/", "vantor-agent", TControleOptions{false});
        ctl->DisableTimers();
        ctl->Documento = "11222333000181";
        ctl->SetLauncher([this](TUpload& task, const TTaskContext&) {
            launched.push_back({task.Kind, task.Folder});
        });
        dialogs = std::make_shared<TFakeDialogs>();
        dlg = std::make_unique<TfrmConfiguracoes>(*ctl, dialogs);
    }
    void TearDown() override {
        // Restores the shared flag and the clock that tests change (LocalDbBusy, Clock::SetFixed),
        // so later tests start from the defaults.
        LocalDbBusy = false;
        Clock::Reset();
        // The dialog holds a reference to ctl, so it must be destroyed first.
        dlg.reset();
        ctl.reset();
        fs::remove_all(folder_);
    }

    struct TLaunched {
        int Kind;
        std::string Folder;
    };
    fs::path folder_;
    std::unique_ptr<TdmControle> ctl;
    std::shared_ptr<TFakeDialogs> dialogs;
    std::unique_ptr<TfrmConfiguracoes> dlg;
    std::vector<TLaunched> launched;
};

TEST_F(OptionsDialogTest, ValuesRoundTripAndStartButtonsFollowTheSwitches) {
    TSyncOptions in;
    in.Cliente = true;
    in.Obrigacao = false;
    in.Imposto = false;
    in.DesdeText = "01/02/2024";
    in.InstanceIndex = 2;
    // The combo box index counts from 0, so index 2 shows "3 Instâncias" and item 9 shows "10
    // Instâncias".
    dlg->SetSyncOptions(in);
    EXPECT_TRUE(dlg->btnSincCad->isEnabled());
    EXPECT_FALSE(dlg->btnSincOCR->isEnabled());
    EXPECT_EQ(Ansi(dlg->cbxInstancia->currentText()), "3 Instâncias");
    EXPECT_FALSE(dlg->cbxInstancia->isEnabled());
    EXPECT_EQ(Ansi(dlg->cbxInstancia->itemText(9)), "10  Instâncias");
    // chbImposto is hidden inside the dialog, yet it still drives btnSincOCR below.
    EXPECT_FALSE(dlg->chbImposto->isVisibleTo(dlg.get()));

    TSyncOptions out = dlg->SyncOptions();
    EXPECT_TRUE(out.Cliente);
    EXPECT_FALSE(out.Obrigacao);
    EXPECT_EQ(out.DesdeText, "01/02/2024");
    // The text is read as day/month/year, so "01/02/2024" becomes EncodeDate(2024, 2, 1).
    EXPECT_EQ(out.Desde, EncodeDate(2024, 2, 1));
    EXPECT_EQ(out.InstanceIndex, 2);

    // The clicks: unticking disables its "Iniciar agora"; either obligation
    // switch enables the other one.
    dlg->chbClientes->click();
    EXPECT_FALSE(dlg->btnSincCad->isEnabled());
    // setChecked without a click also moves the button, so the state follows the box's value
    // rather than only mouse clicks.
    dlg->chbImposto->setChecked(true);
    EXPECT_TRUE(dlg->btnSincOCR->isEnabled());
    dlg->chbImposto->setChecked(false);
    // With Imposto off again, ticking Obrigacao alone is enough to enable the button.
    dlg->chbObrigacao->click();
    EXPECT_TRUE(dlg->btnSincOCR->isEnabled());

    // A count the list does not have is kept as loaded, never turned into 0;
    // an empty start date stays empty.
    in.InstanceIndex = 14;
    in.DesdeText = "";
    dlg->SetSyncOptions(in);
    out = dlg->SyncOptions();
    EXPECT_EQ(out.InstanceIndex, 14);
    EXPECT_EQ(out.DesdeText, "");
    // The date value for an empty start date is 0.
    EXPECT_EQ(out.Desde, 0);
}

TEST_F(OptionsDialogTest, OkAcceptsAndEscapeDoesNot) {
    // Execute shows the dialog modally; the zero-delay timer fires inside its loop. Execute
    // returns true only when OK closed it.
    QTimer::singleShot(0, dlg.get(), [this] { dlg->btnOk->click(); });
    EXPECT_TRUE(dlg->Execute(nullptr, QPoint(10, 10)));
    QTimer::singleShot(0, dlg.get(), [this] { dlg->reject(); });
    EXPECT_FALSE(dlg->Execute(nullptr, QPoint(10, 10)));   // the flag is cleared at each showing
}

TEST_F(OptionsDialogTest, ActionsWaitForTheLocalDatabaseThenStartTheRegistrations) {
    std::atomic<int> resets{0};
    dlg->ResetFolder = [&](const std::string&) { ++resets; };
    // The answers are real, so that if the guard let an action through, it would reach its work
    // instead of stopping at an empty choice.
    dialogs->Folder = (folder_ / "pasta").string();
    dialogs->File = (folder_ / "none.pdf").string();
    WriteText(dialogs->File, "%PDF");
    dlg->chbClientes->setChecked(true);

    LocalDbBusy = true;
    dlg->btnSincCad->click();
    dlg->btnSincOCRClick();
    dlg->btnReanalisarPasta->click();
    dlg->btnAnalisar->click();
    dlg->btnProtocoloClick();
    EXPECT_FALSE(dlg->Analysing());
    // Gives any queued or background work time to run, so a late effect would still be caught by
    // the checks below.
    Settle();
    EXPECT_EQ(ctl->UploadSlotCount(), 0);
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(dialogs->Messages.empty());

    // The same start-now click, with the flag cleared, switches client sync on and opens six
    // upload slots.
    LocalDbBusy = false;
    dlg->btnSincCad->click();
    EXPECT_TRUE(ctl->SincronizaCliente);
    EXPECT_EQ(ctl->UploadSlotCount(), 6);
}

TEST_F(OptionsDialogTest, BuiltFromTheControlSetWithTheProgramsButtonLook) {
    for (TWkButton* b : {dlg->btnSincCad, dlg->btnProtocolo, dlg->btnSincOCR, dlg->btnAnalisar,
                         dlg->btnReanalisarPasta, dlg->btnOk, dlg->btnCancelar}) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_TRUE(b->Flat());
        EXPECT_TRUE(b->XPEffect());
        EXPECT_TRUE(b->font().bold());
    }
    EXPECT_EQ(CountOf<TWkPanel>(dlg.get()), 3);
    EXPECT_EQ(CountOf<TWkBevel>(dlg.get()), 1);
    EXPECT_EQ(CountOf<TWkGroupBox>(dlg.get()), 1);
    EXPECT_EQ(CountOf<TWkStatusBar>(dlg.get()), 1);
    // The label's focus control is the date edit, which is also the edit that turns the label red
    // below.
    EXPECT_EQ(dlg->lblaPartir->FocusControl(), dlg->edtaPartir);
}

// "Competência Inicial:" is red while its date edit has the focus, navy otherwise.
TEST_F(OptionsDialogTest, StartPeriodLabelTurnsRedWhileTheDateEditHasTheFocus) {
    dlg->show();
    dlg->activateWindow();
    // Focus-in and focus-out events, which recolour the label, reach the widgets only while their
    // window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    dlg->btnOk->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->lblaPartir->palette().color(QPalette::WindowText), ColorToQColor(clNavy));
    dlg->edtaPartir->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->lblaPartir->palette().color(QPalette::WindowText), ColorToQColor(clRed));
    dlg->btnOk->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->lblaPartir->palette().color(QPalette::WindowText), ColorToQColor(clNavy));
    dlg->hide();
}

// A click anywhere into the empty date edit, then digits: the date is typed.
TEST_F(OptionsDialogTest, DigitsTypedAfterAClickIntoTheEmptyDateEditTypeTheDate) {
    dlg->show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    TWkSpockDate* edit = dlg->edtaPartir;
    // The click lands near the right end of the empty edit. The typed date must still start at its
    // first character.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() - 4, edit->height() / 2));
    QTest::keyClicks(edit, QStringLiteral("01022024"));
    // Trim drops any padding the edit keeps around its text.
    EXPECT_EQ(Trim(edit->Text()), "01/02/2024");
    dlg->hide();
}

// The timers are off while the monitor window lives: "Iniciar agora" starts
// what it queued at once (it used to wait for an unrelated dispatch).
TEST_F(OptionsDialogTest, StartNowDispatchesWhatItQueuedWithTheTimersOff) {
    const std::string pasta = (folder_ / "pasta").string();
    // A registered folder gives the obligations start a folder scan to launch.
    ctl->Folders.Add(pasta);
    dlg->chbClientes->setChecked(true);
    dlg->btnSincCad->click();
    ASSERT_FALSE(launched.empty());
    EXPECT_EQ(launched.front().Kind, ekClientes);

    launched.clear();
    dlg->chbObrigacao->setChecked(true);
    // The click may start several tasks, so the loop looks for the guide scan of pasta among all
    // of them.
    dlg->btnSincOCR->click();
    bool folderStarted = false;
    for (const TLaunched& l : launched) folderStarted = folderStarted || (l.Kind == ekGuia && l.Folder == pasta);
    EXPECT_TRUE(folderStarted);
    // All five scheduler timers are still off after both starts, so the launches came from the
    // buttons themselves.
    for (TSchedulerTimer* t : {&ctl->tmChecaFila, &ctl->tmCadastros, &ctl->tmFolders, &ctl->tmVersion, &ctl->tmStartCheck})
        EXPECT_FALSE(t->Enabled());
}

TEST_F(OptionsDialogTest, ReanalysisResetsOffTheMainThreadThenQueuesTheScanEvenInTheNightPause) {
    // A fixed time of 22:45, which InNightPause counts as inside the pause. The scan must be
    // queued all the same.
    Clock::SetFixed(EncodeDate(2024, 3, 5) + EncodeTime(22, 45, 0, 0));
    ASSERT_TRUE(TdmControle::InNightPause());
    // The promise holds the reset on its worker thread until the test releases it. The
    // shared_future lets that thread wait on it.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> resetRan{false};
    std::thread::id resetThread;
    std::string resetFolder;
    dlg->ResetFolder = [&](const std::string& folder) {
        resetThread = std::this_thread::get_id();
        resetFolder = folder;
        released.wait();
        resetRan = true;
    };
    dialogs->Folder = (folder_ / "pasta").string();

    dlg->btnReanalisarPasta->click();   // returns while the reset is held
    Settle();
    // While the reset is held, nothing is queued yet, and the main thread has kept processing
    // events.
    EXPECT_FALSE(resetRan);
    EXPECT_EQ(ctl->UploadSlotCount(), 0);

    // Once released, the reset finishes and the scan is queued; the test spins events until the
    // launcher sees it.
    release.set_value();
    ASSERT_TRUE(ProcessUntil([&] { return !launched.empty(); }));
    EXPECT_TRUE(resetRan);
    EXPECT_NE(resetThread, std::this_thread::get_id());
    EXPECT_EQ(resetFolder, dialogs->Folder);
    EXPECT_EQ(launched[0].Kind, ekGuia);
    EXPECT_EQ(launched[0].Folder, dialogs->Folder);
}

// The re-analysis never takes the file system's root, however the choice
// names it, and starts only once the user confirmed it in a question that
// names the folder.
TEST_F(OptionsDialogTest, ReanalysisNeverTakesTheRootAndAsksFirst) {
    std::atomic<int> resets{0};
    dlg->ResetFolder = [&](const std::string&) { ++resets; };
    const std::string pasta = (folder_ / "pasta").string();
    // A link to the root inside the test folder; it must be refused like the root itself.
    fs::create_directory_symlink("/", folder_ / "raiz");
    // Zero questions means the choice was refused before the user was asked. Only a real folder
    // gets the question, and only a Yes resets it and launches one scan.
    const struct {
        const char* name;
        std::string folder;
        bool answer;
        size_t questions;
        int resets;
    } cases[] = {
        {"the root", "/", true, 0, 0},
        {"the root by another name", "/tmp/..", true, 0, 0},
        {"the root written twice", "//", true, 0, 0},
        {"a link to the root", (folder_ / "raiz").string(), true, 0, 0},
        {"cancelled", "", true, 0, 0},
        {"a file", (folder_ / "a.pdf").string(), true, 0, 0},
        {"a folder, answered No", pasta, false, 1, 0},
        {"a folder, answered Yes", pasta, true, 1, 1},
    };
    // The "a file" case names a file that exists but is not a folder.
    WriteText(folder_ / "a.pdf", "%PDF");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resets = 0;
        launched.clear();
        dialogs->Questions.clear();
        dialogs->Folder = c.folder;
        dialogs->Answer = c.answer;
        dlg->btnReanalisarPasta->click();
        // Only when a reset is expected does the test wait for the launch. Otherwise Settle gives
        // any wrongly started work time to show.
        if (c.resets) ASSERT_TRUE(ProcessUntil([&] { return !launched.empty(); }));
        Settle();
        EXPECT_EQ(resets, c.resets);
        EXPECT_EQ(launched.size(), static_cast<size_t>(c.resets));
        ASSERT_EQ(dialogs->Questions.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(dialogs->Questions[0], "Deseja realmente reanalisar a pasta \"" + pasta + "\"?\n"
                                             "Os documentos desta pasta e de suas subpastas que já foram enviados "
                                             "serão enviados novamente.");
        }
    }
}

// A recogniser that finds nothing.
class TNothingRecogniser : public IDocumentRecogniser {
public:
    // Returns an empty result for every file, so the report shows only the look-up and default
    // values.
    TRecognitionResult Recognise(const std::string&, bool, const std::string&) override { return {}; }
};

TEST_F(OptionsDialogTest, AnalysisWithoutTheDatabaseReportsTheFailedLookUpAndStillRecognises) {
    const std::string file = (folder_ / "a.pdf").string();
    WriteText(file, "%PDF");
    TExportContext context = ctl->ModuleContext();
    // The database path points into a folder that does not exist, so the hash look-up is bound to
    // fail.
    context.LocalDatabaseName = (folder_ / "missing" / "DATA.FDB").string();
    TdmExportFolder module(context);
    TNothingRecogniser nothing;
    const std::string report = TfrmConfiguracoes::AnalyseFile(file, module, nothing, false, "");
    // With nothing recognised, the kind is "não" and the fields are empty. The period is the date
    // value 0, printed as 30/12/1899.
    EXPECT_EQ(report,
              "\r[ OK ] Apresentou falha ao consultar o HASH do arquivo."
              "\r[    ] Arquivo \"não\" reconhecido."
              "\r[ OK ] DOCUMENTO: "
              "\r[ OK ] PERÍODO..: 30/12/1899"
              "\r[ OK ] PARAMETRO: ");
}

}  // namespace
