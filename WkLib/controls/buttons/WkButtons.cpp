/*
 * Draws and drives the control set's owner-drawn buttons: a push button and a companion speed
 * button. Both paint through a glyph painter that cuts state images (up, disabled, down) out of a
 * strip bitmap and stores them in glyph lists. The lists live in an application-wide cache and are
 * shared by every glyph of the same size. Enter keys reach the push buttons through an application
 * event filter and DispatchDialogKey. A speed button follows a focus control, registers an
 * application shortcut that focuses it, and sends that control WM_WK_DROPDOWN when clicked.
 */
#include "buttons/WkButtons.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <algorithm>

#include "label/WkLabel.h"
#include "spock/WkSpock.h"

namespace {
// The system colours the drawing uses, from the application's palette.
QColor BtnFace() { return QApplication::palette().color(QPalette::Active, QPalette::Button); }
// Each call reads the current application palette, so a palette change shows at the next paint
// without any cached colour.
QColor BtnShadow() { return QApplication::palette().color(QPalette::Active, QPalette::Dark); }
QColor BtnHighlight() { return QApplication::palette().color(QPalette::Active, QPalette::Light); }
QColor WindowFrame() { return QApplication::palette().color(QPalette::Active, QPalette::Shadow); }
QColor Light3D() { return ColorToQColor(cl3DLight); }
const QColor kXPFill(199, 207, 220);
const QColor kNavy(0, 0, 128);
const QColor kGrey(0x80, 0x80, 0x80);

// Fills r and outlines it inside r; the -1 adjustment keeps a one-pixel pen's right and bottom
// edges on r's last pixels rather than one beyond.
void OutlineRect(QPainter& p, const QRect& r, const QColor& fill, const QColor& line) {
    p.fillRect(r, fill);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// A raised border (highlight on the left and top) or, swapped, a sunken one.
void Bevel(QPainter& p, const QRect& r, const QColor& outline, const QColor& leftTop) {
    // The whole outline is drawn first, then the left and top edges are drawn over in leftTop;
    // passing highlight as leftTop gives a raised edge, passing shadow gives a sunken one.
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(leftTop);
    p.drawLine(r.left(), r.bottom(), r.left(), r.top());
    p.drawLine(r.left(), r.top(), r.right(), r.top());
}

// The lower-left pixel stands for the transparent colour; a null image gives an invalid QColor.
QColor AutoTransparent(const QImage& img) {
    return img.isNull() ? QColor() : img.pixelColor(0, img.height() - 1);
}

// Pixels of the transparent colour become see-through.
QImage Masked(const QImage& src, const QColor& transparent) {
    // Alpha is ignored on both sides of the comparison, and a matching pixel becomes 0, fully
    // transparent black.
    QImage out = src.convertToFormat(QImage::Format_ARGB32);
    const QRgb t = transparent.rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == t) line[x] = 0;
    }
    return out;
}
}  // namespace

// ---------------------------------------------------------------- glyph lists

int TWkGlyphList::Add(const QImage& image) {
    // count_ counts held images, while Slots() also counts freed slots. A freed slot is refilled
    // before the vectors grow, so indexes handed out earlier stay valid.
    ++count_;
    for (size_t i = 0; i < used_.size(); ++i) {
        if (!used_[i]) {
            used_[i] = true;
            images_[i] = image;
            return static_cast<int>(i);
        }
    }
    images_.push_back(image);
    used_.push_back(true);
    return static_cast<int>(images_.size()) - 1;
}

// An out-of-range or already free index is ignored, so deleting twice does not drop count_ twice.
void TWkGlyphList::Delete(int index) {
    if (index < 0 || index >= Slots() || !used_[static_cast<size_t>(index)]) return;
    used_[static_cast<size_t>(index)] = false;
    images_[static_cast<size_t>(index)] = QImage();
    --count_;
}

TWkGlyphCache& TWkGlyphCache::Instance() {
    // A function-local static, created on first use and shared by every glyph painter for the rest
    // of the run.
    static TWkGlyphCache cache;
    return cache;
}

TWkGlyphList* TWkGlyphCache::GetList(int width, int height) {
    // Searches from the newest list. A list stays in the cache while it holds an image, so a
    // second glyph of the same size gets the same list.
    for (auto it = lists_.rbegin(); it != lists_.rend(); ++it)
        if ((*it)->Width() == width && (*it)->Height() == height) return it->get();
    lists_.push_back(std::make_unique<TWkGlyphList>(width, height));
    return lists_.back().get();
}

void TWkGlyphCache::ReturnList(TWkGlyphList* list) {
    // A list that still holds another glyph's images is kept; only an empty one is erased, which
    // destroys it through its unique_ptr.
    if (!list || list->Count() != 0) return;
    std::erase_if(lists_, [list](const auto& l) { return l.get() == list; });
}

// ---------------------------------------------------------------- glyph painter

void TWkButtonGlyph::SetGlyph(const QImage& image) {
    // The old state images are deleted before the bitmap changes, so CreateButtonGlyph rebuilds
    // every state from the new one.
    Invalidate();
    glyph_ = image;
}

void TWkButtonGlyph::SetNumGlyphs(int n) {
    // The strip holds at most four images (up, disabled, down, exclusive); setting the current
    // count again keeps the state images already made.
    n = std::clamp(n, 1, 4);
    if (n == numGlyphs_) return;
    Invalidate();
    numGlyphs_ = n;
}

QSize TWkButtonGlyph::GlyphSize() const {
    if (glyph_.isNull()) return {0, 0};
    // Each image is a equal slice of the width; for a 31-pixel strip with two images the integer
    // division gives 15, and the last column is never used.
    return {glyph_.width() / numGlyphs_, glyph_.height()};
}

void TWkButtonGlyph::Invalidate() {
    // Only this glyph's slots are deleted; other buttons' images in the same shared list stay.
    for (int& i : indexes_) {
        if (i >= 0 && list_) list_->Delete(i);
        i = -1;
    }
    if (list_) TWkGlyphCache::Instance().ReturnList(list_);
    list_ = nullptr;
}

int TWkButtonGlyph::CreateButtonGlyph(TButtonState state) {
    const QSize size = GlyphSize();
    if (size.isEmpty()) return -1;
    // With fewer than three images there is no down image, so down shares the up image and its
    // cached index.
    if (state == bsDown && numGlyphs_ < 3) state = bsUp;
    // A state's image is made once and reused until Invalidate resets indexes_ to -1.
    if (indexes_[state] >= 0) return indexes_[state];
    if (!list_) list_ = TWkGlyphCache::Instance().GetList(size.width(), size.height());
    // A state past the strip's last image falls back to image 0; e.g. with NumGlyphs 2, bsDown (2)
    // became bsUp above and bsExclusive (3) uses image 0.
    const int image = state < numGlyphs_ ? state : 0;
    const QImage part = glyph_.copy(image * size.width(), 0, size.width(), size.height());
    // A set TransparentColor wins; otherwise the strip's lower-left pixel is used.
    const QColor transparent = TransparentColor.value_or(AutoTransparent(glyph_));
    QImage made;
    if (state != bsDisabled) {
        made = Masked(part, transparent);
    } else if (numGlyphs_ > 1) {
        // The bitmap's own disabled image, in the system's colours.
        made = Masked(part, transparent);
        // Only exact white and exact grey are recoloured, into the palette's highlight and shadow;
        // other colours of the disabled image stay as drawn.
        const QRgb white = qRgb(255, 255, 255), grey = kGrey.rgb();
        for (int y = 0; y < made.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(made.scanLine(y));
            for (int x = 0; x < made.width(); ++x) {
                if (qAlpha(line[x]) == 0) continue;
                if ((line[x] | 0xFF000000) == white) line[x] = BtnHighlight().rgb();
                else if ((line[x] | 0xFF000000) == grey) line[x] = BtnShadow().rgb();
            }
        }
    } else {
        // One image: its shape embossed, highlight below right, shadow on top.
        made = QImage(size, QImage::Format_ARGB32);
        // For a single-image strip the disabled look is built from the shape alone: every pixel
        // that is neither transparent nor white counts as shape.
        made.fill(Qt::transparent);
        const QRgb t = transparent.rgb() | 0xFF000000, white = qRgb(255, 255, 255);
        auto inShape = [&](int x, int y) {
            const QRgb c = part.pixel(x, y) | 0xFF000000;
            return c != t && c != white;
        };
        // Pass 0 paints highlight one pixel down and right of the shape, and pass 1 paints shadow
        // on the shape itself over it, so only the lower-right fringe stays light.
        for (int pass = 0; pass < 2; ++pass) {
            const int d = pass == 0 ? 1 : 0;
            const QRgb colour = pass == 0 ? BtnHighlight().rgb() : BtnShadow().rgb();
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    if (inShape(x, y) && x + d < size.width() && y + d < size.height()) made.setPixel(x + d, y + d, colour);
        }
    }
    // list_ was taken from the cache above for this glyph's size, so the made image always has the
    // list's size.
    indexes_[state] = list_->Add(made);
    return indexes_[state];
}

TGlyphLayout TWkButtonGlyph::CalcButtonLayout(const QRect& client, const QString& caption, const QFont& font,
                                               TButtonLayout layout, int margin, int spacing, bool rightToLeft) const {
    // Right-to-left swaps left and right placement only; top and bottom stay.
    if (rightToLeft) {
        if (layout == blGlyphLeft) layout = blGlyphRight;
        else if (layout == blGlyphRight) layout = blGlyphLeft;
    }
    const QSize clientSize = client.size();
    const QSize glyphSize = GlyphSize();
    QSize textSize(0, 0);
    if (!caption.isEmpty()) textSize = QFontMetrics(font).size(Qt::TextShowMnemonic, caption);
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    QPoint glyphPos, textPos;
    if (horizontal) {
        // The cross axis is centred, with +1 rounding up: a 16-pixel glyph in a 24-pixel-high
        // client gets y (24-16+1)/2 = 4.
        glyphPos.setY((clientSize.height() - glyphSize.height() + 1) / 2);
        textPos.setY((clientSize.height() - textSize.height() + 1) / 2);
    } else {
        glyphPos.setX((clientSize.width() - glyphSize.width() + 1) / 2);
        textPos.setX((clientSize.width() - textSize.width() + 1) / 2);
    }
    // Without both a glyph and a caption there is nothing to space apart, so an automatic spacing
    // of -1 becomes 0 as well.
    if (textSize.width() == 0 || glyphSize.width() == 0) spacing = 0;
    const int extent = horizontal ? clientSize.width() : clientSize.height();
    const int glyphExt = horizontal ? glyphSize.width() : glyphSize.height();
    const int textExt = horizontal ? textSize.width() : textSize.height();
    // A margin or spacing of -1 is derived from the free room. With a width of 100, glyph 16,
    // caption 40, spacing 4 and margin -1, margin is (100-16-4-40+1)/2 = 20. Both at -1 split the
    // room in three equal parts: (100-16-40)/3 = 14.
    if (margin == -1) {
        if (spacing == -1) {
            margin = (extent - glyphExt - textExt) / 3;
            spacing = margin;
        } else {
            margin = (extent - glyphExt - spacing - textExt + 1) / 2;
        }
    } else if (spacing == -1) {
        spacing = (extent - margin - glyphExt - textExt) / 2;
    }
    switch (layout) {
    case blGlyphLeft:
        // From the example above, glyph x = 20 and caption x = 20+16+4 = 40.
        glyphPos.setX(margin);
        textPos.setX(glyphPos.x() + glyphSize.width() + spacing);
        break;
    case blGlyphRight:
        glyphPos.setX(clientSize.width() - margin - glyphSize.width());
        textPos.setX(glyphPos.x() - spacing - textSize.width());
        break;
    case blGlyphTop:
        glyphPos.setY(margin);
        textPos.setY(glyphPos.y() + glyphSize.height() + spacing);
        break;
    case blGlyphBottom:
        glyphPos.setY(clientSize.height() - margin - glyphSize.height());
        textPos.setY(glyphPos.y() - spacing - textSize.height());
        break;
    }
    // Positions are computed relative to client and moved to its top-left only here.
    return {glyphPos + client.topLeft(), QRect(textPos + client.topLeft(), textSize)};
}

QRect TWkButtonGlyph::Draw(QPainter& p, const QRect& client, const QString& caption, const QFont& font,
                           const QColor& textColor, TButtonLayout layout, int margin, int spacing, TButtonState state,
                           bool transparent, bool rightToLeft) {
    // Layout is computed before the state image, so an empty glyph still leaves the caption placed
    // as if the glyph were zero-sized.
    const TGlyphLayout l = CalcButtonLayout(client, caption, font, layout, margin, spacing, rightToLeft);
    const int index = CreateButtonGlyph(state);
    if (index >= 0) {
        const QImage& img = list_->Image(index);
        // Both buttons pass transparent as true, so the glyph is drawn over whatever frame is
        // already painted.
        if (!transparent) p.fillRect(QRect(l.GlyphPos, img.size()), BtnFace());
        p.drawImage(l.GlyphPos, img);
    }
    if (!caption.isEmpty()) {
        p.setFont(font);
        p.setBrush(Qt::NoBrush);
        const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
        // A disabled caption is etched: highlight one pixel down and right, then shadow at the
        // true position.
        if (state == bsDisabled) {
            p.setPen(BtnHighlight());
            p.drawText(l.TextBounds.translated(1, 1), flags, caption);
            p.setPen(BtnShadow());
        } else {
            p.setPen(textColor);
        }
        p.drawText(l.TextBounds, flags, caption);
    }
    return l.TextBounds;
}

// ---------------------------------------------------------------- TWkButton

namespace {
// An Enter that reaches a window unused is offered to its buttons.
class DialogKeyFilter : public QObject {
public:
    // One filter for the whole application, created on first install and parented to qApp; the
    // QPointer notices when it is gone so a later install makes a new one.
    static void Install() {
        static QPointer<DialogKeyFilter> instance;
        if (!instance && qApp) {
            instance = new DialogKeyFilter(qApp);
            qApp->installEventFilter(instance);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Only key presses sent to top-level windows are handled here; a key aimed at a child
        // widget passes on untouched.
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        const auto* k = static_cast<QKeyEvent*>(e);
        if (!w->isWindow() || (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)) return false;
        // If no button clicks, a window that holds a default TWkButton still swallows the Enter,
        // so a plain Enter there does nothing.
        if (DispatchDialogKey(w, k->key(), k->modifiers())) return true;
        // A form whose default button is ours: an Enter it refused does nothing.
        for (TWkButton* b : w->findChildren<TWkButton*>())
            if (b->isDefault() && b->window() == w) return true;
        return false;
    }

private:
    using QObject::QObject;
};
}  // namespace

bool DispatchDialogKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers) {
    if (!window) return false;
    // findChildren searches the whole tree, so buttons inside child windows are skipped and only
    // this window's own buttons are offered the key. The first button that uses it ends the
    // search.
    for (TWkButton* b : window->findChildren<TWkButton*>()) {
        if (b->window() != window) continue;
        const QPointer<TWkButton> guard(b);
        if (b->DialogKey(key, modifiers)) return true;
    }
    return false;
}

TWkButton::TWkButton(QWidget* parent) : TWkCommonControl<QPushButton>(parent) { Init(); }

TWkButton::TWkButton(const QString& caption, QWidget* parent) : TWkCommonControl<QPushButton>(caption, parent) {
    Init();
}

void TWkButton::Init() {
    setAutoDefault(false);   // only the default button and the focused one take Enter
    // Only the width changes; the height stays as the base class set it.
    resize(100, height());
    // Every new button makes sure the Enter filter exists; later calls find the instance and do
    // nothing.
    DialogKeyFilter::Install();
}

void TWkButton::SetDefaultDraw(bool v) {
    // DefaultDraw excludes the other two looks, while Flat and XPEffect may both be on and give
    // the rounded flat look.
    defaultDraw_ = v;
    if (v) flat_ = xpEffect_ = false;
    update();
}

void TWkButton::SetFlat(bool v) {
    flat_ = v;
    if (v) defaultDraw_ = false;
    update();
}

void TWkButton::SetXPEffect(bool v) {
    xpEffect_ = v;
    if (v) defaultDraw_ = false;
    update();
}

bool TWkButton::IsActive() const {
    // The focus widget is looked up on the window; with no focus widget the cast gives null, so a
    // default button counts as active.
    if (hasFocus()) return true;
    const QWidget* focus = window() ? window()->focusWidget() : nullptr;
    return isDefault() && !qobject_cast<const QAbstractButton*>(focus);
}

bool TWkButton::DialogKey(int key, Qt::KeyboardModifiers modifiers) {
    // A button that is its own window has no form to take Enter for.
    if (window() == this) return false;   // on no form
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    // The keypad flag is dropped, so the keypad Enter key counts like Return.
    modifiers &= ~Qt::KeypadModifier;
    // Ctrl+Enter always qualifies; a plain Enter only when CtrlEnterToClick is off. With it on, a
    // plain Enter returns false and the window may pass it to the next button.
    const bool keysOk = modifiers == Qt::ControlModifier || (modifiers == Qt::NoModifier && !ctrlEnterToClick_);
    // Only the default button or the focused one clicks.
    const bool target = isDefault() || window()->focusWidget() == this;
    if (!keysOk || !target || !isEnabled() || !isVisible()) return false;
    click();
    return true;
}

void TWkButton::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // An Enter on the button goes through the same dispatch as one reaching the window, so the
        // default button may click instead. The event is accepted either way, so it does not also
        // travel on to the parent.
        DispatchDialogKey(window(), e->key(), e->modifiers());
        e->accept();
        return;
    }
    QPushButton::keyPressEvent(e);
}

void TWkButton::enterEvent(QEnterEvent* e) {
    QPushButton::enterEvent(e);
    // Once hot, a repeated entry is ignored; a disabled button neither takes focus nor turns hot.
    if (hot_ || !isEnabled()) return;
    if (mouseEnterFocus_ && isVisible() && focusPolicy() != Qt::NoFocus) {
        setFocus(Qt::MouseFocusReason);
        update();
    }
    if (flat_) {
        hot_ = true;
        update();
    }
}

void TWkButton::leaveEvent(QEvent* e) {
    QPushButton::leaveEvent(e);
    // Only a flat button ever turns hot, so only a flat one has hot to clear.
    if (flat_ && hot_ && isEnabled()) {
        hot_ = false;
        update();
    }
}

void TWkButton::focusOutEvent(QFocusEvent* e) {
    QPushButton::focusOutEvent(e);
    // Losing focus also drops the hot state, even while the mouse is still over the button.
    hot_ = false;
    update();
}

TWkButton::TLook TWkButton::Look() const {
    // lit is the same test DrawItem makes: active, focused or under the mouse.
    const bool lit = IsActive() || hasFocus() || hot_;
    TLook look;
    if (flat_ && xpEffect_) {
        // With the rounded look, a lit or pressed button gets the fixed fill and navy line;
        // otherwise the 3D light fill and a grey line.
        look.FrameFill = lit || Pressed() ? kXPFill : Light3D();
        look.FrameLine = lit || Pressed() ? kNavy : kGrey;
    } else if (flat_) {
        look.FrameFill = look.FrameLine = BtnFace();
    } else {
        look.FrameFill = BtnFace();
        look.FrameLine = BtnShadow();
    }
    look.Caption = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    // The rounded-look navy caption applies whenever XPEffect and lit are both true, even when the
    // button is not flat.
    if (xpEffect_ && lit) look.Caption = kNavy;
    return look;
}

void TWkButton::paintEvent(QPaintEvent* e) {
    // With DefaultDraw the platform style paints everything, and the glyph and the owner-drawn
    // looks are not used.
    if (defaultDraw_) {
        QPushButton::paintEvent(e);
        return;
    }
    QPainter p(this);
    DrawItem(p);
}

void TWkButton::DrawItem(QPainter& p) {
    // The states are read once so the frame, glyph and focus mark below agree on them.
    const bool pressed = Pressed(), focused = hasFocus(), active = IsActive();
    const bool lit = active || focused || hot_;
    const TButtonState state = !isEnabled() ? bsDisabled : pressed ? bsDown : bsUp;
    const QRect client = rect();
    QRect r = client;
    const TLook look = Look();
    if (flat_ && xpEffect_) {
        // The rounded look first clears the whole client to 3D light, then draws an antialiased
        // round frame 2 pixels in; the half-pixel inset keeps the 1-pixel line on whole pixels.
        OutlineRect(p, client, Light3D(), Light3D());
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF round = QRectF(client.adjusted(2, 2, -2, -2)).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(look.FrameFill);
        p.setPen(look.FrameLine);
        p.drawRoundedRect(round, 3.5, 3.5);
        p.setRenderHint(QPainter::Antialiasing, false);
        r.adjust(1, 1, -1, -1);
    } else if (flat_) {
        OutlineRect(p, client, BtnFace(), BtnFace());
        // The flat look shows a raised edge when lit and, over it, a sunken one while pressed.
        if (lit) Bevel(p, client, BtnShadow(), BtnHighlight());
        if (pressed) Bevel(p, client, BtnHighlight(), BtnShadow());
        r.adjust(1, 1, -1, -1);
    } else {
        // The plain look adds a window-frame outline around an active or focused button and
        // shrinks the rest inside it.
        if (active || focused) {
            p.setPen(WindowFrame());
            p.setBrush(Qt::NoBrush);
            p.drawRect(client.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
        if (pressed) {
            OutlineRect(p, r, BtnFace(), BtnShadow());
            r.adjust(1, 1, -1, -1);
        } else {
            // A push-button frame: raised, two pixels.
            p.fillRect(r, BtnFace());
            // Two nested bevels make the raised two-pixel frame: frame line plus highlight
            // outside, shadow plus face inside.
            Bevel(p, r, WindowFrame(), BtnHighlight());
            Bevel(p, r.adjusted(1, 1, -1, -1), BtnShadow(), BtnFace());
            r.adjust(2, 2, -2, -2);
        }
    }
    // An active button lays out its glyph and caption over the client inset by one, whatever the
    // frame took; a press then moves the content one pixel down and right.
    if (active) r = client.adjusted(1, 1, -1, -1);
    if (pressed) r.translate(1, 1);
    glyph_.Draw(p, r, text(), font(), look.Caption, Layout, Margin, Spacing, state, true,
                layoutDirection() == Qt::RightToLeft);
    // The dotted focus mark sits 4 pixels inside the client and is drawn only on a non-flat button
    // that is both active and focused.
    if (active && focused && !flat_) {
        QPen pen(palette().color(QPalette::WindowText));
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(client.adjusted(4, 4, -5, -5));
    }
}

// ---------------------------------------------------------------- hot keys

TWkHotKey ShortCutHotKey(TShortCut shortCut) {
    // Ctrl with '0' to '9' or ':' is moved by 0x30 onto the keypad range. For example, Ctrl+5 is
    // 0x4035 and becomes 0x4065, whose low byte 0x65 QtKeyOf reads as keypad 5.
    if (shortCut >= 0x4030 && shortCut <= 0x403A) shortCut = static_cast<TShortCut>(shortCut + 0x30);
    TWkHotKey h;
    // Id and key are both the low byte; the modifier flags are dropped from it and turned into
    // MOD_ values.
    h.Id = h.VirtualKey = shortCut & 0xFF;
    if (shortCut & scAlt) h.Modifiers |= MOD_ALT;
    if (shortCut & scCtrl) h.Modifiers |= MOD_CONTROL;
    if (shortCut & scShift) h.Modifiers |= MOD_SHIFT;
    return h;
}

namespace {
// The Qt key of a virtual key, with the keypad flag for the keypad keys; 0
// for a key Qt cannot name.
QKeyCombination QtKeyOf(int vk) {
    // Digits and letters share their character codes; 0x60..0x69 are keypad digits and 0x70..0x87
    // the 24 function keys F1..F24.
    if (vk >= '0' && vk <= '9') return Qt::Key(Qt::Key_0 + vk - '0');
    if (vk >= 'A' && vk <= 'Z') return Qt::Key(Qt::Key_A + vk - 'A');
    if (vk >= 0x60 && vk <= 0x69) return QKeyCombination(Qt::KeypadModifier, Qt::Key(Qt::Key_0 + vk - 0x60));
    if (vk >= 0x70 && vk <= 0x87) return Qt::Key(Qt::Key_F1 + vk - 0x70);
    switch (vk) {
    case 0x6A: return QKeyCombination(Qt::KeypadModifier, Qt::Key_Asterisk);
    case 0x6B: return QKeyCombination(Qt::KeypadModifier, Qt::Key_Plus);
    case 0x6D: return QKeyCombination(Qt::KeypadModifier, Qt::Key_Minus);
    case 0x6F: return QKeyCombination(Qt::KeypadModifier, Qt::Key_Slash);
    case 0x08: return Qt::Key_Backspace;
    case 0x09: return Qt::Key_Tab;
    case 0x0D: return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    case 0x21: return Qt::Key_PageUp;
    case 0x22: return Qt::Key_PageDown;
    case 0x23: return Qt::Key_End;
    case 0x24: return Qt::Key_Home;
    case 0x25: return Qt::Key_Left;
    case 0x26: return Qt::Key_Up;
    case 0x27: return Qt::Key_Right;
    case 0x28: return Qt::Key_Down;
    case 0x2D: return Qt::Key_Insert;
    case 0x2E: return Qt::Key_Delete;
    // Qt::Key_unknown marks a key without a mapping; HotKeySequence tests for it.
    default: return Qt::Key_unknown;
    }
}

Qt::KeyboardModifiers QtModifiers(unsigned mods) {
    Qt::KeyboardModifiers m;
    if (mods & MOD_ALT) m |= Qt::AltModifier;
    if (mods & MOD_CONTROL) m |= Qt::ControlModifier;
    if (mods & MOD_SHIFT) m |= Qt::ShiftModifier;
    return m;
}
}  // namespace

QKeySequence HotKeySequence(const TWkHotKey& hotKey) {
    const QKeyCombination k = QtKeyOf(hotKey.VirtualKey);
    if (k.key() == Qt::Key_unknown) return {};
    // Keypad keys keep the keypad flag next to the mapped modifiers, so Ctrl+keypad 5 stays
    // distinct from Ctrl+5.
    return QKeySequence(QKeyCombination(k.keyboardModifiers() | QtModifiers(hotKey.Modifiers), k.key()));
}

std::string ShortCutToText(TShortCut shortCut) {
    // The text is built without the keypad move that ShortCutHotKey applies, so Ctrl+5 reads as
    // plain Ctrl+5.
    TWkHotKey plain;
    plain.VirtualKey = shortCut & 0xFF;
    plain.Modifiers = (shortCut & scAlt ? MOD_ALT : 0) | (shortCut & scCtrl ? MOD_CONTROL : 0) |
                      (shortCut & scShift ? MOD_SHIFT : 0);
    // PortableText gives the same English key names in any locale.
    return AnsiStr(HotKeySequence(plain).toString(QKeySequence::PortableText));
}

// ---------------------------------------------------------------- glyph bitmaps

QImage WkGlyphResource(const std::string& name) {
    // Maps a resource name to its arrow colour; a name that is not here gives a null image.
    static const struct {
        const char* name;
        QRgb colour;
    } kGlyphs[] = {{"SPEEDBTNRED", qRgb(255, 0, 0)},
                   {"SPEEDBTNYELLOW", qRgb(255, 255, 0)},
                   {"SPEEDBTNBLUE", qRgb(0, 0, 255)},
                   {"SPEEDBTNBLACK", qRgb(0, 0, 0)},
                   {"SPEEDBTNGREEN", qRgb(0, 255, 0)}};
    const auto* g = std::find_if(std::begin(kGlyphs), std::end(kGlyphs), [&](const auto& e) { return name == e.name; });
    if (g == std::end(kGlyphs)) return {};
    // Two images of 15 x 21 on an olive ground (the transparent colour): a
    // drop-down arrow in the colour, and its disabled form in grey over white.
    QImage img(31, 21, QImage::Format_RGB32);
    // The olive ground fills the lower-left pixel, which the glyph painter takes as the
    // transparent colour when none is set.
    img.fill(qRgb(128, 128, 0));
    QPainter p(&img);
    // Antialiasing is off so the arrows use only exact table colours, which the 16-colour
    // conversion below keeps unchanged.
    p.setRenderHint(QPainter::Antialiasing, false);
    auto arrow = [&p](int left, int dy, const QColor& c) {
        const QPoint pts[] = {{left + 3, 8 + dy}, {left + 11, 8 + dy}, {left + 7, 12 + dy}};
        p.setPen(c);
        p.setBrush(c);
        p.drawPolygon(pts, 3);
    };
    arrow(0, 0, QColor(g->colour));
    // The disabled arrow is white one pixel lower with grey on top, leaving a white edge below.
    // CreateButtonGlyph turns these two colours into the palette's highlight and shadow.
    arrow(15, 1, Qt::white);
    arrow(15, 0, QColor(128, 128, 128));
    p.end();
    QList<QRgb> table;
    for (const QRgb c : {qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(128, 128, 0), qRgb(0, 0, 128),
                         qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192), qRgb(128, 128, 128),
                         qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 255),
                         qRgb(0, 255, 255), qRgb(255, 255, 255)})
        table.push_back(c);
    // The ground and every arrow colour are table entries, so threshold dithering maps each pixel
    // to its own colour.
    return img.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
}

// ---------------------------------------------------------------- TWkSpeedButton

QAbstractButton* NewWkSpeedButtonCompanion(QWidget* parent) { return new TWkSpeedButton(parent); }

TWkSpeedButton::TWkSpeedButton(QWidget* parent) : TWkCommonControl<QAbstractButton>(parent) {
    // A speed button never takes focus, so a click leaves the focus on its control.
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setBold(true);
    f.setUnderline(true);
    setFont(f);
    // Two images per strip, matching the normal and disabled images of WkGlyphResource.
    glyph_.SetNumGlyphs(2);
    connect(this, &QAbstractButton::clicked, this, [this] { Clicked(); });
}

TWkSpeedButton::~TWkSpeedButton() {
    // The hot key is deleted and the link to the control dropped before the widget goes away.
    UnregisterHotKey();
    companion_.Drop();
}

void TWkSpeedButton::SetFontColor(TColor v) {
    fontColor_ = v;
    update();
}

void TWkSpeedButton::SetWkIcon(TKivIconColor v) {
    wkIcon_ = v;
    static const char* const kNames[] = {"SPEEDBTNRED", "SPEEDBTNYELLOW", "SPEEDBTNBLUE", "SPEEDBTNBLACK",
                                         "SPEEDBTNGREEN"};
    static const TColor kFontColors[] = {0x0000FF, 0x00FFFF, 0xFF0000, 0x000000, 0x00FF00};
    // bcCustom is stored but loads nothing, leaving a glyph set by hand. Any other value indexes
    // the two tables, whose entries run in the same order as WkGlyphResource's names.
    if (v == bcCustom) return;
    resourceName_ = kNames[v];
    glyph_.SetGlyph(WkGlyphResource(resourceName_));
    SetFontColor(kFontColors[v]);
}

void TWkSpeedButton::SetFocusControl(QWidget* control) {
    // A previous Spock edit that still names this button as its own is unlinked before the button
    // follows another control.
    QWidget* old = FocusControl();
    if (old && old != control) {
        if (auto* edit = dynamic_cast<TWkSpockCustom*>(old); edit && edit->WkSpeedButton() == this)
            edit->SetWkSpeedButton(nullptr);
    }
    companion_.Drop();
    UnregisterHotKey();
    // The link is re-made for the new control; its events come to CompanionEvent, and the second
    // callback drops the link.
    companion_.Follow(
        this, control, [this](QWidget* c, QEvent* e) { return CompanionEvent(c, e); },
        [this] { companion_.Drop(); });
    if (!control) return;
    // Registration needs the new FocusControl, so it comes after Follow; a null control returns
    // above with no link and no hot key.
    RegisterHotKey();
    // The button takes the control's family and size but keeps its own bold and underline; a font
    // sized in pixels reports no point size, so the pixel size is copied instead.
    QFont f = font();
    f.setFamily(control->font().family());
    if (control->font().pointSizeF() > 0) f.setPointSizeF(control->font().pointSizeF());
    else f.setPixelSize(control->font().pixelSize());
    setFont(f);
    // Linked by a Spock edit as its button: a plain black drop-down glyph on the right.
    if (auto* edit = dynamic_cast<TWkSpockCustom*>(control); edit && edit->WkSpeedButton() == this) {
        // A glyph already set is kept; only a button without one gets the black drop-down arrow on
        // the right.
        if (glyph_.Glyph().isNull()) {
            Layout = blGlyphRight;
            SetWkIcon(bcBlack);
        }
        AutoSize = true;
        SetFlat(true);
    }
}

bool TWkSpeedButton::CompanionEvent(QWidget* control, QEvent* e) {
    // Returning false lets the control handle the event as well. The button mirrors the control's
    // enabled state and moves with it.
    if (e->type() == QEvent::EnabledChange) setEnabled(control->isEnabled());
    else if (e->type() == QEvent::Move) FollowControl(this, static_cast<QMoveEvent*>(e));
    return false;
}

void TWkSpeedButton::SetShortCut(TShortCut v) {
    // The old hot key goes first so a changed shortcut never leaves two registered.
    UnregisterHotKey();
    shortCut_ = v;
    // Zero means no shortcut: no hot key is registered and the caption is cleared.
    if (v != 0) {
        RegisterHotKey();
        setToolTip(QtStr(ShortCutToText(v)));
    } else {
        setText(QString());
    }
}

void TWkSpeedButton::RegisterHotKey() {
    UnregisterHotKey();
    // A hot key is made only with both a shortcut and a control; SetFocusControl calls this again
    // once a control is set.
    if (shortCut_ == 0 || !FocusControl()) return;
    const QKeySequence seq = HotKeySequence(ShortCutHotKey(shortCut_));
    if (seq.isEmpty()) return;   // a key that cannot be registered is ignored
    // The nearest Qt form of a system-wide hot key: a shortcut for the whole
    // application, living on the companion.
    hotKey_ = new QShortcut(seq, FocusControl(), nullptr, nullptr, Qt::ApplicationShortcut);
    connect(hotKey_, &QShortcut::activated, this, [this] {
        try {
            QWidget* c = FocusControl();
            // Focus moves only to a control that is enabled, visible and accepts focus; exceptions
            // from the handler are caught and dropped.
            if (c && c->isEnabled() && c->isVisible() && c->focusPolicy() != Qt::NoFocus) c->setFocus(Qt::ShortcutFocusReason);
        } catch (...) {
        }
    });
}

void TWkSpeedButton::UnregisterHotKey() {
    // The QPointer is null if the control already deleted the shortcut, so nothing is deleted
    // twice.
    if (hotKey_) delete hotKey_.data();
    hotKey_ = nullptr;
}

void TWkSpeedButton::Clicked() {
    // The user's handler runs before the control is asked to drop down.
    if (OnClick) OnClick(*this);
    if (FocusControl()) SendWkMessage(FocusControl(), WM_WK_DROPDOWN, 0, 0);
}

void TWkSpeedButton::enterEvent(QEnterEvent* e) {
    QAbstractButton::enterEvent(e);
    // Unlike TWkButton, a speed button turns hot on every entry, flat or not and enabled or not;
    // painting shows it only when flat and enabled.
    hot_ = true;
    update();
}

void TWkSpeedButton::leaveEvent(QEvent* e) {
    QAbstractButton::leaveEvent(e);
    hot_ = false;
    update();
}

void TWkSpeedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect client = rect();
    p.fillRect(client, BtnFace());
    // A checked button draws sunken like a pressed one.
    const bool down = isDown() || isChecked();
    if (down) Bevel(p, client, BtnHighlight(), BtnShadow());
    else if (!flat_ || (hot_ && isEnabled())) Bevel(p, client, BtnShadow(), BtnHighlight());
    QRect r = client.adjusted(1, 1, -1, -1);
    if (down) r.translate(1, 1);
    // A disabled button draws the disabled image even while checked.
    const TButtonState state = !isEnabled() ? bsDisabled : down ? bsDown : bsUp;
    glyph_.Draw(p, r, text(), font(), ColorToQColor(fontColor_), Layout, Margin, Spacing, state, true,
                layoutDirection() == Qt::RightToLeft);
}
