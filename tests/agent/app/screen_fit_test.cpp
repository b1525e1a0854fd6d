// Every window and dialog, at its smallest, fits the screens offices use:
// 1024x768, and 1366x768 less a 40-pixel panel, with the frame a window
// manager adds. With 125% fonts (QT_FONT_DPI=120, usual on such laptops) Qt
// draws the whole window 1.25 times larger: the test runs once at each font
// size (CMake registers both). At its smallest, every control keeps the
// room it needs.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "AgentDialogs.h"
#include "AgentQt.h"
#include "AppTestSupport.h"
#include "QtTestApp.h"
#include "control/dmControle.h"
#include "frmMainVTD.h"
#include "frmMonitorVTD.h"
#include "options/frmConfiguracoes.h"

namespace fs = std::filesystem;

namespace {

struct TScreenSize {
    const char* Name;
    int Width, Height;
};
const TScreenSize kScreens[] = {{"1024x768", 1024, 768}, {"1366x768 less a 40-px panel", 1366, 728}};
// Borders and title bar a window manager adds (screen pixels).
constexpr int kFrameWidth = 10, kFrameHeight = 40;

std::string Describe(const QWidget* w) {
    std::string text = w->property("text").toString().toStdString();
    if (text.empty()) text = w->toolTip().toStdString();
    return std::string(w->metaObject()->className()) + " \"" + text + "\"";
}

// Shrinks the window as far as it goes, then checks it on each screen and
// its controls at that size.
void ExpectFitsAtItsSmallest(QWidget* window) {
    SCOPED_TRACE(window->windowTitle().toStdString());
    if (!window->isVisible()) window->show();
    window->resize(1, 1);
    QCoreApplication::processEvents();
    const QSize smallest = window->size();
    const double scale = window->windowHandle() ? window->windowHandle()->devicePixelRatio() : 1.0;
    const int width = static_cast<int>(std::ceil(smallest.width() * scale)) + kFrameWidth;
    const int height = static_cast<int>(std::ceil(smallest.height() * scale)) + kFrameHeight;
    for (const TScreenSize& s : kScreens) {
        EXPECT_LE(width, s.Width) << s.Name << ": " << smallest.width() << "x" << smallest.height() << " at "
                                  << scale;
        EXPECT_LE(height, s.Height) << s.Name << ": " << smallest.width() << "x" << smallest.height() << " at "
                                    << scale;
    }
    // Every control usable: a button shows its caption whole, an edit or a
    // list its text's height and some width, and each lies inside the window
    // (or inside a scrolled area, reached by scrolling).
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->window() != window) continue;
        const bool button = qobject_cast<QAbstractButton*>(w) != nullptr;
        if (!button && !qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w)) continue;
        SCOPED_TRACE(Describe(w));
        const QSize need = w->minimumSizeHint();
        EXPECT_GE(w->width(), button ? need.width() - 2 : std::min(need.width(), 40));
        EXPECT_GE(w->height(), need.height() - 2);
        const QScrollArea* scrolled = nullptr;
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (auto* a = qobject_cast<QScrollArea*>(p)) scrolled = a;
        const QWidget* room = scrolled ? scrolled->widget() : window;
        const QRect r(w->mapTo(room, QPoint(0, 0)), w->size());
        EXPECT_TRUE(room->rect().contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
}

class ScreenFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("agent_screen_fit_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        // A key and folders, so every control is filled in; no local server.
        WriteText(folder_ / "vantor.ini",
                  "[VANTOR]\r\nPORT_LOCALHOST_FB=1\r\nURL_SERVICO=127.0.0.1:9\r\n"
                  "CHAVE_ACESSO=0123456789abcdef0123456789abcdef01234567\r\nDOCUMENTO=11222333000181\r\n"
                  "USUARIO=ana\r\nFOLDER_COUNT=1\r\nFOLDER_INDEX_0=" + folder_.string() + "\r\n");
        ctl = std::make_unique<TdmControle>(folder_.string() + "/", "vantor-agent", TControleOptions{false});
        dialogs = std::make_shared<TFakeDialogs>();
        monitor = std::make_unique<TfrmMonitorVTD>(*ctl, dialogs);
        TMainWindowOptions options;
        options.OptionsDialog = OptionsDialogFactory();
        options.TrayAvailable = false;   // its note takes room too
        options.CurrentFolder = folder_.string() + "/";
        main = std::make_unique<TfrmMainVTD>(*ctl, dialogs, options);
    }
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

TEST_F(ScreenFitTest, ProgramWindowsFitAtTheirSmallest) {
    ExpectFitsAtItsSmallest(monitor.get());
    ExpectFitsAtItsSmallest(main.get());
    auto* options = dynamic_cast<TfrmConfiguracoes*>(main->frmConfiguracoes.get());
    ASSERT_NE(options, nullptr);
    ExpectFitsAtItsSmallest(options);
}

// Qt's dialogs as the program opens them: the folder chooser, the password
// prompt and a question naming a long folder.
TEST_F(ScreenFitTest, ChooserPromptAndQuestionFitAtTheirSmallest) {
    const std::shared_ptr<IAgentDialogs> qt = QtAgentDialogs();
    const std::vector<std::pair<const char*, std::function<void()>>> opens = {
        {"folder chooser", [&] { qt->ChooseFolder(main.get(), FolderChoiceTitle); }},
        {"password prompt", [&] { qt->AskPassword(main.get(), "Chave de Acesso", "Digite a senha"); }},
        {"question", [&] {
             qt->Question(main.get(), ReanalyseQuestionCaption,
                          ReanalyseQuestion("/home/escritorio/Clientes/Comercio de Materiais de Construcao Ltda/"
                                            "Declaracoes/2024/Recibos de entrega"));
         }},
    };
    for (const auto& [name, open] : opens) {
        SCOPED_TRACE(name);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                seen = true;
                ExpectFitsAtItsSmallest(modal);
                modal->close();
            }
        });
        open();
        EXPECT_TRUE(seen);
    }
}

}  // namespace
