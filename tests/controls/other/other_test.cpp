/*
 * Checks the remaining wrapped controls. A check box reads and writes a slice of a padded string
 * field; a list view offers an XLS export from its pop-up menu and writes the file. The radio
 * group, bevel, image, status bar, memo, common-properties lookup, timer and data source each get
 * a short check. FlagsTable builds a posted one-record memory set with a FLAGS field and its
 * source. Messages captures the message handler for its own lifetime and restores the previous one
 * on destruction.
 */
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <tuple>
#include <QImage>
#include <QMenu>
#include <gtest/gtest.h>

#include "QtTestApp.h"
#include "dataset/WkMemoryData.h"
#include "other/WkOther.h"
#include "worksheet/WkXlsExport.h"
#include "worksheet/WkXlsSaveDialog.h"

namespace {

// A one-record memory data set with a string field FLAGS of the given size.
struct FlagsTable {
    explicit FlagsTable(int size, const char* value = nullptr, TFieldType type = ftString) {
        data.Name = "MEM";
        // Only a string field gets a size; other types get 0.
        data.FieldDefs = {{"FLAGS", type, type == ftString ? size : 0}};
        data.Open();
        data.Append();
        // Without a value the field stays null, which the null-field test relies on.
        if (value) data.FieldByName("FLAGS").AsString(value);
        data.Post();
        source.SetDataSet(&data);
    }
    std::string Value() const { return data.FieldByName("FLAGS").AsString(); }
    TMemoryData data;
    TDataSource source;
};

struct Messages {
    Messages() {
        // The previous handler is saved here and put back by the destructor, so the capture lasts
        // exactly as long as the object.
        previous = SetWkMessageHandler([this](const std::string& t, TWkMsgKind) { texts.push_back(t); });
    }
    ~Messages() { SetWkMessageHandler(previous); }
    TWkMessageHandler previous;
    std::vector<std::string> texts;
};

// A click moves from grayed to checked, as it does from unchecked.
TEST(WkCheckBox, UnboundClicksMoveTheState) {
    TWkCheckBox box;
    box.click();
    EXPECT_EQ(box.State(), cbChecked);
    box.click();
    EXPECT_EQ(box.State(), cbUnchecked);
    box.SetState(cbGrayed);
    box.click();
    EXPECT_EQ(box.State(), cbChecked);
    box.SetChecked(false);
    EXPECT_FALSE(box.Checked());
}

// The data length starts at 1, so "TRUE" is stored as "T". Values are cut when set, so widening
// the length later brings nothing back.
TEST(WkCheckBox, ValuesKeepOnlyDataLengthCharacters) {
    TWkCheckBox box;
    EXPECT_EQ(box.ValueForTrue(), "T");
    EXPECT_EQ(box.ValueForFalse(), "F");
    box.SetValueForTrue("TRUE");
    EXPECT_EQ(box.ValueForTrue(), "T");
    box.SetDataLength(4);
    EXPECT_EQ(box.ValueForTrue(), "T");   // the rest was never stored
    box.SetValueForFalse("FALSE");
    EXPECT_EQ(box.ValueForFalse(), "FALS");
    box.SetDataLength(2);
    EXPECT_EQ(box.ValueForFalse(), "FA");
}

// The field is padded to five characters with blanks. Offset 3 with length 1 addresses the third
// character, so clicks write "T" or "F" there and leave the rest alone.
TEST(WkCheckBox, ClickWritesTheSliceIntoThePaddedField) {
    FlagsTable t(5, "AB");
    TWkCheckBox box;
    box.setObjectName("chk");
    box.SetOffSet(3);
    box.SetDataSource(&t.source);
    box.SetDataField("flags");
    EXPECT_EQ(box.DataField(), "FLAGS");
    EXPECT_EQ(box.text().toStdString(), "FLAGS");   // the field's display label
    EXPECT_EQ(box.State(), cbUnchecked);            // a blank is neither value: unchecked without grayed
    EXPECT_FALSE(box.IsNull());

    box.click();
    EXPECT_EQ(t.Value(), "ABT  ");
    EXPECT_EQ(box.State(), cbChecked);
    box.click();
    EXPECT_EQ(t.Value(), "ABF  ");
    EXPECT_EQ(box.State(), cbUnchecked);
}

TEST(WkCheckBox, ReadsTheSliceByCase) {
    struct Case {
        const char* value;
        bool caseSensitive;
        bool allowGrayed;
        TCheckBoxState expected;
    } cases[] = {
        {"abt", false, false, cbChecked},  {"abt", true, false, cbUnchecked}, {"abt", true, true, cbGrayed},
        {"ABF", true, true, cbUnchecked},  {"ABT", true, false, cbChecked},   {"AB", false, true, cbGrayed},
    };
    for (const Case& c : cases) {
        FlagsTable t(5, c.value);
        TWkCheckBox box;
        box.SetOffSet(3);
        box.SetCaseSensitive(c.caseSensitive);
        box.SetAllowGrayed(c.allowGrayed);
        box.SetDataSource(&t.source);
        box.SetDataField("FLAGS");
        EXPECT_EQ(box.State(), c.expected) << c.value << " " << c.caseSensitive << " " << c.allowGrayed;
    }
}

// Offset 2 with length 3 covers "xxx", which matches neither value, so the box starts grayed.
TEST(WkCheckBox, GrayedWritesBlanksAndLongerValuesArePadded) {
    FlagsTable t(6, "xxxxxx");
    TWkCheckBox box;
    box.SetOffSet(2);
    box.SetDataLength(3);
    box.SetValueForTrue("S");
    box.SetValueForFalse("NAO");
    box.SetAllowGrayed(true);
    box.SetDataSource(&t.source);
    box.SetDataField("FLAGS");
    EXPECT_EQ(box.State(), cbGrayed);
    // The record goes into edit before the grayed state is forced out through the link, which
    // writes blanks over the slice.
    t.data.Edit();
    box.SetState(cbGrayed);
    box.DataLink().SetModified();
    box.DataLink().UpdateRecord();
    EXPECT_EQ(t.Value(), "x   xx");
    box.click();   // grayed to checked
    // The shorter true value "S" is padded with blanks to the slice length.
    EXPECT_EQ(t.Value(), "xS  xx");
    box.click();
    EXPECT_EQ(t.Value(), "xNAOxx");
}

// A null field reads as unchecked without being grayed, and a click writes over it, padding to the
// field size.
TEST(WkCheckBox, NullFieldIsReportedAndWrittenOver) {
    FlagsTable t(3);
    TWkCheckBox box;
    box.SetDataSource(&t.source);
    box.SetDataField("FLAGS");
    EXPECT_TRUE(box.IsNull());
    EXPECT_EQ(box.State(), cbUnchecked);
    box.click();
    EXPECT_EQ(t.Value(), "T  ");
    EXPECT_FALSE(box.IsNull());
}

TEST(WkCheckBox, WrongFieldRaisesItsMessage) {
    {
        FlagsTable t(2, "AB");
        TWkCheckBox box;
        box.setObjectName("chk");
        box.SetOffSet(2);
        box.SetDataLength(2);
        box.SetDataSource(&t.source);
        try {
            box.SetDataField("FLAGS");
            FAIL() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message,
                      "Invalid Field Size, OffSet or DataLength property value. DataSet: MEM - Field: FLAGS - Object: chk");
        }
    }
    {
        // An integer field is refused for its type.
        FlagsTable t(0, nullptr, ftInteger);
        TWkCheckBox box;
        box.setObjectName("chk");
        box.SetDataSource(&t.source);
        try {
            box.SetDataField("FLAGS");
            FAIL() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "Invalid Field Type. DataSet: MEM - Field: FLAGS - Object: chk");
        }
    }
}

TEST(WkCheckBox, FailedWriteShowsTheRecordAgainAndPassesTheError) {
    FlagsTable t(1, "F");
    TWkCheckBox box;
    box.SetDataSource(&t.source);
    box.SetDataField("FLAGS");
    t.data.FieldByName("FLAGS").ReadOnly = true;
    // Toggle lets the error through and restores the shown state from the record.
    EXPECT_THROW(box.Toggle(), EDatabaseError);
    EXPECT_EQ(box.State(), cbUnchecked);
    EXPECT_EQ(t.Value(), "F");

    Messages m;
    box.click();   // a click reports the error to the user
    // A click catches the same error and reports it once through the message handler.
    ASSERT_EQ(m.texts.size(), 1u);
    EXPECT_EQ(box.State(), cbUnchecked);

    t.data.FieldByName("FLAGS").ReadOnly = false;
    t.data.ReadOnly = true;   // the record cannot go into edit mode
    EXPECT_THROW(box.Toggle(), EDatabaseError);
    EXPECT_EQ(box.State(), cbUnchecked);
    EXPECT_EQ(t.Value(), "F");
}

// The box is read-only until the data set is in edit, and SetChecked has no effect once the data
// set is closed.
TEST(WkCheckBox, BoundToAnInactiveLinkIgnoresSetChecked) {
    FlagsTable t(1, "F");
    TWkCheckBox box;
    box.SetDataSource(&t.source);
    box.SetDataField("FLAGS");
    EXPECT_TRUE(box.IsReadOnly());
    t.data.Edit();
    EXPECT_FALSE(box.IsReadOnly());
    t.data.Post();
    box.SetChecked(true);   // active link: shown
    EXPECT_TRUE(box.Checked());
    t.data.Close();
    box.SetChecked(false);
    EXPECT_TRUE(box.Checked());
}

// ---------------------------------------------------------------- list view

bool HasExport(const QMenu* m) {
    // An action counts only if its text equals the caption exactly; the function reports true only
    // for exactly one match.
    int n = 0;
    for (const QAction* a : m->actions()) n += a->text() == QtStr(kXlsExportMenuCaption);
    return n == 1;
}

TEST(WkListView, InternalMenuGetsTheExportItemOnce) {
    TWkListView lv(nullptr, "LV1");
    ASSERT_NE(lv.InternalPopup(), nullptr);
    EXPECT_EQ(lv.PopupMenu(), lv.InternalPopup());
    // The internal menu's name is "InternalPopUp" followed by the view's name.
    EXPECT_EQ(lv.InternalPopup()->objectName().toStdString(), "InternalPopUpLV1");
    emit lv.InternalPopup()->aboutToShow();
    // Showing the menu twice must not add the items twice.
    emit lv.InternalPopup()->aboutToShow();
    EXPECT_EQ(lv.InternalPopup()->actions().size(), 2);   // separator and export
    EXPECT_TRUE(HasExport(lv.InternalPopup()));

    int saves = 0;
    lv.SaveHandler = [&](TWkListView&) { ++saves; };
    lv.InternalPopup()->actions().back()->trigger();
    EXPECT_EQ(saves, 1);
}

TEST(WkListView, LoadedAddsTheItemsToAnOutsideMenuUnlessPresent) {
    TWkListView lv;
    QMenu outside;
    outside.addAction("Abrir");
    lv.SetPopupMenu(&outside);
    lv.Loaded();
    lv.Loaded();
    // Loaded adds a separator and the export item to an outside menu, and a second call adds
    // nothing.
    EXPECT_EQ(outside.actions().size(), 3);
    EXPECT_TRUE(HasExport(&outside));

    QMenu own;
    // An action holding the caption, even with an accelerator mark and extra words, counts as
    // present, so nothing is added.
    own.addAction(QString::fromLatin1("&") + QtStr(kXlsExportMenuCaption) + " agora");
    lv.SetPopupMenu(&own);
    lv.Loaded();
    EXPECT_EQ(own.actions().size(), 1);
}

std::string ReadAll(const QString& path) {
    QFile f(path);
    // An empty result on a failed open makes the comparison fail instead of throwing.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// Columns of width 0 and 1 are left out. The kept columns keep their indices 0 and 3 instead of
// being renumbered, with headers on row 0 and items from row 1.
TEST(WkListView, ExportLeavesOutNarrowColumnsInTheirPlace) {
    QTemporaryDir dir;
    const std::string file = dir.filePath("lista.xls").toStdString();
    TWkListView lv;
    lv.setHeaderLabels({"Nome", "Oculta", "Fina", "Valor"});
    lv.setColumnWidth(0, 80);
    lv.setColumnWidth(1, 0);
    lv.setColumnWidth(2, 1);
    lv.setColumnWidth(3, 40);
    new QTreeWidgetItem(&lv, QStringList{"Ana", "xx", "yy", "10"});
    new QTreeWidgetItem(&lv, QStringList{"Rui", "", "", "20"});

    ASSERT_TRUE(lv.ExportListToXls(file));
    std::string expected;
    XlsWriteBof(expected);
    // The expected bytes are built with the same writer functions, so only cell choice and order
    // are compared.
    for (auto [col, row, text] : {std::tuple{0, 0, "Nome"}, {3, 0, "Valor"}, {0, 1, "Ana"}, {3, 1, "10"},
                                  {0, 2, "Rui"}, {3, 2, "20"}})
        XlsWriteLabel(expected, col, row, text);
    XlsWriteEof(expected);
    EXPECT_EQ(ReadAll(QString::fromStdString(file)), expected);

    // the pop-up item goes through the save steps to the same export
    const std::string viaMenu = dir.filePath("menu").toStdString();
    TXlsSavePrompts prompts;
    // The name is given without an extension; the export adds ".xls".
    prompts.AskFileName = [&](std::string& name) { name = viaMenu; return true; };
    prompts.ConfirmOverwrite = [](const std::string&) { return false; };
    // The previous prompts are kept so they can be restored after the trigger.
    const TXlsSavePrompts previous = SetXlsSavePrompts(prompts);
    emit lv.InternalPopup()->aboutToShow();
    lv.InternalPopup()->actions().back()->trigger();
    SetXlsSavePrompts(previous);
    EXPECT_EQ(ReadAll(QString::fromStdString(viaMenu + ".xls")), expected);

    new QTreeWidgetItem(&lv, QStringList{"Eva"});   // fewer sub-items than columns
    // A row with fewer sub-items than columns makes the export return false.
    EXPECT_FALSE(lv.ExportListToXls(dir.filePath("curta.xls").toStdString()));
}

// ---------------------------------------------------------------- the rest

QImage Render(QWidget& w) {
    QImage img(w.size(), QImage::Format_RGB32);
    // Magenta marks pixels the widget does not paint.
    img.fill(Qt::magenta);
    w.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    return img;
}

TEST(WkRadioGroup, BorderIsOptionalAndItemsSelect) {
    TWkRadioGroup g;
    g.setTitle("Tipo");
    g.SetItems({"Um", "Dois"});
    g.resize(120, 80);
    g.setAutoFillBackground(true);
    EXPECT_EQ(g.ItemCount(), 2);
    EXPECT_EQ(g.ItemIndex(), -1);
    g.SetItemIndex(1);
    EXPECT_EQ(g.ItemIndex(), 1);
    g.SetItemIndex(-1);
    EXPECT_EQ(g.ItemIndex(), -1);

    const QRgb back = g.palette().color(QPalette::Window).rgb();
    QImage framed = Render(g);
    // With a border, the frame's bottom edge differs from the background.
    EXPECT_NE(framed.pixel(60, g.height() - 2), back);   // bottom edge of the frame
    g.SetDrawBorder(false);
    QImage bare = Render(g);
    EXPECT_EQ(bare.pixel(60, g.height() - 2), back);
    EXPECT_EQ(bare.pixel(0, g.height() / 2), back);
    // the caption is still drawn
    bool ink = false;
    // The scan searches the top band, one font height tall, for any caption pixel.
    const int h = QFontMetrics(g.font()).height();
    for (int x = 8; x < 40 && !ink; ++x)
        for (int y = 0; y < h && !ink; ++y) ink = bare.pixel(x, y) != back;
    EXPECT_TRUE(ink);
}

TEST(WkBevel, DoubleBorderAndOnPaint) {
    TWkBevel b;
    b.resize(20, 10);
    b.SetStyle(bsRaised);
    int paints = 0;
    b.OnPaint = [&](TWkBevel&) { ++paints; };
    b.SetCtl3DStyle(csDoubleBorder);
    QImage img = Render(b);
    // OnPaint runs during the render, and three edge pixels are compared with the palette's light,
    // shadow and midlight roles.
    EXPECT_GE(paints, 1);
    const QPalette& pal = b.palette();
    EXPECT_EQ(img.pixel(0, 9), pal.color(QPalette::Light).rgb());
    EXPECT_EQ(img.pixel(1, 5), pal.color(QPalette::Shadow).rgb());
    EXPECT_EQ(img.pixel(5, 8), pal.color(QPalette::Midlight).rgb());
}

TEST(WkImage, EnterAndLeaveFire) {
    TWkImage img;
    int enter = 0, leave = 0;
    img.OnMouseEnter = [&](TWkImage&) { ++enter; };
    img.OnMouseLeave = [&](TWkImage&) { ++leave; };
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // The events are sent directly, so each callback must fire exactly once.
    QApplication::sendEvent(&img, &e);
    QEvent l(QEvent::Leave);
    QApplication::sendEvent(&img, &l);
    EXPECT_EQ(enter, 1);
    EXPECT_EQ(leave, 1);
}

TEST(WkStatusBar, RegisteredForItsLifetime) {
    auto* fc = TWkFocusController::Instance();
    ASSERT_NE(fc, nullptr);
    auto registered = [&](QWidget* w) {
        return std::find(fc->StatusBars().begin(), fc->StatusBars().end(), w) != fc->StatusBars().end();
    };
    auto* bar = new TWkStatusBar;
    EXPECT_EQ(bar->HintPanelIndex, 1);
    EXPECT_TRUE(registered(bar));
    delete bar;
    // Only the pointer value is compared here; the deleted bar is never dereferenced.
    EXPECT_FALSE(registered(bar));
}

TEST(WkWrappers, CarryThePropertiesObjectOrNone) {
    QWidget form;
    QWidget* with[] = {new TWkCheckBox(&form), new TWkListView(&form), new TWkRadioGroup(&form),
                       new TWkStatusBar(&form), new TWkBevel(&form),    new TWkImage(&form),
                       new TWkProgressBar(&form), new TWkRadioButton(&form), new TWkRichEdit(&form),
                       new TWkTreeView(&form), new TWkDBMemo(&form)};
    // Each listed wrapper carries a properties object, while the splitter and the group box carry
    // none. The form owns them all and frees them.
    for (QWidget* w : with) EXPECT_NE(FindCommonProperties(w), nullptr) << w->metaObject()->className();
    QWidget* without[] = {new TWkSplitter(&form), new TWkGroupBox(&form)};
    for (QWidget* w : without) EXPECT_EQ(FindCommonProperties(w), nullptr);
    TWkTimer timer;
    timer.setInterval(5);
    EXPECT_EQ(timer.interval(), 5);
    TWkDataSource src;
    EXPECT_EQ(src.DataSet(), nullptr);
}

TEST(WkDBMemo, ShowsEditsAndWritesItsField) {
    FlagsTable t(20, "linha");
    TWkDBMemo memo;
    memo.SetDataSource(&t.source);
    memo.SetDataField("FLAGS");
    EXPECT_EQ(memo.toPlainText().toStdString(), "linha");
    memo.SetCharCase(ecUpperCase);
    // The case setting rewrites the text already shown.
    EXPECT_EQ(memo.toPlainText().toStdString(), "LINHA");
    memo.setPlainText("nova");   // as typed
    EXPECT_EQ(memo.toPlainText().toStdString(), "NOVA");
    // Text set as if typed puts the data set into edit and is uppercased.
    EXPECT_EQ(t.data.State(), dsEdit);
    memo.DataLink().UpdateRecord();
    EXPECT_EQ(t.Value(), "NOVA");

    t.data.Post();
    t.data.ReadOnly = true;
    // A read-only data set refuses the edit, so the field's text comes back.
    memo.setPlainText("outra");   // cannot edit: the field comes back
    EXPECT_EQ(memo.toPlainText().toStdString(), "NOVA");
}

}  // namespace
