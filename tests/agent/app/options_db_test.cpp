// The options dialog against the local Firebird server: the single-file
// analysis of a generated declaration (fingerprint look-ups and the engine's
// result) and the folder re-analysis forgetting what the scan recorded.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "AgentProgram.h"
#include "AgentQt.h"
#include "AppTestSupport.h"
#include "FbTestEnv.h"
#include "FederalSamples.h"
#include "MD5Digest2002.h"
#include "QtTestApp.h"
#include "buttons/WkButtons.h"
#include "control/dmControle.h"
#include "folder/ExportFolder.h"
#include "ini/IniFile.h"
#include "localdb/dmFireBird.h"
#include "options/frmConfiguracoes.h"
#include "spock/WkSpockDate.h"

namespace fs = std::filesystem;

namespace {

// Fixture with a control set on a temporary folder, its local Firebird database prepared, and an
// options dialog whose dialogs are fakes. The launcher is replaced, so a started task only appends
// its folder to launched and never runs.
class OptionsDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // LocalDbBusy is shared by every test and is cleared first. While it is true the dialog's
        // actions do nothing (see the options tests), so a value left behind by another test would
        // silence this one.
        LocalDbBusy = false;
        ctl = std::make_unique<TdmControle>(folder.Path(), "vantor-agent", TControleOptions{false});
        // With the timers off, only the dialog's own clicks start work, so launched holds nothing
        // but what the test caused.
        ctl->DisableTimers();
        ctl->Documento = "11222333000181";
        ctl->SetLauncher([this](TUpload& task, const TTaskContext&) { launched.push_back(task.Folder); });
        ctl->dmFireBird->UserName = FbTestEnv::User();
        ctl->dmFireBird->LocalFbPassword = FbTestEnv::Password();
        // Needs the user name and password set just above, because it connects to the test server
        // with them.
        ctl->dmFireBird->PrepareLocalDatabase();
        dialogs = std::make_shared<TFakeDialogs>();
        dlg = std::make_unique<TfrmConfiguracoes>(*ctl, dialogs);
        // The generated PDFs go into "docs", the folder the re-analysis test chooses.
        fs::create_directories(folder.Path() + "docs");
    }
    void TearDown() override {
        dlg.reset();
        // The name is read while ctl still owns dmFireBird. The database is then dropped through a
        // fresh connection, and any failure is swallowed so that cleanup never fails a test.
        const std::string name = ctl->dmFireBird->ConnectionName();
        ctl.reset();
        try {
            TFbDatabase db;
            db.DatabaseName = name;
            db.Params = FbTestEnv::ConnectParams();
            db.Open();
            db.DropDatabase();
        } catch (...) {
        }
    }
    // Records keys in FILES as the scan does.
    void Record(const std::vector<std::string>& keys) {
        // Each helper opens its own export module on the control set's context and disconnects at
        // the end, so no connection stays open between the test's steps.
        TdmExportFolder m(ctl->ModuleContext());
        m.ConnectDatabases();
        // Only the key matters here; the second value is left empty.
        for (const std::string& k : keys) m.FilesRecord(k, "");
        m.DisconnectDatabases();
    }
    // Looks the key up in FILES through a fresh module, the same way Record writes it.
    bool Known(const std::string& key) {
        TdmExportFolder m(ctl->ModuleContext());
        m.ConnectDatabases();
        const bool known = m.FilesHasKey(key);
        m.DisconnectDatabases();
        return known;
    }
    // Runs the single-file analysis on file and returns the text of the first message it shows, or
    // "" if none came. Analysing() is true right after the click, so the work is still running and
    // its report arrives later as a message. ProcessUntil therefore spins the main thread's events
    // for up to about 5 s, and Analysing() must be false once the message is there.
    std::string Analyse(const std::string& file) {
        dialogs->Messages.clear();
        dialogs->File = file;
        dlg->btnAnalisar->click();
        EXPECT_TRUE(dlg->Analysing());
        EXPECT_TRUE(ProcessUntil([this] { return !dialogs->Messages.empty(); }));
        EXPECT_FALSE(dlg->Analysing());
        return dialogs->Messages.empty() ? "" : dialogs->Messages[0].Text;
    }

    FbTestEnv::TempFolder folder;
    std::unique_ptr<TdmControle> ctl;
    std::shared_ptr<TFakeDialogs> dialogs;
    std::unique_ptr<TfrmConfiguracoes> dlg;
    std::vector<std::string> launched;
};

TEST_F(OptionsDatabaseTest, AnalysisShowsTheKindAndTaxpayerAndWhatWasSentBefore) {
    const TFederalSample& sample = FederalSamples().front();
    const std::string sent = folder.Path() + "docs/enviado.pdf";
    const std::string copy = folder.Path() + "docs/copia.pdf";
    WriteTestPdf(sent, sample.Pages);
    fs::copy_file(sent, copy);
    // Two keys are recorded: the MD5 of the path string, for the look-up "por nome", and the MD5
    // of the content, for the look-up "por HASH". The copy has another path but the same bytes, so
    // only its content key is known.
    Record({MD5StringHex(sent), MD5FileHex(sent)});

    // Reorders Periodo by position: characters 8-9, then 5-6, then 0-3, joined with slashes. For
    // example, "2024-02-15" gives "15/02/2024".
    const std::string period = sample.Periodo.substr(8, 2) + "/" + sample.Periodo.substr(5, 2) + "/" +
                               sample.Periodo.substr(0, 4);
    // The recognition part of the report is the same for both files, because their content is the
    // same.
    const std::string tail = std::string("\n[ OK ] Arquivo reconhecido: ") + KindNames[sample.Kind] +
                             "\n[ OK ] DOCUMENTO: " + sample.Documento + "\n[ OK ] PERÍODO..: " + period +
                             "\n[ OK ] PARAMETRO: " + sample.Descricao;
    EXPECT_EQ(Analyse(sent), "\n[ OK ] Arquivo já consta como analisado por nome do arquivo."
                             "\n[ OK ] Arquivo já consta como analisado por HASH arquivo." + tail);
    EXPECT_EQ(Analyse(copy), "\n[ OK ] Arquivo NÃO consta como analisado por nome do arquivo."
                             "\n[ OK ] Arquivo já consta como analisado por HASH arquivo." + tail);
}

// The fake dialogs answer Yes by default, so the re-analysis passes its confirmation question and
// goes on to forget the folder's keys.
TEST_F(OptionsDatabaseTest, ReanalysisForgetsTheFolderAndQueuesItsScan) {
    const std::string file = folder.Path() + "docs/a.pdf";
    WriteTestPdf(file, FederalSamples().front().Pages);
    const std::string contentKey = MD5FileHex(file);
    Record({contentKey});
    ASSERT_TRUE(Known(contentKey));

    // ChooseFolder returns this path without a trailing slash, and the launched task must carry it
    // unchanged.
    dialogs->Folder = folder.Path() + "docs";
    dlg->btnReanalisarPasta->click();
    // The reset runs off the main thread and queues the scan afterwards, so the test spins events
    // until the launcher sees the task.
    ASSERT_TRUE(ProcessUntil([this] { return !launched.empty(); }));
    EXPECT_EQ(launched[0], dialogs->Folder);
    EXPECT_FALSE(Known(contentKey));
}

// The settings window loads the dialog from "vantor.ini" and, when it is
// closed with OK, applies its values and saves them; closed otherwise,
// nothing changes.
TEST(OptionsSettingsTest, LoadedFromTheSettingsAndSavedOnOk) {
    // Everything the program reads at start is written before it is built: the settings file in
    // this folder is loaded into the dialog.
    FbTestEnv::TempFolder folder;
    const std::string ini = folder.Path() + "vantor.ini";
    WriteText(ini, "[VANTOR]\r\nSENHA_PADRAO_FB=" + FbTestEnv::Password() +
                       "\r\nPORT_LOCALHOST_FB=3050\r\nDOCUMENTO=11222333000181\r\n"
                       "SINCRONIZA_CLIENTE=S\r\nSINCRONIZA_OBRIGACAO=N\r\nSINCRONIZA_IMPOSTO=N\r\n"
                       "SINCRONIZA_IMPOSTO_DESDE=01/02/2024\r\nFOLDER_LIMIT_COUNT=3\r\nURL_SERVICO=127.0.0.1:9\r\n");
    auto dialogs = std::make_shared<TFakeDialogs>();
    // The tray is switched off; TestProgramOptions also keeps the program from placing tools.
    auto program = std::make_unique<TAgentProgram>(TestProgramOptions(folder.Path(), dialogs, false));
    ASSERT_TRUE(program->Main->Created());
    auto* dlg = dynamic_cast<TfrmConfiguracoes*>(program->Main->frmConfiguracoes.get());
    ASSERT_NE(dlg, nullptr);
    // Read now, because the database can only be dropped after the program is gone.
    const std::string dbName = program->Controle->dmFireBird->ConnectionName();
    // Re-reads the file on each call, so each check sees what was saved most recently.
    auto key = [&](const char* k) { return TIniFile(ini).ReadString("VANTOR", k); };

    EXPECT_TRUE(dlg->chbClientes->isChecked());
    EXPECT_FALSE(dlg->chbObrigacao->isChecked());
    EXPECT_EQ(dlg->edtaPartir->Text(), "01/02/2024");
    EXPECT_EQ(Ansi(dlg->cbxInstancia->currentText()), "3 Instâncias");

    // Changed, then closed without OK: neither the file nor the scheduler change.
    dlg->chbObrigacao->setChecked(true);
    // btnConfClick shows the dialog modally and blocks until it closes. The zero-delay timer fires
    // inside that modal loop and closes the dialog, here without OK.
    QTimer::singleShot(0, dlg, [dlg] { dlg->reject(); });
    program->Main->btnConfClick();
    EXPECT_EQ(key("SINCRONIZA_OBRIGACAO"), "N");
    EXPECT_FALSE(program->Controle->SincronizaObrigacao);

    dlg->chbClientes->setChecked(false);
    dlg->edtaPartir->SetText("01/03/2025");
    // The same, but closed through OK. The changes made beforehand are then applied to the control
    // set and written to the file.
    QTimer::singleShot(0, dlg, [dlg] { dlg->btnOk->click(); });
    program->Main->btnConfClick();
    EXPECT_EQ(key("SINCRONIZA_CLIENTE"), "N");
    EXPECT_EQ(key("SINCRONIZA_OBRIGACAO"), "S");
    EXPECT_EQ(key("SINCRONIZA_IMPOSTO_DESDE"), "01/03/2025");
    // A value the user did not touch is still written back as it was loaded.
    EXPECT_EQ(key("FOLDER_LIMIT_COUNT"), "3");
    TdmControle& ctl = *program->Controle;
    EXPECT_FALSE(ctl.SincronizaCliente);
    EXPECT_TRUE(ctl.SincronizaObrigacao);
    EXPECT_EQ(ctl.ImpostoDesde, EncodeDate(2025, 3, 1));
    EXPECT_EQ(ctl.FolderLimitCount, 3);

    // Shut down, then destroyed, and only then is the database dropped, as in the fixture's
    // TearDown.
    program->Shutdown();
    program.reset();
    try {
        TFbDatabase db;
        db.DatabaseName = dbName;
        db.Params = FbTestEnv::ConnectParams();
        db.Open();
        db.DropDatabase();
    } catch (...) {
    }
}

}  // namespace
