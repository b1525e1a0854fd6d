/*
 * Checks the shared routines and the per-control plumbing: year expansion, float parsing, text
 * padding and unique names. It then covers the listener chain kept by TCommonProperties, Escape
 * and arrow-key forwarding, tab-page activation, broadcast messages and lookup by type. Private
 * messages are observed through MessageRecorder, an event filter on the receiving form. Because
 * these messages are posted, each such test calls sendPostedEvents before reading what was
 * recorded.
 */
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "KivDate.h"
#include "QtTestApp.h"
#include "buttons/WkButtons.h"
#include "common/WkCommon.h"
#include "label/WkLabel.h"
#include "spock/WkSpock.h"

namespace {

// Records the private messages a window receives.
class MessageRecorder : public QObject {
public:
    // Pairs of message id and WParam, in the order they arrived.
    std::vector<std::pair<int, intptr_t>> got;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Every event whose type lies strictly between User and User + 2000 is read as a
        // TWkMessageEvent; returning false lets the form still handle it.
        if (e->type() > QEvent::User && e->type() < QEvent::User + 2000) {
            auto* m = static_cast<TWkMessageEvent*>(e);
            got.emplace_back(m->Message, m->WParam);
        }
        return false;
    }
};

// Focus and key routing need an active window, so the helper fails the test if activation does not
// happen.
void ShowActive(QWidget& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

}  // namespace

TEST(WkCommonRoutines, ExpandYearFollowsTheRangesAndThePivot) {
    struct Case { int year; uint8_t pivot; int expected; };
    // Two-digit years at or below the pivot go to 2000 and above it to 1900: 45 with pivot 45
    // gives 2045, 46 gives 1946. The table also fixes three-digit years, where 125 gives 2125 and
    // 900 gives 1900, and shows that four-digit years stay as they are.
    const Case cases[] = {
        {45, 45, 2045}, {46, 45, 1946}, {9, 45, 2009}, {7, 0, 2007}, {-3, 45, 1997}, {10, 45, 2010},
        {99, 45, 1999}, {125, 45, 2125}, {899, 45, 2899}, {900, 45, 1900}, {998, 45, 1998},
        {999, 45, 1999}, {1000, 45, 1000}, {1999, 45, 1999}, {2024, 45, 2024},
    };
    for (const auto& c : cases) {
        int y = c.year;
        ExpandYear(y, c.pivot);
        EXPECT_EQ(y, c.expected) << "year " << c.year << " pivot " << int(c.pivot);
    }
}

TEST(WkCommonRoutines, IsFloatTextChecksCharactersThenConverts) {
    struct Case { const char* text; char sep; bool ok; long double value; };
    const Case cases[] = {
        {"1.5E3", '.', true, 1500}, {"1,5", ',', true, 1.5}, {"-12", ',', true, -12},
        {"12a", ',', false, 0}, {"", ',', false, 0}, {"1,2,3", ',', false, 0},
        {"-", ',', false, 0}, {"1.5", ',', false, 0}, {"+", '.', false, 0},
    };
    for (const auto& c : cases) {
        // -7 is a sentinel: on failure the value must be left untouched, which the else branch
        // checks.
        long double v = -7;
        EXPECT_EQ(IsFloatText(c.text, v, c.sep), c.ok) << c.text;
        if (c.ok) EXPECT_DOUBLE_EQ(static_cast<double>(v), static_cast<double>(c.value)) << c.text;
        else EXPECT_EQ(v, -7) << "value touched for " << c.text;
    }
}

TEST(WkCommonRoutines, TextHelpers) {
    // The second argument is a set of characters, each removed wherever it appears; an empty set
    // changes nothing.
    EXPECT_EQ(DeleteChars("12/03/2024", "/"), "12032024");
    EXPECT_EQ(DeleteChars("1.234,50", ".,"), "123450");
    EXPECT_EQ(DeleteChars("abc", ""), "abc");
    EXPECT_EQ(RightJustify("abc", 5, true), "  abc");
    EXPECT_EQ(RightJustify("abc", 5, false), "abc");
    // When the text is longer than the width, RightJustify keeps the rightmost characters and
    // LeftJustify the leftmost; the flag decides whether shorter text is padded.
    EXPECT_EQ(RightJustify("abcdef", 3, true), "def");
    EXPECT_EQ(LeftJustify("ab", 4, true), "ab  ");
    EXPECT_EQ(LeftJustify("abcdef", 3, false), "abc");
    EXPECT_EQ(LeftJustify("ab", 0, true), "");
}

TEST(WkCommonRoutines, UniqueComponentNameSkipsTakenNames) {
    QWidget form;
    auto* l1 = new QLabel(&form);
    l1->setObjectName("WkLabel1");
    auto* inner = new QWidget(&form);
    auto* l2 = new QLabel(inner);   // names are unique across the whole form
    l2->setObjectName("WkLabel2");
    // WkLabel1 and WkLabel2 are taken, one on a nested widget, so the next free number is 3; an
    // unused prefix starts at 1.
    EXPECT_EQ(UniqueComponentName(&form, "WkLabel"), "WkLabel3");
    EXPECT_EQ(UniqueComponentName(&form, "WkPanel"), "WkPanel1");
}

TEST(WkCommonProperties, ListenersRunInOrderBeforeTheControlAndCanBeRemoved) {
    QWidget form;
    auto* edit = new QLineEdit(&form);
    TCommonProperties props(edit);
    EXPECT_EQ(FindCommonProperties(edit), &props);
    EXPECT_EQ(FindCommonProperties(&form), nullptr);
    // A new properties object starts with ocDoControl as its only owner command.
    EXPECT_TRUE(props.OwnerCommands() == TKivOwnerCommands{ocDoControl});

    std::vector<std::string> seen;
    auto h1 = AddWindowListener(&props, [&](QWidget* c, QEvent* e) {
        if (e->type() == QEvent::KeyPress) seen.push_back("1:" + AnsiStr(static_cast<QLineEdit*>(c)->text()));
        return false;
    });
    auto h2 = AddWindowListener(&props, [&](QWidget* c, QEvent* e) {
        if (e->type() == QEvent::KeyPress) seen.push_back("2:" + AnsiStr(static_cast<QLineEdit*>(c)->text()));
        return false;
    });
    QTest::keyClick(edit, Qt::Key_A);
    // Both listeners see the key before the edit typed it.
    EXPECT_EQ(seen, (std::vector<std::string>{"1:", "2:"}));
    EXPECT_EQ(edit->text(), "a");

    // Each handle removes just its own listener; removing the last one frees the list, and
    // removing again with no list is a no-op.
    RemoveWindowListener(&props, h1);
    EXPECT_EQ(props.ListenerCount(), 1);
    RemoveWindowListener(&props, h2);
    EXPECT_FALSE(props.HasListeners());
    RemoveWindowListener(&props, h2);   // no list: nothing happens

    // A new listener after the list was freed; swallowing keeps the key from the edit.
    auto h3 = AddWindowListener(&props, [](QWidget*, QEvent* e) { return e->type() == QEvent::KeyPress; });
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(edit->text(), "a");
    RemoveWindowListener(&props, h3);
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(edit->text(), "ab");
}

TEST(WkCommonProperties, FreeingThePropertiesGivesTheControlItsOwnHandlingBack) {
    QWidget form;
    auto* edit = new QLineEdit(&form);
    auto* props = new TCommonProperties(edit);
    int calls = 0;
    AddWindowListener(props, [&](QWidget*, QEvent* e) { calls += e->type() == QEvent::KeyPress; return true; });
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(edit->text(), "");
    // Deleting the properties object detaches it from the control: the lookup returns null and the
    // swallowing listener no longer runs.
    delete props;
    EXPECT_EQ(FindCommonProperties(edit), nullptr);
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(edit->text(), "a");
}

TEST(WkCommonProperties, EscInAMultiLineControlReachesTheFormOnce) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* memo = new TWkMemo(&dialog);
    layout->addWidget(memo);
    int finished = 0;
    QObject::connect(&dialog, &QDialog::finished, [&] { ++finished; });
    ShowActive(dialog);
    memo->setFocus();
    // Escape in the memo must close the dialog exactly once, as rejected, and leave the typed text
    // unchanged.
    QTest::keyClicks(memo, "abc");
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(memo->toPlainText(), "abc");

    // A memo that lies on no form forwards nothing.
    TWkMemo alone;
    // Nothing is asserted here; the call only has to return when there is no form to forward to.
    QTest::keyClick(&alone, Qt::Key_Escape);
}

TEST(WkFocusController, ArrowOnAPushButtonPostsTheArrowMessage) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* button = new QPushButton("Ok", &form);
    auto* edit = new TWkSpockEdit(&form);
    layout->addWidget(button);
    layout->addWidget(edit);
    MessageRecorder rec;
    form.installEventFilter(&rec);
    ShowActive(form);
    ASSERT_NE(TWkFocusController::Instance(), nullptr);

    // Each arrow key is paired with the WParam the form is expected to receive with
    // WM_WK_ARROWKEY.
    const std::pair<Qt::Key, intptr_t> keys[] = {
        {Qt::Key_Left, 37}, {Qt::Key_Up, 38}, {Qt::Key_Right, 39}, {Qt::Key_Down, 40}};
    for (const auto& [key, vk] : keys) {
        rec.got.clear();
        button->setFocus();
        QTest::keyClick(button, key);
        // The arrow message is posted, so it is delivered before the recorder is read.
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(rec.got.size(), 1u) << vk;
        EXPECT_EQ(rec.got[0].first, WM_WK_ARROWKEY);
        EXPECT_EQ(rec.got[0].second, vk);
    }
    rec.got.clear();
    edit->setFocus();
    // An arrow in the edit and a letter on the button must post nothing.
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(button, Qt::Key_A);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(rec.got.empty());
}

TEST(WkCommonRoutines, ActivateOwnerTabSheetShowsThePageOfTheControl) {
    QWidget form;
    auto* tabs = new QTabWidget(&form);
    auto* page1 = new QWidget;
    auto* page2 = new QWidget;
    tabs->addTab(page1, "Um");
    tabs->addTab(page2, "Dois");
    auto* inner = new QWidget(page2);
    auto* edit = new QLineEdit(inner);
    // The target page starts hidden and not current; activation must both show it and select it,
    // firing currentChanged once.
    tabs->setTabVisible(1, false);
    tabs->setCurrentIndex(0);
    int changes = 0;
    QObject::connect(tabs, &QTabWidget::currentChanged, [&] { ++changes; });

    ActivateOwnerTabSheet(edit);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(tabs->isTabVisible(1));
    EXPECT_EQ(changes, 1);
    ActivateOwnerTabSheet(edit);   // already shown: no change
    EXPECT_EQ(changes, 1);
    QLineEdit loose;
    // A control on no tab page is accepted; nothing is asserted.
    ActivateOwnerTabSheet(&loose);
}

TEST(WkCommonMessages, WorkingDateChangeReachesEveryFormButTagOne) {
    ASSERT_NE(TWkFocusController::Instance(), nullptr);   // installs the broadcast
    QWidget main, skipped;
    QDialog dialog;
    // A form tagged 1 is skipped by the broadcast, while untagged widgets and dialogs each get one
    // message.
    skipped.setProperty(kFormTagProperty, 1);
    MessageRecorder recMain, recSkipped, recDialog;
    main.installEventFilter(&recMain);
    skipped.installEventFilter(&recSkipped);
    dialog.installEventFilter(&recDialog);
    TWkSQLGlobals globals;
    // Changing the working date is what triggers the broadcast; the message carries a WParam of 0.
    globals.DataAtual().SetData(EncodeDate(2024, 3, 15));
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(recMain.got.size(), 1u);
    EXPECT_EQ(recMain.got[0], (std::pair<int, intptr_t>{WM_WK_DATECHANGED, 0}));
    EXPECT_EQ(recDialog.got.size(), 1u);
    EXPECT_TRUE(recSkipped.got.empty());
}

TEST(WkCommonRoutines, ColoursAndMessages) {
    EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(clNavy), QColor(0, 0, 128));
    EXPECT_EQ(ColorToQColor(clWindow), QApplication::palette().color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(WkEventType(WM_WK_DROPDOWN), QEvent::User + 1526);

    std::vector<std::string> shown;
    // The previous handler is saved and restored so the replacement lasts only for this test.
    auto old = SetWkMessageHandler([&](const std::string& t, TWkMsgKind) { shown.push_back(t); });
    WkShowMessage("Olá");
    SetWkMessageHandler(old);
    EXPECT_EQ(shown, std::vector<std::string>{"Olá"});
}

// Looking a control of ours up by its type finds it and nothing else: not
// the plain Qt control it is made from, on which its own methods would run.
TEST(LookUpByType, FindsOurControlsOnly) {
    QWidget form;
    new QPushButton(&form);
    auto* plainEdit = new QLineEdit(&form);
    new QLabel(&form);
    auto* button = new TWkButton(&form);
    auto* spock = new TWkSpockCustom(&form);
    auto* panel = new TWkPanel(&form);
    // An object of another kind under the properties object's name.
    auto* impostor = new QObject(plainEdit);
    // The impostor shares the properties object's name, yet the lookup on the plain edit still
    // returns null, so the lookup does not go by name alone.
    impostor->setObjectName(FindCommonProperties(button)->objectName());

    EXPECT_EQ(form.findChildren<TWkButton*>(), QList<TWkButton*>{button});
    EXPECT_EQ(form.findChildren<TWkSpockCustom*>(), QList<TWkSpockCustom*>{spock});
    EXPECT_EQ(form.findChildren<TWkPanel*>(), QList<TWkPanel*>{panel});
    EXPECT_EQ(FindCommonProperties(plainEdit), nullptr);
    EXPECT_EQ(form.findChildren<TCommonProperties*>().size(), 3);   // the button's, the edit's, the panel's
}
