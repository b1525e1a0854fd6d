#pragma once
// Buttons of the control set.
//
// TWkButton is a push button with a glyph that draws itself: the platform
// look (DefaultDraw), a plain owner-drawn look, or a flat look with an
// optional rounded frame (XPEffect). It has a hot state under the mouse,
// optional focus on mouse entry, and its own rule for the Enter keys that
// click it (CtrlEnterToClick).
//
// TWkSpeedButton is a companion button for a control: a coloured glyph from
// our own bitmaps (WkIcon), it follows its FocusControl, its ShortCut focuses
// that control from anywhere in the application, and a click sends
// WM_WK_DROPDOWN to the control (a Spock edit opens its list or lookup).
//
// The glyph painter lays out glyph and caption as a bitmap button does and
// keeps the state images in glyph lists shared per size (TWkGlyphCache).
#include <QAbstractButton>
#include <QImage>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KivTypes.h"
#include "common/WkCommon.h"
#include "common/WkCompanionLink.h"
#include "spock/WkSpock.h"

#include <QShortcut>
class QPainter;

// ---- glyph lists ----

// Images of one size; a freed slot is reused by the next image.
class TWkGlyphList {
public:
    TWkGlyphList(int width, int height) : width_(width), height_(height) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Add(const QImage& image);   // the first free slot, or a new one at the end
    void Delete(int index);
    int Count() const { return count_; }   // images held
    int Slots() const { return static_cast<int>(images_.size()); }
    const QImage& Image(int index) const { return images_.at(static_cast<size_t>(index)); }

private:
    int width_, height_;
    std::vector<QImage> images_;
    std::vector<bool> used_;
    int count_ = 0;
};

// The glyph lists of the whole run, one per glyph size in use.
class TWkGlyphCache {
public:
    static TWkGlyphCache& Instance();
    // The last list of that size, or a new one.
    TWkGlyphList* GetList(int width, int height);
    // Takes a list back: a list that holds no image any more is freed.
    void ReturnList(TWkGlyphList* list);
    int ListCount() const { return static_cast<int>(lists_.size()); }

private:
    std::vector<std::unique_ptr<TWkGlyphList>> lists_;
};

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

// Where glyph and caption go inside a rectangle.
struct TGlyphLayout {
    QPoint GlyphPos;
    QRect TextBounds;
};

// A button's glyph bitmap (NumGlyphs images side by side) and the state
// images made from it.
class TWkButtonGlyph {
public:
    TWkButtonGlyph() = default;
    ~TWkButtonGlyph() { Invalidate(); }
    TWkButtonGlyph(const TWkButtonGlyph&) = delete;
    TWkButtonGlyph& operator=(const TWkButtonGlyph&) = delete;

    const QImage& Glyph() const { return glyph_; }
    void SetGlyph(const QImage& image);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int n);
    // A fixed transparent colour; without one the lower-left pixel is.
    std::optional<QColor> TransparentColor;

    QSize GlyphSize() const;
    int StateIndex(TButtonState s) const { return indexes_[s]; }
    TWkGlyphList* List() const { return list_; }
    // Makes the state's image once; its index in List(), or -1 without a glyph.
    int CreateButtonGlyph(TButtonState state);
    // Deletes the state images; the list goes back to the cache.
    void Invalidate();

    TGlyphLayout CalcButtonLayout(const QRect& client, const QString& caption, const QFont& font, TButtonLayout layout,
                                  int margin, int spacing, bool rightToLeft) const;
    // Draws glyph and caption; the caption's rectangle is returned.
    QRect Draw(QPainter& p, const QRect& client, const QString& caption, const QFont& font, const QColor& textColor,
               TButtonLayout layout, int margin, int spacing, TButtonState state, bool transparent,
               bool rightToLeft);

private:
    QImage glyph_;
    int numGlyphs_ = 1;
    int indexes_[4] = {-1, -1, -1, -1};
    TWkGlyphList* list_ = nullptr;
};

// ---- TWkButton ----

class TWkButton : public TWkCommonControl<QPushButton> {
    Q_OBJECT

public:
    explicit TWkButton(QWidget* parent = nullptr);
    explicit TWkButton(const QString& caption, QWidget* parent = nullptr);

    bool DefaultDraw() const { return defaultDraw_; }
    void SetDefaultDraw(bool v);   // True clears Flat and XPEffect
    bool Flat() const { return flat_; }
    void SetFlat(bool v);          // True clears DefaultDraw
    bool XPEffect() const { return xpEffect_; }
    void SetXPEffect(bool v);      // True clears DefaultDraw
    bool MouseEnterFocus() const { return mouseEnterFocus_; }
    void SetMouseEnterFocus(bool v) { mouseEnterFocus_ = v; update(); }
    bool CtrlEnterToClick() const { return ctrlEnterToClick_; }
    void SetCtrlEnterToClick(bool v) { ctrlEnterToClick_ = v; update(); }

    TWkButtonGlyph& GlyphData() { return glyph_; }
    void SetGlyph(const QImage& image) { glyph_.SetGlyph(image); update(); }
    void SetNumGlyphs(int n) { glyph_.SetNumGlyphs(n); update(); }
    TButtonLayout Layout = blGlyphLeft;
    int Margin = -1;
    int Spacing = 4;

    bool Hot() const { return hot_; }
    // The button has the focus, or it is the default button while the focus
    // is on something that is not a button.
    bool IsActive() const;
    // The form's dialog-key handling of a key; true when the button used it.
    virtual bool DialogKey(int key, Qt::KeyboardModifiers modifiers);

    // What the owner drawing uses for the current state.
    struct TLook {
        QColor FrameFill, FrameLine, Caption;
    };
    TLook Look() const;

protected:
    virtual void DrawItem(QPainter& p);
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void Init();
    bool Pressed() const { return isDown(); }

    bool defaultDraw_ = false, flat_ = false, xpEffect_ = false;
    bool mouseEnterFocus_ = false, ctrlEnterToClick_ = false;
    bool hot_ = false;
    TWkButtonGlyph glyph_;
};

// Offers an Enter that reached a window to the buttons on it, as a form's
// dialog-key handling does; true when one of them used it.
bool DispatchDialogKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers);

// ---- shortcuts and hot keys ----

// A shortcut as the properties store it: a virtual-key code with the flags
// below.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr unsigned MOD_ALT = 1, MOD_CONTROL = 2, MOD_SHIFT = 4;

// What a shortcut registers: id and virtual key (Ctrl+0..9 and Ctrl+":"
// moved to the keypad keys) and the modifiers.
struct TWkHotKey {
    int Id = 0;
    int VirtualKey = 0;
    unsigned Modifiers = 0;
};
TWkHotKey ShortCutHotKey(TShortCut shortCut);
// The Qt key sequence of a hot key (empty for a key Qt cannot name).
QKeySequence HotKeySequence(const TWkHotKey& hotKey);
// "Ctrl+5" style text of a shortcut.
std::string ShortCutToText(TShortCut shortCut);

// ---- TWkSpeedButton ----

// Our five coloured glyph bitmaps ("SPEEDBTNRED" ... "SPEEDBTNGREEN"):
// 31 x 21, 16 colours, two images (normal, disabled). Null for another name.
QImage WkGlyphResource(const std::string& name);

class TWkSpeedButton : public TWkCommonControl<QAbstractButton>, public IWkCompanion {
public:
    explicit TWkSpeedButton(QWidget* parent = nullptr);
    ~TWkSpeedButton() override;

    std::string Caption() const { return AnsiStr(text()); }
    void SetCaption(const std::string& v) { setText(QtStr(v)); }

    TKivIconColor WkIcon() const { return wkIcon_; }
    void SetWkIcon(TKivIconColor v);
    const std::string& GlyphResourceName() const { return resourceName_; }   // the last one loaded

    QWidget* FocusControl() const { return companion_.Control(); }
    void SetFocusControl(QWidget* control) override;

    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut v);
    // The hot key in force (nullptr without one).
    QShortcut* HotKey() const { return hotKey_; }

    bool AutoSize = false;   // kept; not read
    bool Flat() const { return flat_; }
    void SetFlat(bool v) { flat_ = v; update(); }
    TWkButtonGlyph& GlyphData() { return glyph_; }
    void SetGlyph(const QImage& image) { glyph_.SetGlyph(image); update(); }
    TButtonLayout Layout = blGlyphLeft;
    int Margin = -1;
    int Spacing = 0;
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor v);

    // The button's own click handling; WM_WK_DROPDOWN goes to the companion after it.
    std::function<void(TWkSpeedButton&)> OnClick;

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    bool CompanionEvent(QWidget* control, QEvent* event);
    void RegisterHotKey();
    void UnregisterHotKey();
    void Clicked();

    TKivIconColor wkIcon_ = bcCustom;
    std::string resourceName_;
    TWkCompanionLink companion_;
    TShortCut shortCut_ = 0;
    QPointer<QShortcut> hotKey_;
    bool flat_ = false;
    bool hot_ = false;
    TColor fontColor_ = clWindowText;
    TWkButtonGlyph glyph_;
};

// The speed button a Spock edit creates for itself.
QAbstractButton* NewWkSpeedButtonCompanion(QWidget* parent);
