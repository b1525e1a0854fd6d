// The settings and monitor windows as built from the control set, without a
// database: the classes and settings of their controls, room for every
// control, windows kept wholly on the screen, and the folder choice.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QFileDialog>
#include <QHeaderView>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "AgentDialogs.h"
#include "AgentLook.h"
#include "AgentQt.h"
#include "AppTestSupport.h"
#include "QtTestApp.h"
#include "control/dmControle.h"
#include "frmMainVTD.h"
#include "frmMonitorVTD.h"
#include "options/frmConfiguracoes.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own temporary folder holding a settings file with a key, one folder and its
// subfolder switch. The control object is built first because both windows take it by reference.
class AgentWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name make up the folder name, so parallel test processes
        // and successive tests never share files.
        folder_ = fs::temp_directory_path() /
                  ("agent_settings_window_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        // The settings file must be written before the control object and the windows are built.
        // The later checks depend on its values: port 1 shows as "1" in edtPortLocal, and
        // SUBFOLDER_INDEX_0=S shows as "Sim" in the folder list.
        WriteText(folder_ / "vantor.ini", "[VANTOR]\r\nPORT_LOCALHOST_FB=1\r\nURL_SERVICO=127.0.0.1:9\r\n"
                                          "CHAVE_ACESSO=0123456789abcdef0123456789abcdef01234567\r\n"
                                          "DOCUMENTO=11222333000181\r\nUSUARIO=ana\r\n"
                                          "FOLDER_COUNT=1\r\nFOLDER_INDEX_0=" + folder_.string() +
                                          "\r\nSUBFOLDER_INDEX_0=S\r\n");
        ctl = std::make_unique<TdmControle>(folder_.string() + "/", "vantor-agent", TControleOptions{false});
        dialogs = std::make_shared<TFakeDialogs>();
        monitor = std::make_unique<TfrmMonitorVTD>(*ctl, dialogs);
        TMainWindowOptions options;
        options.OptionsDialog = OptionsDialogFactory();
        options.TrayAvailable = true;
        options.CurrentFolder = folder_.string() + "/";
        main = std::make_unique<TfrmMainVTD>(*ctl, dialogs, options);
    }
    // Teardown runs in reverse order of dependency. The windows hold a reference to ctl, so they
    // are destroyed before it, and the folder is removed last.
    void TearDown() override {
        main.reset();
        monitor.reset();
        ctl.reset();
        fs::remove_all(folder_);
    }

    fs::path folder_;
    std::unique_ptr<TdmControle> ctl;
    std::shared_ptr<TFakeDialogs> dialogs;
    std::unique_ptr<TfrmMonitorVTD> monitor;
    std::unique_ptr<TfrmMainVTD> main;
};

// Shared check for the program's button look. The trace names the button by its caption, so a
// failure inside a loop says which button it was.
void ExpectProgramLook(TWkButton* b) {
    SCOPED_TRACE(Ansi(b->text()));
    EXPECT_TRUE(b->Flat());
    EXPECT_TRUE(b->XPEffect());
    EXPECT_TRUE(b->font().bold());
}

TEST_F(AgentWindowsTest, SettingsWindowControls) {
    TfrmMainVTD& w = *main;
    // The folder list: read-only, rows of 17 pixels, folder and switch only.
    EXPECT_TRUE(w.gridFolders->ReadOnly());
    EXPECT_EQ(w.gridFolders->MyRowHeight, 17);
    // ASSERT rather than EXPECT, because the cell read below, index(0, 1), needs this row to
    // exist. FOLDER_COUNT=1 gives exactly one row.
    ASSERT_EQ(w.gridFolders->Model()->rowCount(), 1);
    EXPECT_EQ(w.gridFolders->Column(0).Width, 220);
    int shown = 0;
    // Each visible column adds 1 through the bool-to-int conversion. Of the grid's columns, only
    // two may be visible.
    for (int i = 0; i < w.gridFolders->ColumnCount(); ++i) shown += !w.gridFolders->isColumnHidden(i);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(w.gridFolders->Model()->data(w.gridFolders->Model()->index(0, 1)).toString(), QStringLiteral("Sim"));
    // Its pop-up menu offers the worksheet export.
    w.gridFolders->BuildGridPopup();
    EXPECT_TRUE(w.gridFolders->HasExportItem(w.gridFolders->InternalPopup()));
    // The port: four integer digits, no decimals or separators, right-aligned.
    EXPECT_EQ(w.edtPortLocal->DecimalPlaces(), 0);
    EXPECT_EQ(w.edtPortLocal->IntegerPlaces(), 4);
    EXPECT_FALSE(w.edtPortLocal->UseSeparator());
    EXPECT_EQ(w.edtPortLocal->Alignment(), taRightJustify);
    EXPECT_EQ(w.edtPortLocal->Text(), "1");
    // The connection text is built from the port and the folder. For a folder "/tmp/x", port 1
    // gives "localhost/1:/tmp/x/Log/Data/DATA.FDB".
    EXPECT_EQ(Ansi(w.edtConLocal->text()), "localhost/1:" + folder_.string() + "/Log/Data/DATA.FDB");
    EXPECT_EQ(w.chbLigar->ValueForTrue(), "T");
    EXPECT_EQ(w.chbLigar->ValueForFalse(), "F");
    EXPECT_EQ(w.lblTitulo->Caption(), "Vantor Desktop");
    EXPECT_EQ(w.lblTitulo->font().pixelSize(), 21);
    EXPECT_TRUE(w.lblTitulo->font().bold());
    EXPECT_FALSE(w.imgLogo->pixmap().isNull());
    EXPECT_EQ(w.Pages->count(), 2);
    EXPECT_EQ(w.Pages->widget(1), w.pnlFolders);
    EXPECT_EQ(w.WkTimer->interval(), TfrmMainVTD::StatusTimerInterval);
    ExpectProgramLook(w.btnConf);
    ExpectProgramLook(w.btnMinimiza);
}

// At its smallest, every control keeps a usable size, with or without a key.
TEST_F(AgentWindowsTest, NothingIsCrushedAtTheSmallestSize) {
    TfrmMainVTD& w = *main;
    // The window is shown before it is resized, and processEvents lets the layout settle.
    // Otherwise the widths below would be those of an unlaid-out window.
    w.show();
    w.resize(w.minimumSize());
    QCoreApplication::processEvents();
    EXPECT_GE(w.lblChave->width(), 200);
    // The key label must be as tall as a line edit, with 2 pixels of tolerance for style rounding.
    EXPECT_GE(w.lblChave->height(), w.edtDocumento->sizeHint().height() - 2);
    EXPECT_GE(w.edtDocumento->width(), 140);
    EXPECT_GE(w.edtUsuario->width(), 140);
    EXPECT_GE(w.edtLocalConnection->width(), 280);
    EXPECT_GE(w.pnlTopo->height(), w.lblTitulo->sizeHint().height());
    // The grid's title reads whole.
    w.Pages->setCurrentIndex(1);
    QCoreApplication::processEvents();
    const QFontMetrics fm(w.gridFolders->horizontalHeader()->font());
    // Strictly wider than the header caption's advance, so the caption is never cut off.
    EXPECT_GT(w.gridFolders->columnWidth(1), fm.horizontalAdvance(QStringLiteral("Monitorar subpasta")));
    // A path shows from its start.
    EXPECT_EQ(w.edtConLocal->cursorPosition(), 0);
    w.hide();

    monitor->show();
    monitor->resize(monitor->minimumSize());
    QCoreApplication::processEvents();
    // Each monitor button must be at least as wide as its own caption in its own font.
    for (TWkButton* b : {monitor->Button1, monitor->Button2, monitor->Button3, monitor->Button5, monitor->Button6})
        EXPECT_GE(b->width(), QFontMetrics(b->font()).horizontalAdvance(b->text()));
    EXPECT_GE(monitor->gridFiles->height(), 40);
    monitor->hide();
}

TEST_F(AgentWindowsTest, MonitorWindowControls) {
    TfrmMonitorVTD& m = *monitor;
    // The folder list uses the file list's internal menu, so both lists share one pop-up.
    EXPECT_EQ(m.gridFolders->PopupMenu(), m.gridFiles->InternalPopup());
    EXPECT_EQ(m.gridFiles->DataSet(), &m.FILES);
    EXPECT_EQ(m.gridFolders->DataSet(), &m.FOLDERS);
    ASSERT_NE(m.Splitter1, nullptr);
    ASSERT_NE(m.Splitter2, nullptr);
    EXPECT_EQ(m.Splitter1->orientation(), Qt::Vertical);
    EXPECT_EQ(m.Splitter2->orientation(), Qt::Vertical);
    for (TWkButton* b : {m.Button1, m.Button2, m.Button3, m.Button5, m.Button6}) ExpectProgramLook(b);
}

// A window asked to open past a screen edge is moved wholly onto the screen.
TEST_F(AgentWindowsTest, WindowsStayWhollyOnTheScreen) {
    // availableGeometry leaves out panels and docks, so it is the room a window may really use.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget probe;
    probe.resize(674, 400);
    // Asked to open 100 pixels from the bottom-right corner, the 674x400 probe would overhang by
    // 574 and 300 pixels, so it has to be moved up and left.
    const QPoint p = OnScreenPosition(&probe, area.bottomRight() - QPoint(100, 100));
    // QRect::right() is left + width - 1, so adding 1 gives the exclusive edge a window may reach.
    EXPECT_LE(p.x() + 674, area.right() + 1);
    EXPECT_LE(p.y() + 400, area.bottom() + 1);
    EXPECT_GE(p.x(), area.left());
    EXPECT_GE(p.y(), area.top());
    // Inside the screen a position is kept as asked.
    EXPECT_EQ(OnScreenPosition(&probe, area.topLeft() + QPoint(10, 20)), area.topLeft() + QPoint(10, 20));

    // The options dialog from a settings window in the bottom-right corner.
    auto* dlg = dynamic_cast<TfrmConfiguracoes*>(main->frmConfiguracoes.get());
    ASSERT_NE(dlg, nullptr);
    main->show();
    main->move(area.right() - main->width(), area.bottom() - main->height());
    // The queued reject runs once the dialog's modal loop starts, so btnConfClick returns. The
    // dialog's position is then checked after it has closed.
    QTimer::singleShot(0, dlg, [dlg] { dlg->reject(); });
    main->btnConfClick();
    EXPECT_TRUE(area.contains(QRect(dlg->pos(), dlg->size())));
    main->hide();
}

// A folder choice is an existing folder, never the file system's root.
TEST_F(AgentWindowsTest, ChosenFolderIsNeverTheRoot) {
    fs::create_directories(folder_ / "pasta");
    // A link to "/" must be resolved and rejected like the root itself.
    fs::create_directory_symlink("/", folder_ / "raiz");
    WriteText(folder_ / "a.pdf", "%PDF");
    const std::string pasta = (folder_ / "pasta").string();
    // Each pair is an input and the expected result. A trailing slash is kept as given. The root
    // in any spelling, a link to it, a file, and a missing path all give an empty string.
    const std::pair<std::string, std::string> cases[] = {
        {pasta, pasta},
        {pasta + "/", pasta + "/"},
        {"", ""},
        {"/", ""},
        {"//", ""},
        {"/tmp/..", ""},
        {"/.", ""},
        {(folder_ / "raiz").string(), ""},
        {(folder_ / "a.pdf").string(), ""},
        {(folder_ / "none").string(), ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(ChosenFolder(in), want) << in;
}

// Qt's folder chooser opens at the computer's folder list: Enter there, or
// on the file system's root, accepts nothing; a folder the user picks is
// handed back.
TEST_F(AgentWindowsTest, FolderChooserAcceptsNothingUntilAFolderIsPicked) {
    fs::create_directories(folder_ / "pasta");
    const QString pasta = QPath((folder_ / "pasta").string());
    std::vector<std::string> steps;
    // Enter goes to the focused widget, or to the dialog itself when nothing has focus.
    auto enter = [] {
        QWidget* w = QApplication::focusWidget();
        QTest::keyClick(w ? w : QApplication::activeModalWidget(), Qt::Key_Return);
    };
    auto chooser = [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); };
    // Each step is queued with singleShot, so it runs inside the chooser's modal loop, after the
    // previous Enter has been handled.
    QTimer::singleShot(0, [&] {
        QFileDialog* d = chooser();
        // Returning the void push_back ends the step early when no chooser is open.
        if (!d) return steps.push_back("no chooser");
        bool chosen = false;
        // The chooser counts as open on a folder only if a selected path passes ChosenFolder.
        for (const QString& f : d->selectedFiles()) chosen = chosen || !ChosenFolder(FsPath(f)).empty();
        steps.push_back(chosen ? "open on a folder" : "open on no folder");
        enter();
        QTimer::singleShot(0, [&] {
            QFileDialog* d = chooser();
            steps.push_back(d ? "Enter at start: still open" : "Enter at start: closed");
            if (!d) return;
            // Moving to "/" stands for the user browsing to the root.
            d->setDirectory(QStringLiteral("/"));
            enter();
            QTimer::singleShot(0, [&] {
                QFileDialog* d = chooser();
                steps.push_back(d ? "Enter on the root: still open" : "Enter on the root: closed");
                if (!d) return;
                d->setDirectory(pasta);   // the user went into it
                enter();
                // If Enter on the picked folder left the chooser open, the step records it and
                // rejects the chooser, so the blocking call below still returns.
                QTimer::singleShot(0, [&] {
                    if (QFileDialog* d = chooser()) {
                        steps.push_back("Enter on a folder: still open");
                        d->reject();
                    }
                });
            });
        });
    });
    // Blocks until the chooser closes. The queued steps above drive it meanwhile.
    const std::string chosen = QtAgentDialogs()->ChooseFolder(nullptr, FolderChoiceTitle);
    EXPECT_EQ(steps, (std::vector<std::string>{"open on no folder", "Enter at start: still open",
                                               "Enter on the root: still open"}));
    EXPECT_EQ(chosen, (folder_ / "pasta").string());
}

}  // namespace
