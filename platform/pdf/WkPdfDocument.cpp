#include "pdf/WkPdfDocument.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

void QuietPoppler(const std::string&, void*) {}

// poppler prints its own parse errors on stderr unless told otherwise; a
// damaged document from a client must not flood the agent's output.
void SilencePoppler() {
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function(QuietPoppler, nullptr); });
}

std::u16string ToU16(const poppler::ustring& s) {
    return std::u16string(s.begin(), s.end());
}

}  // namespace

struct TWkPdfDocument::Impl {
    std::unique_ptr<poppler::document> doc;
    std::unique_ptr<poppler::page> page;
};

TWkPdfDocument::TWkPdfDocument() : d_(std::make_unique<Impl>()) { SilencePoppler(); }
TWkPdfDocument::~TWkPdfDocument() = default;

bool TWkPdfDocument::LoadFromFile(const std::string& path) {
    d_->page.reset();
    d_->doc.reset();
    page_ = 0;
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
    if (!doc || doc->is_locked()) return false;
    d_->doc = std::move(doc);
    return true;
}

bool TWkPdfDocument::Loaded() const { return d_->doc != nullptr; }

int TWkPdfDocument::PageCount() const { return d_->doc ? d_->doc->pages() : 0; }

bool TWkPdfDocument::SelectPage(int page) {
    d_->page.reset();
    page_ = 0;
    if (!d_->doc || page < 1 || page > d_->doc->pages()) return false;
    d_->page.reset(d_->doc->create_page(page - 1));
    if (!d_->page) return false;
    page_ = page;
    return true;
}

TPdfPageSize TWkPdfDocument::PageSize() const {
    TPdfPageSize size;
    if (!d_->page) return size;
    poppler::rectf box = d_->page->page_rect(poppler::media_box);
    if (box.width() != 0 || box.height() != 0) {
        size.Width = std::fabs(box.width());
        size.Height = std::fabs(box.height());
    }
    auto o = d_->page->orientation();
    if (o == poppler::page::landscape || o == poppler::page::seascape) std::swap(size.Width, size.Height);
    return size;
}

std::vector<TPdfTextRun> TWkPdfDocument::PageTextRuns() const {
    std::vector<TPdfTextRun> runs;
    if (!d_->page) return runs;
    const double h = PageSize().Height;
    std::vector<poppler::text_box> words = d_->page->text_list(poppler::page::text_list_include_font);
    runs.reserve(words.size());
    for (const poppler::text_box& w : words) {
        // poppler measures y downward from the top of the page.
        poppler::rectf b = w.bbox();
        TPdfTextRun r;
        r.Text = ToU16(w.text());
        r.Left = b.left();
        r.Width = b.width();
        r.Height = b.height();
        r.Bottom = h - b.bottom();
        r.FontSize = w.get_font_size();
        r.Rotation = w.rotation();
        runs.push_back(std::move(r));
    }
    return runs;
}

bool TWkPdfDocument::RenderPage(double dpi, int rotateDegrees, TPdfGrayImage& out) const {
    out = TPdfGrayImage{};
    if (!d_->page) return false;
    poppler::rotation_enum rot = poppler::rotate_0;
    switch (((rotateDegrees % 360) + 360) % 360) {
        case 90: rot = poppler::rotate_90; break;
        case 180: rot = poppler::rotate_180; break;
        case 270: rot = poppler::rotate_270; break;
        default: break;
    }
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_image_format(poppler::image::format_gray8);
    poppler::image img = renderer.render_page(d_->page.get(), dpi, dpi, -1, -1, -1, -1, rot);
    if (!img.is_valid() || img.format() != poppler::image::format_gray8) return false;
    out.Width = img.width();
    out.Height = img.height();
    out.BytesPerRow = img.bytes_per_row();
    const char* data = img.const_data();
    out.Pixels.assign(reinterpret_cast<const uint8_t*>(data),
                      reinterpret_cast<const uint8_t*>(data) + static_cast<size_t>(out.BytesPerRow) * out.Height);
    return true;
}
