// Enter and Escape on every control of the program's windows: the monitor
// window, the settings window, the options dialog and the access key's
// password prompt (Qt's own input box). None of them may end the program;
// the forms keep their own use of the keys.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "AgentDialogs.h"
#include "AgentLook.h"
#include "AppTestSupport.h"
#include "ControleUtils.h"
#include "QtTestApp.h"
#include "common/WkCommon.h"
#include "control/dmControle.h"
#include "frmMainVTD.h"
#include "frmMonitorVTD.h"
#include "options/frmConfiguracoes.h"

namespace fs = std::filesystem;

namespace {

// The test's answers everywhere, except the password prompt: Qt's input box,
// as the program shows it.
class TPromptDialogs : public TFakeDialogs {
public:
    std::string AskPassword(QWidget* parent, const std::string& caption, const std::string& prompt) override {
        ++Prompts;
        return QtAgentDialogs()->AskPassword(parent, caption, prompt);
    }
    int Prompts = 0;
};

struct TKey {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    const char* Name;
};
const TKey kKeys[] = {
    {Qt::Key_Return, Qt::NoModifier, "Return"},
    {Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"},
    {Qt::Key_Escape, Qt::NoModifier, "Escape"},
};

// The controls of a window that the keyboard reaches, on every tab page.
std::vector<QPointer<QWidget>> KeyboardControls(QWidget* window) {
    std::vector<QPointer<QWidget>> controls;
    for (QWidget* w : window->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->window() == window && !w->isHidden()) controls.push_back(w);
    return controls;
}

std::string Describe(const QWidget* w) {
    return std::string(w->metaObject()->className()) + " \"" + w->objectName().toStdString() + "\"";
}

// Presses each key on each control of window, showing window again when a
// key closed or hid it. Returns the number of presses.
// A key may open a modal dialog (Enter clicks a focused button of the
// control set): it is closed again, as a user would with Escape.
int PressOnEveryControl(QWidget* window) {
    int presses = 0;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [window] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != window) modal->close();
    });
    closer.start();
    for (const QPointer<QWidget>& c : KeyboardControls(window)) {
        for (const TKey& k : kKeys) {
            if (!c) break;
            if (!window->isVisible()) window->show();
            ActivateOwnerTabSheet(c);
            if (!c->isVisible() || !c->isEnabled()) break;
            SCOPED_TRACE(Describe(c) + " " + k.Name);
            c->setFocus();
            QTest::keyClick(c, k.Key, k.Modifiers);
            QCoreApplication::processEvents();
            ++presses;
        }
    }
    return presses;
}

class WindowKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("agent_keys_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        // No local server (a port that refuses): the windows are built all
        // the same, and no key reaches a database.
        WriteText(folder_ / "vantor.ini", "[VANTOR]\r\nPORT_LOCALHOST_FB=1\r\nURL_SERVICO=127.0.0.1:9\r\n");
        ctl = std::make_unique<TdmControle>(folder_.string() + "/", "vantor-agent", TControleOptions{false});
        dialogs = std::make_shared<TPromptDialogs>();
        dialogs->Answer = false;
        monitor = std::make_unique<TfrmMonitorVTD>(*ctl, dialogs);
        ctl->Log->SetMonitorSink(monitor->Sink());
        TMainWindowOptions options;
        options.OptionsDialog = OptionsDialogFactory();
        options.TrayAvailable = false;
        options.CurrentFolder = folder_.string() + "/";
        main = std::make_unique<TfrmMainVTD>(*ctl, dialogs, options);
        monitor->show();
        main->show();
    }
    void TearDown() override {
        main.reset();
        ctl->Log->SetMonitorSink(nullptr);
        monitor.reset();
        ctl.reset();
        fs::remove_all(folder_);
    }

    fs::path folder_;
    std::unique_ptr<TdmControle> ctl;
    std::shared_ptr<TPromptDialogs> dialogs;
    std::unique_ptr<TfrmMonitorVTD> monitor;
    std::unique_ptr<TfrmMainVTD> main;
};

TEST_F(WindowKeysTest, EnterAndEscapeOnEveryControlOfTheMonitorWindow) {
    EXPECT_GE(PressOnEveryControl(monitor.get()), 3 * 8);
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_FALSE(monitor->chbInc->isChecked());   // Enter does not tick a box
}

TEST_F(WindowKeysTest, EnterAndEscapeOnEveryControlOfTheSettingsWindow) {
    EXPECT_GE(PressOnEveryControl(main.get()), 3 * 10);
    // Enter in the document edit leaves its text alone.
    main->edtDocumento->setText(QStringLiteral("11222333000181"));
    main->edtDocumento->setFocus();
    QTest::keyClick(main->edtDocumento, Qt::Key_Return);
    EXPECT_EQ(main->edtDocumento->text(), QStringLiteral("11222333000181"));
}

// The small buttons beside the controls ("...", "Chave", "Revogar", "+",
// "-") take Enter as the push buttons do.
TEST_F(WindowKeysTest, EnterPressesTheFocusedSmallButtons) {
    QTimer closer;   // the password prompt of "Chave" is closed again
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != main.get()) modal->close();
    });
    closer.start();
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Clicks;
        const char* Name;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, 1, "Return"},
        {Qt::Key_Enter, Qt::KeypadModifier, 1, "keypad Enter"},
        {Qt::Key_Return, Qt::ControlModifier, 1, "Ctrl+Return"},
        {Qt::Key_Return, Qt::ShiftModifier, 0, "Shift+Return"},
        {Qt::Key_Space, Qt::NoModifier, 1, "Space"},
    };
    std::vector<QToolButton*> buttons;
    for (QToolButton* b : main->findChildren<QToolButton*>())
        if (dynamic_cast<TProgramToolButton*>(b)) buttons.push_back(b);
    ASSERT_EQ(buttons.size(), 7u);   // product, capture and return folders, key, revoke, add, remove
    for (QToolButton* b : buttons) {
        for (const auto& c : cases) {
            SCOPED_TRACE(b->text().toStdString() + " " + b->toolTip().toStdString() + " " + c.Name);
            ActivateOwnerTabSheet(b);
            b->setEnabled(true);   // "Chave" and "Revogar" are never both enabled
            b->setFocus();
            ASSERT_EQ(main->focusWidget(), b);
            int clicks = 0;
            const QMetaObject::Connection counter =
                QObject::connect(b, &QAbstractButton::clicked, [&clicks] { ++clicks; });
            QTest::keyClick(b, c.Key, c.Modifiers);
            QCoreApplication::processEvents();
            QObject::disconnect(counter);
            EXPECT_EQ(clicks, c.Clicks);
        }
    }
}

TEST_F(WindowKeysTest, EnterAndEscapeOnEveryControlOfTheOptionsDialog) {
    auto* dialog = dynamic_cast<QDialog*>(main->frmConfiguracoes.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_GE(PressOnEveryControl(dialog), 3 * 6);

    // Escape still cancels the dialog, through its hidden cancel button.
    dialog->show();
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(WindowKeysTest, EnterAndEscapeOnEveryControlOfThePasswordPrompt) {
    // Each key on each control of the input box opened by the key button;
    // Enter and Escape close it, empty, so no key is requested.
    int presses = 0, leftOpen = 0;
    for (int round = 0;; ++round) {
        bool pressed = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!box) return;
            const std::vector<QPointer<QWidget>> controls = KeyboardControls(box);
            const size_t i = round / std::size(kKeys);
            if (i < controls.size() && controls[i]) {
                const TKey& k = kKeys[round % std::size(kKeys)];
                SCOPED_TRACE(Describe(controls[i]) + " " + k.Name);
                controls[i]->setFocus();
                QTest::keyClick(controls[i], k.Key, k.Modifiers);
                ++presses;
                pressed = true;
            }
            if (box->isVisible()) {
                leftOpen += pressed;
                box->reject();
            }
        });
        main->spdChave->click();
        if (!pressed) break;
    }
    EXPECT_EQ(dialogs->Prompts, presses + 1);
    EXPECT_GE(presses, 3 * 3);   // the edit, OK and Cancel
    EXPECT_EQ(leftOpen, 0);
    EXPECT_TRUE(ctl->ChaveAcesso.empty());
}

}  // namespace
