// The windows against the local Firebird server: the monitor's lists with
// their shared pop-up menu and worksheet export, and the settings window
// reachable when the settings file is missing.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

#include "AgentProgram.h"
#include "AgentQt.h"
#include "AppTestSupport.h"
#include "FbTestEnv.h"
#include "QtTestApp.h"
#include "control/dmControle.h"
#include "frmMonitorVTD.h"
#include "worksheet/WkXlsSaveDialog.h"

namespace fs = std::filesystem;

namespace {

class WindowsDbTest : public ::testing::Test {
protected:
    std::string Folder() const { return env_.Path(); }
    void WriteIni() {
        WriteText(Folder() + "vantor.ini", "[VANTOR]\r\nSENHA_PADRAO_FB=" + FbTestEnv::Password() +
                                               "\r\nPORT_LOCALHOST_FB=3050\r\nURL_SERVICO=127.0.0.1:9\r\n");
    }
    std::unique_ptr<TAgentProgram> Start() {
        return std::make_unique<TAgentProgram>(TestProgramOptions(Folder(), dialogs));
    }

    FbTestEnv::TempFolder env_;
    std::shared_ptr<TFakeDialogs> dialogs = std::make_shared<TFakeDialogs>();
};

// Opens grid's pop-up menu as a right click does, and runs the item of that
// caption. Returns the menu's captions.
std::vector<std::string> RightClickAndRun(TWkDBGrid* grid, const std::string& caption) {
    std::vector<std::string> captions;
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            captions.push_back(Ansi(a->text()));
            if (Ansi(a->text()) == caption) chosen = a;
        }
        menu->close();
        if (chosen) chosen->trigger();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), grid->viewport()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(grid->viewport(), &event);
    return captions;
}

TEST_F(WindowsDbTest, MonitorListsOfferTheirOwnColumnsAndExportThroughTheSharedMenu) {
    WriteIni();
    auto program = Start();
    TfrmMonitorVTD& monitor = *program->Monitor;
    monitor.show();
    monitor.chbArquivo->setChecked(true);
    monitor.chbArquivoClick();
    ASSERT_TRUE(monitor.chbArquivo->isChecked());
    {
        TWkIBSQL sql(&monitor.KivDatabase);
        sql.SetTransaction(&monitor.KivIBTransaction);
        sql.SetSQL("insert into FILES (ID, MODULO, PARAMETRO, COMENTARIO) values (7, 'GUIA', 'c:/x/guia.pdf', 'ok')");
        sql.ExecQuery();
        monitor.KivIBTransaction.CommitRetaining();
    }
    monitor.FILES.Close();
    monitor.FILES.Open();
    monitor.chbPastas->setChecked(true);
    monitor.chbPastasClick();
    ASSERT_TRUE(monitor.chbPastas->isChecked());
    EXPECT_EQ(monitor.gridFolders->PopupMenu(), monitor.gridFiles->InternalPopup());

    std::vector<std::string> written;
    TXlsSavePrompts prompts;
    std::string next;
    prompts.AskFileName = [&](std::string& name) {
        name = next;
        written.push_back(next);
        return true;
    };
    prompts.ConfirmOverwrite = [](const std::string&) { return true; };
    TXlsSavePrompts saved = SetXlsSavePrompts(prompts);

    next = Folder() + "files.xls";
    std::vector<std::string> items = RightClickAndRun(monitor.gridFiles, "Exportar Excel (*.xls)...");
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0], "Alterar Fonte");
    EXPECT_EQ(items[1], "Alterar Cor");
    EXPECT_NE(std::find(items.begin(), items.end(), "PARAMETRO"), items.end());
    ASSERT_TRUE(fs::exists(next));
    EXPECT_NE(ReadText(next).find("guia.pdf"), std::string::npos);

    // The same menu over the resume points shows and exports that list.
    next = Folder() + "folders.xls";
    items = RightClickAndRun(monitor.gridFolders, "Exportar Excel (*.xls)...");
    EXPECT_EQ(std::find(items.begin(), items.end(), "PARAMETRO"), items.end());
    ASSERT_TRUE(fs::exists(next));
    EXPECT_EQ(ReadText(next).find("guia.pdf"), std::string::npos);
    EXPECT_EQ(written.size(), 2u);
    SetXlsSavePrompts(saved);
}

// The local server refuses SYSDBA's login (no "vantor.ini", so the built-in
// default password; a wrong password after the database was made): one
// message in Portuguese names the file and the key, and the server's own
// words are not what the user gets.
TEST_F(WindowsDbTest, RefusedLocalLoginIsSaidWithTheFileAndTheKey) {
    const std::string ini = Folder() + "vantor.ini";
    const struct {
        const char* name;
        std::function<void()> make;
        const char* says;
    } cases[] = {
        {"no settings file", [&] { fs::remove(ini); }, "não existe"},
        {"a wrong password",
         [&] {
             WriteIni();
             Start().reset();   // the database is made with the right one
             WriteText(ini, "[VANTOR]\r\nSENHA_PADRAO_FB=errada\r\nURL_SERVICO=127.0.0.1:9\r\n");
         },
         "com a senha da chave SENHA_PADRAO_FB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        dialogs->Messages.clear();
        Start().reset();
        ASSERT_EQ(dialogs->Messages.size(), 1u);
        const std::string& text = dialogs->Messages[0].Text;
        EXPECT_NE(text.find("\"" + ini + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("SENHA_PADRAO_FB"), std::string::npos) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(text.find("Your user name"), std::string::npos) << text;
    }
}

TEST_F(WindowsDbTest, SettingsWindowIsReachableWithoutTheSettingsFile) {
    auto program = Start();
    EXPECT_TRUE(program->Main->HasTray());
    program->Main->Configuraes1Click();
    EXPECT_TRUE(program->Main->isVisible());
}

}  // namespace
