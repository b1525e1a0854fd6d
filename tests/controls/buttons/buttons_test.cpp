/*
 * Drives the button controls through a real offscreen window. It covers hover and focus states,
 * read back from painted pixels and Hot(), and Enter-key handling with and without a default
 * button. It also covers glyph layout arithmetic, the shared glyph cache, the coloured
 * speed-button icons and short-cut hot keys. Tests on the ButtonForm fixture put their widgets on
 * one dialog and call Show() before anything that needs focus or activation, since focus changes
 * and keyboard routing take effect only in an active window. Widgets created with the form as
 * parent are owned and deleted by it.
 */
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include "QtTestApp.h"
#include "buttons/WkButtons.h"
#include "spock/WkSpock.h"

namespace {

class ButtonForm : public ::testing::Test {
protected:
    // Gives the dialog a fixed size, shows it and waits until it is the active window; the
    // assertion fails the test if activation never arrives, so later focus checks never run
    // against an inactive window.
    void Show() {
        form.resize(400, 300);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    QDialog form;
};

TEST_F(ButtonForm, FlatXPButtonLightsUpUnderTheMouse) {
    // The line edit exists only to hold focus, so that any hot state seen below comes from the
    // mouse events and not from the button having focus.
    auto* other = new QLineEdit(&form);
    auto* b = new TWkButton(QStringLiteral("Gravar"), &form);
    b->setGeometry(50, 50, 100, 30);
    b->SetFlat(true);
    b->SetXPEffect(true);
    EXPECT_EQ(b->width(), 100);
    Show();
    other->setFocus();

    // Grabs a fresh image on every call, so each check sees the look after the latest event rather
    // than a stale picture.
    auto pixel = [b](int x, int y) { return b->grab().toImage().pixelColor(x, y); };
    const QColor idleFill = pixel(8, 15);
    EXPECT_EQ(idleFill, ColorToQColor(cl3DLight));
    // The top edge in the idle state, compared again after entry to show that the frame changes
    // colour when hot.
    EXPECT_EQ(pixel(50, 2), QColor(0x80, 0x80, 0x80));

    // An enter event sent straight to the button stands in for moving the pointer over it; the
    // offscreen platform has no real pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(55, 55));
    QApplication::sendEvent(b, &enter);
    EXPECT_TRUE(b->Hot());
    EXPECT_EQ(pixel(8, 15), QColor(199, 207, 220));
    EXPECT_EQ(pixel(50, 2), QColor(0, 0, 128));
    EXPECT_EQ(b->Look().Caption, QColor(0, 0, 128));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    EXPECT_FALSE(b->Hot());
    // After the leave event the fill must match the colour captured before entry, so the hot look
    // is fully undone.
    EXPECT_EQ(pixel(8, 15), idleFill);
    EXPECT_NE(b->Look().Caption, QColor(0, 0, 128));
}

TEST_F(ButtonForm, MouseEntryCanFocusAndFocusLossClearsHot) {
    auto* b = new TWkButton(QStringLiteral("Ok"), &form);
    b->SetFlat(true);
    // With mouse-enter focus on, pointer entry both focuses the button and marks it hot; later
    // focus loss must clear the hot flag even with no leave event.
    b->SetMouseEnterFocus(true);
    auto* other = new QLineEdit(&form);
    other->move(0, 100);
    Show();
    other->setFocus();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(b, &enter);
    EXPECT_TRUE(b->hasFocus());
    EXPECT_TRUE(b->Hot());
    other->setFocus();
    EXPECT_FALSE(b->Hot());
}

TEST_F(ButtonForm, EnterKeysThatClickTheFocusedButton) {
    struct Case {
        bool ctrlEnterToClick;
        Qt::KeyboardModifiers modifiers;
        bool clicks;
    };
    // Each row gives the CtrlEnterToClick setting, the modifiers held with Return and whether a
    // click is expected. Without the setting, plain and Ctrl Return click while Shift or
    // Ctrl+Shift do not; with it, only Ctrl+Return clicks.
    const Case cases[] = {
        {false, Qt::NoModifier, true},      {false, Qt::ControlModifier, true},
        {false, Qt::ShiftModifier, false},  {true, Qt::NoModifier, false},
        {true, Qt::ControlModifier, true},  {true, Qt::ShiftModifier, false},
        {false, Qt::ControlModifier | Qt::ShiftModifier, false},
    };
    auto* b = new TWkButton(QStringLiteral("Ok"), &form);
    int clicks = 0;
    QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });
    Show();
    b->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ctrlEnterToClick << " " << c.modifiers.toInt());
        b->SetCtrlEnterToClick(c.ctrlEnterToClick);
        // The counter is reset per case so that each expectation counts only the click from that
        // case's single key press.
        clicks = 0;
        QTest::keyClick(b, Qt::Key_Return, c.modifiers);
        EXPECT_EQ(clicks, c.clicks ? 1 : 0);
    }
}

TEST_F(ButtonForm, DefaultButtonTakesEnterFromAnotherControl) {
    auto* edit = new QLineEdit(&form);
    auto* b = new TWkButton(QStringLiteral("Ok"), &form);
    b->move(0, 50);
    b->setDefault(true);
    int clicks = 0;
    QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });
    Show();
    edit->setFocus();
    // The default button counts as active while focus sits on a control that is not a button, here
    // the line edit.
    EXPECT_TRUE(b->IsActive());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    // Shift+Return from the edit must not reach the default button, so the count stays at one.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(clicks, 1);
    b->SetCtrlEnterToClick(true);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);   // the dialog does not click it behind our back
    // With CtrlEnterToClick set on the default button, only Ctrl+Return from another control
    // clicks it, raising the count to two.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 2);

    // A button on no form does nothing.
    EXPECT_FALSE(TWkButton().DialogKey(Qt::Key_Return, Qt::NoModifier));
}

// A form of plain Qt buttons (a message box, an input box) while our
// buttons exist elsewhere: Enter takes Qt's own course there, clicking the
// default button, and Enter elsewhere on such a form does nothing.
TEST_F(ButtonForm, EnterOnAFormOfPlainQtButtons) {
    // A stack-allocated button whose only role is to exist while the plain Qt dialog is tested; it
    // is never added to the form.
    TWkButton ours(QStringLiteral("Ours"));   // our Enter handling is installed
    auto* edit = new QLineEdit(&form);
    auto* box = new QCheckBox(QStringLiteral("Ativar"), &form);
    box->move(0, 30);
    auto* ok = new QPushButton(QStringLiteral("OK"), &form);
    ok->move(0, 60);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &form);
    cancel->move(100, 60);
    int okClicks = 0, cancelClicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++okClicks; });
    QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancelClicks; });
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    Show();

    // The same Return check runs once from the line edit and once from the check box; the box must
    // also stay unchecked, so Return does not toggle it.
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(box)}) {
        SCOPED_TRACE(w->metaObject()->className());
        okClicks = 0;
        // Show() is called again on each pass because accept() on the first pass hides the dialog.
        Show();
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_EQ(okClicks, 1);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_FALSE(box->isChecked());
    }
    // Return on a focused plain push button clicks that button, not the default one.
    okClicks = 0;
    Show();
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_EQ(cancelClicks, 1);
    EXPECT_EQ(okClicks, 0);
}

// The three look switches exclude each other: turning DefaultDraw on clears Flat and XPEffect, and
// turning XPEffect or Flat on clears DefaultDraw.
TEST(WkButton, LookSwitchesExcludeEachOther) {
    TWkButton b;
    b.SetFlat(true);
    b.SetXPEffect(true);
    b.SetDefaultDraw(true);
    EXPECT_FALSE(b.Flat());
    EXPECT_FALSE(b.XPEffect());
    b.SetXPEffect(true);
    EXPECT_FALSE(b.DefaultDraw());
    b.SetDefaultDraw(true);
    b.SetFlat(true);
    EXPECT_FALSE(b.DefaultDraw());
}

TEST(GlyphLayout, MarginAndSpacingRules) {
    TWkButtonGlyph g;
    // A 32 by 16 strip split into two glyphs gives each glyph 16 by 16.
    g.SetGlyph(QImage(32, 16, QImage::Format_RGB32));
    g.SetNumGlyphs(2);   // 16 x 16
    QFont font;
    // The caption width is measured the same way the layout code is expected to measure it,
    // mnemonic handling included, so the expected positions use the exact text width.
    const int tw = QFontMetrics(font).size(Qt::TextShowMnemonic, "Ok").width();
    const QRect client(0, 0, 100, 30);
    struct Case {
        TButtonLayout layout;
        int margin, spacing;
        const char* caption;
        int glyphX, textX;
    };
    // With margin and spacing both -1 the free width is split into three equal parts. For example,
    // with a text width of 14: (100 - 16 - 14) / 3 = 23, so the glyph is at 23 and the text at 23
    // + 16 + 23 = 62.
    const int autoBoth = (100 - 16 - tw) / 3;
    const Case cases[] = {
        {blGlyphLeft, -1, -1, "Ok", autoBoth, autoBoth + 16 + autoBoth},
        {blGlyphLeft, -1, 4, "Ok", (100 - 16 - 4 - tw + 1) / 2, (100 - 16 - 4 - tw + 1) / 2 + 20},
        {blGlyphLeft, 5, -1, "Ok", 5, 5 + 16 + (100 - 5 - 16 - tw) / 2},
        {blGlyphRight, 5, 4, "Ok", 100 - 5 - 16, 100 - 5 - 16 - 4 - tw},
        {blGlyphLeft, 5, 4, "", 5, 5 + 16},   // no caption: no spacing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const TGlyphLayout l = g.CalcButtonLayout(client, c.caption, font, c.layout, c.margin, c.spacing, false);
        EXPECT_EQ(l.GlyphPos.x(), c.glyphX);
        // The glyph is centred vertically with rounding up: (30 - 16 + 1) / 2 = 7 for every case.
        EXPECT_EQ(l.GlyphPos.y(), (30 - 16 + 1) / 2);
        EXPECT_EQ(l.TextBounds.x(), c.textX);
    }
    // Right to left swaps the sides.
    EXPECT_EQ(g.CalcButtonLayout(client, "Ok", font, blGlyphLeft, 5, 4, true).GlyphPos.x(), 100 - 5 - 16);
    // Top: centred across, margin down.
    const TGlyphLayout top = g.CalcButtonLayout(client, "", font, blGlyphTop, 2, 0, false);
    // A top glyph is centred across the width, (100 - 16 + 1) / 2 = 42, and placed at the margin
    // of 2 from the top.
    EXPECT_EQ(top.GlyphPos, QPoint((100 - 16 + 1) / 2, 2));
}

TEST(GlyphCache, StateImagesShareListsAndFreeTheirSlots) {
    // The cache is a process-wide singleton, so the test records its list count first and compares
    // against that baseline instead of an absolute number.
    TWkGlyphCache& cache = TWkGlyphCache::Instance();
    const int lists = cache.ListCount();
    QImage img(26, 13, QImage::Format_RGB32);   // two 13 x 13 images
    img.fill(Qt::white);
    img.setPixelColor(0, 12, QColor(0, 128, 128));   // the lower-left pixel is the transparent colour
    img.setPixelColor(5, 5, QColor(0x80, 0x80, 0x80));
    img.setPixelColor(13 + 5, 5, QColor(0x80, 0x80, 0x80));

    TWkButtonGlyph a, b;
    a.SetGlyph(img);
    a.SetNumGlyphs(2);
    b.SetGlyph(img);
    b.SetNumGlyphs(2);
    const int upA = a.CreateButtonGlyph(bsUp);
    // With only two images in the strip the down state reuses the up image, so both calls return
    // the same index.
    EXPECT_EQ(a.CreateButtonGlyph(bsDown), upA);   // fewer than three images: down is up
    const int disabledA = a.CreateButtonGlyph(bsDisabled);
    b.CreateButtonGlyph(bsUp);
    // Two glyph owners built from the same image share one list, which adds exactly one list to
    // the cache. That list then holds a's up, a's disabled and b's up images: three in all.
    ASSERT_EQ(a.List(), b.List());
    EXPECT_EQ(cache.ListCount(), lists + 1);
    EXPECT_EQ(a.List()->Count(), 3);

    const QImage& up = a.List()->Image(upA);
    // The colour of the lower-left pixel is made fully transparent in the state image.
    EXPECT_EQ(qAlpha(up.pixel(0, 12)), 0);
    const QImage& disabled = a.List()->Image(disabledA);
    EXPECT_EQ(disabled.pixel(5, 5), QApplication::palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(disabled.pixel(1, 1), QApplication::palette().color(QPalette::Light).rgb());

    TWkGlyphList* list = a.List();
    // Dropping to one glyph frees a's images, leaving only b's up image in the shared list.
    a.SetNumGlyphs(1);   // a's images go, their slots are reused
    EXPECT_EQ(a.StateIndex(bsUp), -1);
    EXPECT_EQ(list->Count(), 1);
    b.CreateButtonGlyph(bsDisabled);
    // b's new disabled image takes one of the freed slots, so its index is below 2 and the slot
    // count stays at 3.
    EXPECT_LT(b.StateIndex(bsDisabled), 2);
    EXPECT_EQ(list->Slots(), 3);
    // Invalidating b empties the shared list, and the cache frees the empty list, bringing the
    // count back to the baseline.
    b.Invalidate();
    EXPECT_EQ(cache.ListCount(), lists);   // the empty list was freed

    // One image: the disabled form is embossed from its shape.
    TWkButtonGlyph one;
    QImage single(8, 8, QImage::Format_RGB32);
    single.fill(QColor(128, 128, 0));
    single.setPixelColor(3, 3, Qt::black);
    one.SetGlyph(single);
    const int d = one.CreateButtonGlyph(bsDisabled);
    EXPECT_EQ(one.List()->Image(d).pixel(3, 3), QApplication::palette().color(QPalette::Dark).rgb());
    // The embossed light copy sits one pixel down and right of the dark shape: black at (3,3)
    // gives dark at (3,3) and light at (4,4).
    EXPECT_EQ(one.List()->Image(d).pixel(4, 4), QApplication::palette().color(QPalette::Light).rgb());
    // The fill colour, which is also the lower-left pixel, becomes transparent.
    EXPECT_EQ(qAlpha(one.List()->Image(d).pixel(0, 0)), 0);
}

TEST(WkSpeedButton, ColouredIconsLoadOurBitmaps) {
    TWkSpeedButton b;
    // A new speed button starts custom, with no glyph, two glyph slots and a bold underlined font.
    EXPECT_EQ(b.WkIcon(), bcCustom);
    EXPECT_TRUE(b.GlyphData().Glyph().isNull());
    EXPECT_EQ(b.GlyphData().NumGlyphs(), 2);
    EXPECT_TRUE(b.font().bold() && b.font().underline());

    b.SetWkIcon(bcGreen);
    EXPECT_EQ(b.GlyphResourceName(), "SPEEDBTNGREEN");
    EXPECT_EQ(b.GlyphData().Glyph(), WkGlyphResource("SPEEDBTNGREEN"));
    // FontColor is a TColor; this test and the grid test read 0x0000FF as red and 0xFF0000 as
    // blue, so the low byte carries red.
    EXPECT_EQ(b.FontColor(), 0x00FF00);
    const QImage g = WkGlyphResource("SPEEDBTNGREEN");
    EXPECT_EQ(g.size(), QSize(31, 21));
    EXPECT_LE(g.colorCount(), 16);
    EXPECT_EQ(g.pixelColor(7, 9), QColor(0, 255, 0));
    EXPECT_EQ(WkGlyphResource("SPEEDBTNRED").pixelColor(7, 9), QColor(255, 0, 0));
    // An unknown resource name yields a null image rather than failing.
    EXPECT_TRUE(WkGlyphResource("OUTRO").isNull());

    b.SetWkIcon(bcBlue);
    EXPECT_EQ(b.FontColor(), 0xFF0000);
    // Switching back to custom leaves the last loaded resource and font colour in place.
    b.SetWkIcon(bcCustom);   // keeps the glyph and the font
    EXPECT_EQ(b.GlyphResourceName(), "SPEEDBTNBLUE");
    EXPECT_EQ(b.FontColor(), 0xFF0000);
}

TEST(WkSpeedButton, ShortCutsRegisterTheirHotKeys) {
    struct Case {
        TShortCut shortCut;
        int key;
        unsigned modifiers;
    };
    const Case cases[] = {
        {scCtrl | '5', 0x65, MOD_CONTROL},          // keypad 5
        {scCtrl | '0', 0x60, MOD_CONTROL},
        {scCtrl | ':', 0x6A, MOD_CONTROL},          // keypad *
        {scCtrl | 'A', 'A', MOD_CONTROL},
        {scShift | '5', '5', MOD_SHIFT},
        {scAlt | scShift | 0x71, 0x71, MOD_ALT | MOD_SHIFT},
    };
    for (const Case& c : cases) {
        // For every case the hot-key id and the virtual key are both the expected key, and the
        // modifiers map to the MOD_ flags.
        const TWkHotKey h = ShortCutHotKey(c.shortCut);
        EXPECT_EQ(h.Id, c.key) << c.shortCut;
        EXPECT_EQ(h.VirtualKey, c.key) << c.shortCut;
        EXPECT_EQ(h.Modifiers, c.modifiers) << c.shortCut;
    }
    // The key sequence for Ctrl plus '5' carries the keypad modifier, matching the keypad key
    // expected in the table above.
    EXPECT_EQ(HotKeySequence(ShortCutHotKey(scCtrl | '5')),
              QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_5)));
    EXPECT_EQ(ShortCutToText(scCtrl | '5'), "Ctrl+5");
}

TEST_F(ButtonForm, HotKeyFocusesTheCompanionAndClearingItClearsTheCaption) {
    auto* edit = new TWkSpockEdit(&form);
    edit->move(50, 10);
    auto* other = new QLineEdit(&form);
    other->move(50, 60);
    auto* b = new TWkSpeedButton(&form);
    b->SetCaption("F");
    // A short cut set before a companion control exists registers no hot key; it is registered
    // once SetFocusControl gives it a companion.
    b->SetShortCut(scCtrl | '5');   // no companion yet: nothing registered
    EXPECT_EQ(b->HotKey(), nullptr);
    b->SetFocusControl(edit);
    ASSERT_NE(b->HotKey(), nullptr);
    // The hot-key object is parented to the companion edit, and the tool tip shows the short-cut
    // text.
    EXPECT_EQ(b->HotKey()->parent(), edit);
    EXPECT_EQ(b->toolTip(), "Ctrl+5");
    Show();
    other->setFocus();

    // The keypad modifier is needed for the key press to match the registered sequence and move
    // focus to the companion.
    QTest::keyClick(other, Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_TRUE(edit->hasFocus());

    other->setFocus();
    // Disabling the companion disables the button, and the hot key then leaves focus where it was.
    edit->setEnabled(false);
    EXPECT_FALSE(b->isEnabled());   // follows the companion
    QTest::keyClick(other, Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_TRUE(other->hasFocus());
    edit->setEnabled(true);
    EXPECT_TRUE(b->isEnabled());

    // Clearing the short cut removes the hot key and also empties the caption.
    b->SetShortCut(0);
    EXPECT_EQ(b->HotKey(), nullptr);
    EXPECT_EQ(b->Caption(), "");
    QTest::keyClick(other, Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(ButtonForm, ClickOpensTheListOfItsCompanionAndTheButtonFollowsIt) {
    auto* edit = new TWkSpockEdit(&form);
    edit->setGeometry(60, 10, 100, 21);
    edit->SetEditKind(ekList);
    edit->SpockList().Items = {"1 - Um", "2 - Dois"};
    auto* b = new TWkSpeedButton(&form);
    b->setGeometry(30, 10, 21, 21);
    int clicks = 0;
    // OnClick fires first; the click then drops the companion's list, which is closed again so no
    // popup remains.
    b->OnClick = [&](TWkSpeedButton&) { ++clicks; };
    b->SetFocusControl(edit);
    Show();
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(edit->SpockList().Dropped());
    edit->SpockList().CloseUp();

    // The button follows its companion: moving the edit by (10, 5) moves the button from (30, 10)
    // to (40, 15).
    edit->move(edit->x() + 10, edit->y() + 5);
    EXPECT_EQ(b->pos(), QPoint(40, 15));
}

}  // namespace
