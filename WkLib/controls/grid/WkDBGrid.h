#pragma once
// TWkDBGrid: the in-house data grid, a QTableView over a TDataSource.
// On top of the view it gives:
// - ordering of the data set by a click on a column title (ActiveOrderBy):
//   a TWkDataSet reopens with the field's Origin in its ORDER BY, a
//   TWkMemoryData sorts its rows; a first click orders ascending, the next
//   ones alternate;
// - a selectable title per column (SelCols, at most one);
// - the current column's title in FocusTitleColor;
// - alternate row colours (RowAlternate) and the whole-row highlight of
//   the current record (EditingSelectRow);
// - Enter as a move to the next column;
// - the pop-up menu: column font, column colour, show or hide columns and
//   the worksheet export.
// The current row of the view and the data set's cursor follow each other.
//
//   TWkDBGrid grid;
//   grid.SetDataSource(&source);
//   grid.ActiveOrderBy = true;
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>
#include <string>

#include "common/WkCommon.h"
#include "grid/WkDataSetModel.h"

class QColorDialog;
class QFontDialog;
class TWkDBGrid;
class TWkSpeedButton;

// The export item's caption; a menu holding an item of exactly this caption
// is not given another.
extern const char* const kGridExportCaption;

// The edit button's font colour: red, yellow, blue, black, green; bkCustom
// leaves the colour alone.
enum TButtonKind { bkRed, bkYellow, bkBlue, bkBlack, bkGreen, bkCustom };
enum TCtrlShortCut { snNone, snCtrl_1, snCtrl_2, snCtrl_3, snCtrl_4, snCtrl_5, snCtrl_6 };

// The button beside the cell editor of a column with HasEditButton: a speed
// button the grid owns on its viewport, 20 pixels wide and a text line
// high, hidden until a cell editor of such a column opens. Its click, or
// Ctrl+Enter in such a column, fires the grid's OnEditButtonClick. Without
// a glyph it shows "..." in the kind's colour.
class TGridEditButton {
public:
    static constexpr int Width = 20;
    explicit TGridEditButton(TWkDBGrid* grid);
    ~TGridEditButton();
    TGridEditButton(const TGridEditButton&) = delete;
    TGridEditButton& operator=(const TGridEditButton&) = delete;

    TButtonKind ButtonKind() const { return kind_; }
    void SetButtonKind(TButtonKind v);
    const QImage& Glyph() const { return glyph_; }
    void SetGlyph(const QImage& v);   // makes the kind bkCustom
    bool Flat = false;
    // Stored and copied onto the button (its "CtrlShortCut" property); no
    // key is bound to it.
    TCtrlShortCut CtrlShortCut = snNone;

    TWkSpeedButton* Button() const;
    // Puts the settings on the button (kind, shortcut, flat, arrow cursor).
    void Refresh();

private:
    TWkDBGrid* grid_;
    QPointer<TWkSpeedButton> button_;
    TButtonKind kind_ = bkRed;
    QImage glyph_;
};

class TWkDBGrid : public TWkCommonControl<QTableView> {
public:
    explicit TWkDBGrid(QWidget* parent = nullptr);
    ~TWkDBGrid() override;

    // ---- data ----
    TDataSource* DataSource() const { return model_->DataSource(); }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const { return model_->DataSet(); }
    TWkDataSetModel* Model() const { return model_.get(); }

    // ---- columns (collection order; hidden columns included) ----
    int ColumnCount() const { return model_->ColumnCount(); }
    const TWkColumn& Column(int index) const { return model_->Column(index); }
    TWkColumn& Column(int index) { return model_->Column(index); }
    TField* ColumnField(int index) const { return model_->Field(index); }
    std::string ColumnTitle(int index) const { return model_->ColumnTitle(index); }
    // Explicit columns (by default one per visible field of the data set).
    void SetColumns(std::vector<TWkColumn> columns) { model_->SetColumns(std::move(columns)); }
    // A column is never narrower than its title (TitleWidth): a smaller
    // width, set here or dragged, gives that width.
    void SetColumnWidth(int index, int width);
    int TitleWidth(int index) const;
    void SetColumnVisible(int index, bool visible);
    void SetColumnTitle(int index, const std::string& title);
    void SetColumnColor(int index, TColor color);
    void SetColumnFont(int index, const QFont& font);
    // A non-empty second-line field also makes the grid read-only and multi-line.
    void SetColumnSecondLine(int index, const std::string& fieldName);
    // Re-applies a column's settings to the view after TWkColumn was changed directly.
    void ApplyColumn(int index);
    int SelectedIndex() const;   // the current column, -1 when none
    bool Editing() const { return state() == QAbstractItemView::EditingState; }   // a cell editor is open

    // ---- published settings ----
    bool ActiveOrderBy = false;
    bool OrderByAsc = false;
    bool SaveColumnSettings = false;
    TColor FocusTitleColor = clRed;
    QStringList SelCols;                  // upper-case field name of the selected title
    bool CanHideColumns = true;
    bool CanMoveColumns() const { return canMove_; }
    void SetCanMoveColumns(bool v);
    bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool v);
    bool EditingSelectRow() const { return selectRow_; }
    void SetEditingSelectRow(bool v);
    int MyRowHeight = 0;                  // text line height of a row; 0: from the fonts
    bool RowAlternate() const { return rowAlternate_; }
    void SetRowAlternate(bool v);
    TColor RowAlternateColor() const { return rowAlternateColor_; }
    void SetRowAlternateColor(TColor v);
    // Several records can be bookmarked (Ctrl and Shift clicks); bookmarked
    // rows keep the selection colour over the alternate row colour.
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool v);
    std::vector<int> BookmarkedRows() const;   // 0-based, in order
    void SetRowBookmarked(int row, bool bookmarked);
    TGridEditButton& EditButtonProps() { return *editButton_; }
    bool ReadOnly() const { return model_->ReadOnly; }
    void SetReadOnly(bool v);
    TColor Color() const { return color_; }
    void SetColor(TColor v);

    // ---- events ----
    std::function<void(TWkDBGrid&)> OnAfterOrderBy;
    std::function<void(TWkDBGrid&, int column)> OnTitleClick;
    std::function<void(TWkDBGrid&)> OnEditButtonClick;

    // ---- behaviour ----
    // A click on a column's title (what the title row does).
    void TitleClick(int column);
    const std::string& LastOrderField() const { return lastOrderField_; }
    // Background of a data cell that is not selected (RowAlternate).
    QColor RowColor(int row) const;
    // Runs the row height rules and applies them to the view.
    void UpdateRowHeight();
    // Moves to the next column; from the last one to the first column of the
    // next record, appending a record at the end when the grid can edit.
    void MoveToNextColumn();

    // ---- pop-up menu ----
    QMenu* PopupMenu() const { return popup_; }
    // Another menu (another grid's, say) is given the export item when it has none.
    void SetPopupMenu(QMenu* menu);
    QMenu* InternalPopup() const { return internalPopup_.get(); }
    void BuildGridPopup();
    // Fills menu with this grid's items: another grid's menu shared with
    // this one is filled so when it opens over this grid.
    void BuildGridPopup(QMenu* menu);
    bool HasExportItem(const QMenu* menu) const;
    void AddExportItem();
    // The column dialogs, replaceable for unattended runs: return false on cancel.
    std::function<bool(QFont& font)> FontDialog;
    std::function<bool(QColor& color)> ColorDialog;

    // ---- worksheet export and column settings file (see WkDBGridExport.cpp) ----
    bool ExportGridToXls(const std::string& fileName);
    void SaveGridAsXls();
    void RestoreColumnSettings();
    void StoreColumnSettings();
    // Finishes setting the grid up once its owner placed it (reads the column
    // settings when SaveColumnSettings is on, adds the export item).
    void Loaded();

protected:
    virtual void DoAfterOrderBy();
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    class TDelegate;
    void OrderBy(int column);
    void ApplyColumns();
    void ApplyWidth(int index);
    void ApplySortIndicator();
    void DataSetScrolled(int row);
    void ColumnEntered(int column, int previous);
    void ChangeColumnFont();
    void ChangeColumnColor();
    friend class TDelegate;
    // Places the edit button right of a cell editor at rect (viewport
    // coordinates) and shows it; HideEditButton puts it away.
    void ShowEditButton(const QRect& editorRect);
    void HideEditButton();
    void ClickEditButton();

    std::unique_ptr<TWkDataSetModel> model_;
    std::unique_ptr<QMenu> internalPopup_;
    std::unique_ptr<TGridEditButton> editButton_;
    bool multiSelect_ = false;
    QPointer<QMenu> popup_;
    std::string lastOrderField_;
    std::vector<TColor> creationTitleColors_;
    bool canMove_ = true;
    bool multiLine_ = false;
    bool selectRow_ = true;
    bool rowAlternate_ = false;
    TColor rowAlternateColor_ = 0xEAEAEA;
    TColor color_ = clWindow;
    bool syncing_ = false;
    std::string settingsPath_;
};
