// The program's start-up and shutdown against the local Firebird server:
// the order of creation, the settings loaded into the scheduler and saved
// back, the exe-name rule and the settings window's closing.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include "ControleUtils.h"
#include "KivDatabase.h"
#include "KivDate.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "AgentMessages.h"
#include "AgentProgram.h"
#include "AgentQt.h"
#include "AppTestSupport.h"
#include "FbTestEnv.h"
#include "LocalSocketClient.h"
#include "QtTestApp.h"
#include "control/dmControle.h"
#include "errorlog/dmErrorLog.h"
#include "frmMonitorVTD.h"
#include "ini/IniFile.h"
#include "spock/WkSpock.h"

namespace fs = std::filesystem;

namespace {

class ProgramTest : public ::testing::Test {
protected:
    std::string Folder() const { return env_.Path(); }
    std::string Ini() const { return Folder() + "vantor.ini"; }
    void WriteIni(const std::string& extra) {
        fs::create_directories(Folder() + "captura");
        fs::create_directories(Folder() + "pasta1");
        WriteText(Ini(), "[VANTOR]\r\n"
                         "SENHA_PADRAO_FB=" + FbTestEnv::Password() + "\r\n"
                         "PORT_LOCALHOST_FB=3050\r\n"
                         "CHAVE_ACESSO=KEY123\r\nDOCUMENTO=11222333000181\r\nUSUARIO=ana\r\n"
                         "SINCRONIZA_CLIENTE=S\r\nSINCRONIZA_OBRIGACAO=N\r\nSINCRONIZA_IMPOSTO=S\r\n"
                         "SINCRONIZA_IMPOSTO_DESDE=01/02/2024\r\n"
                         "FOLDER_LIMIT_COUNT=3\r\nDEBUG=ATIVO\r\nURL_SERVICO=127.0.0.1:9\r\n"
                         "PASTA_CAPTURA=" + Folder() + "captura\r\n"
                         "FOLDER_COUNT=1\r\nFOLDER_INDEX_0=" + Folder() + "pasta1\r\nSUBFOLDER_INDEX_0=S\r\n" +
                         extra);
    }
    std::unique_ptr<TAgentProgram> Start(const std::string& exeName, bool tray) {
        return std::make_unique<TAgentProgram>(TestProgramOptions(Folder(), dialogs, tray, exeName));
    }
    std::string Key(const std::string& key) { return TIniFile(Ini()).ReadString("VANTOR", key); }

    FbTestEnv::TempFolder env_;
    std::shared_ptr<TFakeDialogs> dialogs = std::make_shared<TFakeDialogs>();
};

TEST_F(ProgramTest, StartUpLoadsTheSettingsAndShutdownSavesThem) {
    WriteIni("FOLDER_INDEX_7=left over\r\n");
    WriteText(Folder() + "HomologacaoOcrGoogle.txt", "");
    auto program = Start("vantor-agent", false);

    // Creation order: the logger is installed first, the monitor window
    // switched the timers off, the settings window loaded and prepared.
    EXPECT_EQ(TdmErrorLog::Installed(), program->ErrorLog.get());
    EXPECT_FALSE(program->Controle->tmStartCheck.Enabled());
    EXPECT_FALSE(program->Controle->tmChecaFila.Enabled());
    ASSERT_TRUE(program->Main->Created()) << (dialogs->Messages.empty() ? "" : dialogs->Messages[0].Text);
    EXPECT_TRUE(fs::exists(Folder() + "Log/Data/DATA.FDB"));
    TdmControle& ctl = *program->Controle;
    EXPECT_EQ(ctl.ChaveAcesso, "KEY123");
    EXPECT_EQ(ctl.Documento, "11222333000181");
    EXPECT_TRUE(ctl.SincronizaCliente);
    EXPECT_FALSE(ctl.SincronizaObrigacao);
    EXPECT_TRUE(ctl.SincronizaImposto);
    EXPECT_EQ(DateToStr(ctl.ImpostoDesde), "01/02/2024");
    EXPECT_EQ(ctl.FolderLimitCount, 3);
    EXPECT_TRUE(ctl.UseLumetra);   // the marker file switched OCR on
    EXPECT_EQ(Key("LUMETRA"), "ATIVO");
    EXPECT_TRUE(ctl.Debug);
    EXPECT_EQ(ctl.PastaCaptura, Folder() + "captura");
    ASSERT_EQ(ctl.Folders.Count(), 1);
    EXPECT_EQ(ctl.ServiceUrl, "127.0.0.1:9");
    EXPECT_FALSE(LocalDbBusy);
    // No notification area here: the settings window stays on the screen and says so.
    EXPECT_FALSE(program->Main->HasTray());
    EXPECT_TRUE(program->Main->isVisible());
    EXPECT_FALSE(program->Main->lblTray->text().isEmpty());

    // Removing the only monitored folder writes a count of 0 and no index.
    dialogs->Answer = true;
    program->Main->SpeedButton1Click();
    EXPECT_EQ(Key("FOLDER_COUNT"), "0");
    EXPECT_EQ(ReadText(Ini()).find("FOLDER_INDEX_"), std::string::npos);
    EXPECT_EQ(ctl.Folders.Count(), 0);

    program->Shutdown();
    EXPECT_EQ(Key("CHAVE_ACESSO"), "KEY123");
    EXPECT_EQ(Key("DOCUMENTO"), "11222333000181");
    EXPECT_EQ(Key("SINCRONIZA_CLIENTE"), "S");
    EXPECT_EQ(Key("SINCRONIZA_OBRIGACAO"), "N");
    EXPECT_EQ(Key("SINCRONIZA_IMPOSTO_DESDE"), "01/02/2024");
    EXPECT_EQ(Key("PORT_LOCALHOST_FB"), "3050");
    EXPECT_EQ(Key("PASTA_CAPTURA"), Folder() + "captura");
    EXPECT_EQ(Key("FOLDER_LIMIT_COUNT"), "3");   // never written, kept as it was
    EXPECT_EQ(Key("SENHA_PADRAO_FB"), FbTestEnv::Password());
    EXPECT_EQ(TdmErrorLog::Installed(), nullptr);
}

TEST_F(ProgramTest, ExeNameRule) {
    struct Case {
        const char* Name;
        bool Monitor;
    } cases[] = {{"MonitorVTD", true}, {"MonitorVTD.exe", true}, {"monitorvtd", false}, {"vantor-agent", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteIni("");
        auto program = Start(c.Name, true);
        ASSERT_TRUE(program->Main->Created());
        EXPECT_EQ(program->Main->HasTray(), !c.Monitor);
        EXPECT_FALSE(program->Main->isVisible());
        EXPECT_EQ(program->Controle->PastaCaptura.empty(), c.Monitor);
        EXPECT_EQ(program->Controle->WatchedFolder().empty(), c.Monitor);
    }
}

TEST_F(ProgramTest, SettingsWindowHidesOnCloseAndSairStopsDispatching) {
    WriteIni("");
    auto program = Start("vantor-agent", true);
    TfrmMainVTD& main = *program->Main;
    main.Configuraes1Click();
    EXPECT_TRUE(main.isVisible());
    main.close();
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(main.Closing());
    EXPECT_FALSE(program->Controle->Closing);

    main.Configuraes1Click();
    main.Encerrar1Click();
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(main.Closing());
    EXPECT_TRUE(program->Controle->Closing);
    EXPECT_NE(program->Monitor, nullptr);   // the program runs on until the monitor closes
}

TEST_F(ProgramTest, StatusLineFollowsLigar) {
    WriteIni("");
    auto program = Start("vantor-agent", true);
    TfrmMainVTD& main = *program->Main;
    program->Controle->Log->SetMonitorEnabled(true);
    program->Controle->Log->ShowInMonitor("trabalhando");
    main.AgentStatus();   // "Ligar" unticked: nothing changes
    EXPECT_EQ(Ansi(main.lblAgora->text()), "Hibernação");
    main.chbLigar->setChecked(true);
    main.AgentStatus();
    EXPECT_NE(main.lblAgora->text().indexOf("trabalhando"), -1);
    main.WkTimerTimer();
    EXPECT_EQ(Ansi(main.lblAgora->text()), "Hibernação");
}

// The monitor's hidden button marks every subfolder of the monitored
// folders that an exception rule matches (its own matching subfolders too)
// as read now; a second run updates the same rows.
TEST_F(ProgramTest, HiddenButtonMarksExceptionFoldersRead) {
    WriteIni("");
    for (const char* f : {"pasta1/arquivo morto/velho", "pasta1/clientes/arquivo morto", "pasta1/clientes/ativos"})
        fs::create_directories(Folder() + f);
    auto program = Start("vantor-agent", true);
    TfrmMonitorVTD& monitor = *program->Monitor;
    monitor.show();
    EXPECT_FALSE(monitor.Button4->isVisible());
    EXPECT_EQ(monitor.Button4->text(), QString::fromUtf16(u"Setar Pasta lida de Exeção(não está usando)"));
    auto lastLine = [&] { return Ansi(monitor.memoAgora->document()->lastBlock().text()); };

    dialogs->Answer = true;
    monitor.Button4Click();   // the rules file is empty
    EXPECT_EQ(lastLine(), "Não existem regras de exceção.");
    EXPECT_EQ(dialogs->Questions.back(),
              "Deseja realmente setar as pastas(com exceções) como lidas com a data de \"HOJE\"?");

    WriteText(Folder() + "excecao_pastas.ini", "arquivo morto\r\n");
    dialogs->Answer = false;
    monitor.Button4Click();
    EXPECT_EQ(lastLine(), "Não existem regras de exceção.");
    EXPECT_TRUE(monitor.ExceptionRules.empty());

    auto rows = [&] {
        std::vector<std::string> out;
        TWkIBSQL sql(&monitor.KivDatabase, &monitor.KivIBTransaction);
        if (!monitor.KivIBTransaction.Active()) monitor.KivIBTransaction.StartTransaction();
        sql.SetSQL("select FOLDER, DATA_HORA from FOLDERS where FOLDER starting with :ROOT order by FOLDER");
        sql.ParamByName("ROOT").AsString(Folder() + "pasta1");
        for (sql.ExecQuery(); !sql.Eof(); sql.Next())
            out.push_back(sql.Fields(0).AsString().substr(Folder().size()) + " " + sql.Fields(1).AsString().substr(0, 10));
        sql.Close();
        monitor.KivIBTransaction.Commit();
        return out;
    };
    const std::string today = FormatDateTime("dd/mm/yyyy", Now());
    const std::vector<std::string> expected{"pasta1/arquivo morto " + today, "pasta1/arquivo morto/velho " + today,
                                            "pasta1/clientes/arquivo morto " + today};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        dialogs->Answer = true;
        monitor.Button4Click();
        EXPECT_EQ(monitor.ExceptionRules, std::vector<std::string>{"arquivo morto"});
        EXPECT_EQ(lastLine(), "Quantidade de pastas com exceção: 3");
        EXPECT_NE(Ansi(monitor.memoAgora->toPlainText())
                      .find(Folder() + "pasta1/clientes/arquivo morto : regra utilizada \"arquivo morto\"."),
                  std::string::npos);
        EXPECT_EQ(rows(), expected);
    }
}

// Another program's WM_AGENT_STATUS and WM_AGENT_CLOSE through the agent's
// socket: the status shows the last monitor line only with "Ligar" ticked,
// the close does what "Sair" does.
TEST_F(ProgramTest, OtherProgramsAskForTheStatusAndTheClose) {
    WriteIni("");
    auto program = Start("vantor-agent", true);
    TfrmMainVTD& main = *program->Main;
    const std::string socket = Folder() + TAgentMessages::SocketName;
    program->Controle->Log->SetMonitorEnabled(true);
    program->Controle->Log->ShowInMonitor("trabalhando");
    ASSERT_TRUE(SendToSocket(socket, "WM_AGENT_STATUS\n"));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(Ansi(main.lblAgora->text()), "Hibernação");

    main.chbLigar->setChecked(true);
    program->Controle->Log->ShowInMonitor("lendo a pasta");
    ASSERT_TRUE(SendToSocket(socket, "WM_AGENT_STATUS\n"));
    ASSERT_TRUE(ProcessUntil([&] { return main.lblAgora->text().contains(QStringLiteral("lendo a pasta")); }));
    EXPECT_EQ(Ansi(main.lblAgora->text()), program->Controle->Log->LastLine());

    main.Configuraes1Click();
    ASSERT_TRUE(SendToSocket(socket, "WM_AGENT_CLOSE\n"));
    ASSERT_TRUE(ProcessUntil([&] { return main.Closing(); }));
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(program->Controle->Closing);
    program->Shutdown();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));   // the socket goes with the agent
}

}  // namespace

namespace {

class TFakeOptions : public IOptionsDialog {
public:
    TSyncOptions Shown, OnOk;
    bool Ok = true;
    int Reanalyses = 0;
    void SetSyncOptions(const TSyncOptions& o) override { Shown = o; }
    TSyncOptions SyncOptions() const override { return Shown; }
    bool Execute(QWidget*, const QPoint&) override {
        if (Ok) Shown = OnOk;
        return Ok;
    }
    void ReanalyseFolderClick() override { ++Reanalyses; }
};

TEST_F(ProgramTest, OptionsDialogAppliesAtOnceAndSavesSwitchesButNotTheInstanceCount) {
    WriteIni("");
    TFakeOptions* options = nullptr;
    TAgentProgramOptions o = TestProgramOptions(Folder(), dialogs);
    o.MainWindow.OptionsDialog = [&](TdmControle&, std::shared_ptr<IAgentDialogs>) {
        auto d = std::make_unique<TFakeOptions>();
        options = d.get();
        return d;
    };
    TAgentProgram program(o);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->Shown.InstanceIndex, 2);   // FOLDER_LIMIT_COUNT 3 selects entry 2
    EXPECT_EQ(options->Shown.DesdeText, "01/02/2024");

    options->OnOk = options->Shown;
    options->OnOk.Cliente = false;
    options->OnOk.Obrigacao = true;
    options->OnOk.InstanceIndex = 4;
    program.Main->btnConfClick();
    EXPECT_FALSE(program.Controle->SincronizaCliente);
    EXPECT_TRUE(program.Controle->SincronizaObrigacao);
    EXPECT_EQ(program.Controle->FolderLimitCount, 5);
    EXPECT_EQ(Key("SINCRONIZA_CLIENTE"), "N");
    EXPECT_EQ(Key("SINCRONIZA_OBRIGACAO"), "S");
    EXPECT_EQ(Key("FOLDER_LIMIT_COUNT"), "3");

    // The monitor's "Reanalisar pasta" ticks "Ligar" and clicks the dialog's re-analysis.
    program.Monitor->Button5Click();
    EXPECT_TRUE(program.Main->chbLigar->isChecked());
    EXPECT_TRUE(program.Controle->Log->MonitorEnabled());
    EXPECT_EQ(options->Reanalyses, 1);

    // Revoking the key empties it in the file and offers the request again.
    dialogs->Answer = true;
    program.Main->spdLixoClick();
    EXPECT_EQ(Key("CHAVE_ACESSO"), "");
    EXPECT_TRUE(program.Controle->ChaveAcesso.empty());
    EXPECT_TRUE(program.Main->spdChave->isEnabled());
    EXPECT_FALSE(program.Main->spdLixo->isEnabled());
}

}  // namespace

namespace {

TEST_F(ProgramTest, ClosingTheMonitorEndsTheProgramWhileTheSettingsWindowIsOpen) {
    WriteIni("");
    auto program = Start("vantor-agent", false);
    ASSERT_TRUE(program->Main->isVisible());
    bool timedOut = false;
    QTimer::singleShot(0, program->Monitor.get(), [&] { program->Monitor->close(); });
    QTimer::singleShot(5000, [&] { timedOut = true; QCoreApplication::exit(1); });
    program->Monitor->show();
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
    program->Shutdown();
    EXPECT_EQ(Key("CHAVE_ACESSO"), "KEY123");
}

}  // namespace

namespace {

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A read-only "vantor.ini" (made so on purpose, or left by another account)
// is never replaced: a change the user makes is refused with a message and a
// log line, the window goes back to what the file holds, and an exit that
// changes nothing writes nothing and says nothing.
TEST_F(ProgramTest, ReadOnlySettingsFileIsReportedAndLeftAlone) {
    WriteIni("");
    Start("vantor-agent", true)->Shutdown();   // the file as the program writes it
    chmod(Ini().c_str(), 0444);
    const std::string text = ReadText(Ini());
    struct stat before;
    ASSERT_EQ(stat(Ini().c_str(), &before), 0);

    auto program = Start("vantor-agent", true);
    ASSERT_TRUE(program->Main->Created());
    EXPECT_TRUE(dialogs->Messages.empty());
    fs::create_directories(Folder() + "pasta2");
    dialogs->Folder = Folder() + "pasta2";
    program->Main->SpeedButton2Click();
    ASSERT_EQ(dialogs->Messages.size(), 1u);
    EXPECT_NE(dialogs->Messages[0].Text.find(Ini() + " é somente leitura"), std::string::npos)
        << dialogs->Messages[0].Text;
    EXPECT_EQ(program->Main->FOLDERS.RecordCount(), 1);
    EXPECT_EQ(program->Controle->Folders.Count(), 1);

    dialogs->Answer = true;
    program->Main->spdLixoClick();   // revoking: not saved, so the key stays
    EXPECT_EQ(dialogs->Messages.size(), 2u);
    EXPECT_EQ(program->Controle->ChaveAcesso, "KEY123");
    program->Shutdown();

    struct stat after;
    ASSERT_EQ(stat(Ini().c_str(), &after), 0);
    EXPECT_EQ(ReadText(Ini()), text);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 0777, 0444u);
    EXPECT_EQ(Count(ReadText(Folder() + "Log/log.txt"), "somente leitura"), 2);
}

// A "vantor.ini" that is a symbolic link (to a shared or versioned file) is
// written through: the file it leads to gets the changes, with its rights,
// and the link stays.
TEST_F(ProgramTest, SettingsFileLinkIsWrittenThrough) {
    fs::create_directories(Folder() + "conf");
    WriteText(Folder() + "conf/vantor.ini", "");
    fs::create_symlink("conf/vantor.ini", Ini());
    WriteIni("");
    chmod((Folder() + "conf/vantor.ini").c_str(), 0640);

    auto program = Start("vantor-agent", true);
    ASSERT_TRUE(program->Main->Created());
    fs::create_directories(Folder() + "pasta2");
    dialogs->Folder = Folder() + "pasta2";
    program->Main->SpeedButton2Click();
    EXPECT_TRUE(dialogs->Messages.empty());
    program->Shutdown();

    EXPECT_TRUE(fs::is_symlink(Ini()));
    const TIniFile real(Folder() + "conf/vantor.ini");
    EXPECT_EQ(real.ReadString("VANTOR", "FOLDER_COUNT"), "2");
    EXPECT_EQ(real.ReadString("VANTOR", "FOLDER_INDEX_1"), Folder() + "pasta2");
    EXPECT_EQ(real.ReadString("VANTOR", "CHAVE_ACESSO"), "KEY123");
    struct stat st;
    ASSERT_EQ(stat((Folder() + "conf/vantor.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder() + "conf"), fs::directory_iterator()), 1);
}

}  // namespace

namespace {

// A second agent on a program folder that a running agent holds says so
// and does nothing: no scheduler, no windows, no write to the folder; once
// the first has gone, the next start works.
TEST_F(ProgramTest, ASecondAgentOnTheFolderSaysSoAndDoesNothing) {
    WriteIni("");
    auto first = Start("vantor-agent", true);
    ASSERT_TRUE(first->Main->Created());
    const std::string ini = ReadText(Ini());

    auto seconds = std::make_shared<TFakeDialogs>();
    auto second = std::make_unique<TAgentProgram>(TestProgramOptions(Folder(), seconds));
    EXPECT_TRUE(second->Refused());
    EXPECT_EQ(second->Controle, nullptr);
    EXPECT_EQ(second->Monitor, nullptr);
    EXPECT_EQ(second->Main, nullptr);
    ASSERT_EQ(seconds->Messages.size(), 1u);
    EXPECT_EQ(seconds->Messages[0].Caption, "Vantor Desktop");
    EXPECT_EQ(seconds->Messages[0].Text, TAgentProgram::RefusedText(Folder(), getpid()));
    EXPECT_NE(seconds->Messages[0].Text.find("já está em execução nesta pasta"), std::string::npos);
    EXPECT_EQ(second->Run(), 0);
    second.reset();
    EXPECT_EQ(ReadText(Ini()), ini);
    EXPECT_TRUE(first->Controle != nullptr && !first->Controle->Ending());

    first.reset();
    auto next = Start("vantor-agent", true);
    EXPECT_FALSE(next->Refused());
    EXPECT_TRUE(next->Main->Created());
}

// The program's end during a re-analysis of a large tree: the walk stops
// between two files and the program is gone within seconds, not when the
// walk would have ended.
TEST_F(ProgramTest, EndingDuringAReanalysisOfALargeTreeTakesSeconds) {
    WriteIni("");
    const fs::path tree = Folder() + "arvore";
    for (int d = 0; d < 1500; ++d) {
        const fs::path sub = tree / ("p" + std::to_string(d));
        fs::create_directories(sub);
        for (int f = 0; f < 10; ++f) WriteText(sub / ("doc" + std::to_string(f) + ".pdf"), "%PDF-1.4 " + sub.string() + std::to_string(f));
    }
    auto program = Start("vantor-agent", true);
    ASSERT_TRUE(program->Main->Created());
    dialogs->Folder = tree.string();
    dialogs->Answer = true;
    program->Monitor->Button5Click();   // "Reanalisar pasta": the options dialog's re-analysis
    ASSERT_TRUE(ProcessUntil([&] { return program->Monitor->MemoTemp->toPlainText().contains(QStringLiteral("File: ")); }))
        << "the re-analysis did not start";

    const auto start = std::chrono::steady_clock::now();
    program->Terminate();
    EXPECT_EQ(program->Run(), 0);
    program->Shutdown();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0);
    EXPECT_NE(Key("CHAVE_ACESSO"), "");   // the settings were saved on the way out
}

}  // namespace
