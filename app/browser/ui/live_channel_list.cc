/*
 * Shows live channels as painted rows, each joining a title from a borrowed vector, a logo and the
 * programme guide's current state. show() swaps the titles and sets the row count; the list then
 * calls paint() for a row, which gathers its words through rowTexts() and its picture through
 * m_images, whose addresses come from logoUrl(). All of these go by row index, so the vector must
 * stay alive and an index must keep meaning the same channel until show() runs again. Guide data
 * is not kept here but read at each paint.
 */
#include "app/browser/ui/live_channel_list.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "app/base/localisation.h"
#include "app/browser/ui/poster_grid.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/rounded_rect.h"
#include "engine/material_icon.h"
#include "platform/clock.h"

namespace valdora::browser {

using catalogue::ChannelRecord;
using catalogue::Field;

namespace {

// Sizes in pixels. A row of 86 leaves a frame of 86 - 2 * 3 = 80, and inside it 80 - 2 * 8 = 64
// for the texts. paint() shares out those 64, so a change here also changes how many title lines
// fit.
constexpr double kRowHeight = 86;
constexpr double kMarginX = 8;
constexpr double kMarginY = 3;
constexpr double kInnerX = 10;
constexpr double kInnerY = 8;
constexpr double kLogo = 52;
constexpr double kAmberR = 1.0, kAmberG = 0.757, kAmberB = 0.027;

// The width is ignored: rows are equally high in a narrow and a wide pane, and Text cuts what does
// not fit.
engine::RowMetrics rowMetrics(double) {
    return engine::RowMetrics{kRowHeight, 6, 0};
}

using widgets::roundedRect;

// One line or block of text; returns its height in pixels.
class Text {
public:
    // The layout is complete after construction, so paint() can measure several texts and place
    // them against each other before drawing. Colour is left to the caller, who sets the source
    // before draw().
    Text(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double size, bool bold,
         double width, int maxLines)
        : m_layout(pango_cairo_create_layout(cr->cobj())) {
        PangoFontDescription* font =
            pango_font_description_from_string(bold ? "Sans Bold" : "Sans");
        // An absolute size is in device units, here pixels, so the font ignores the screen's DPI
        // setting and keeps to the fixed row height.
        pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
        pango_layout_set_font_description(m_layout, font);
        // The layout has its own copy of the description, so this one can go.
        pango_font_description_free(font);
        // Pango reads a width of -1 as no limit, so a column squeezed to zero or below is held at
        // 1 pixel and still wraps.
        pango_layout_set_width(m_layout, static_cast<int>(std::max(1.0, width) * PANGO_SCALE));
        // A negative height counts lines: -2 allows two lines per paragraph. It takes effect
        // together with the ellipsis set next.
        pango_layout_set_height(m_layout, -std::max(1, maxLines));
        pango_layout_set_ellipsize(m_layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_wrap(m_layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_text(m_layout, text.c_str(), static_cast<int>(text.size()));
    }
    // Releases the one reference taken in the constructor; a copied object would release it twice,
    // hence the deleted copies below.
    ~Text() { g_object_unref(m_layout); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    double width() const { return size().first; }
    double height() const { return size().second; }
    void draw(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y) const {
        cr->move_to(x, y);
        pango_cairo_show_layout(cr->cobj(), m_layout);
    }

private:
    std::pair<double, double> size() const {
        int w = 0, h = 0;
        pango_layout_get_pixel_size(m_layout, &w, &h);
        return {static_cast<double>(w), static_cast<double>(h)};
    }
    PangoLayout* m_layout;
};

}  // namespace

LiveChannelList::LiveChannelList(FirstEntryOf firstEntryOf, Tap onTap, EnterKey onEnter,
                                 guide::EpgService& guide)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      m_firstEntryOf(std::move(firstEntryOf)),
      m_onTap(std::move(onTap)),
      m_onEnter(std::move(onEnter)),
      m_guide(guide),
      m_list(rowMetrics),
      m_images(
          engine::ImageFit::Contain, [this](std::size_t index) { return logoUrl(index); },
          [this](std::size_t index) { m_list.redrawItem(index); }) {
    m_images.setSize(static_cast<int>(kLogo), static_cast<int>(kLogo));
    m_list.set_hexpand(true);
    m_list.set_vexpand(true);
    pack_start(m_list, true, true);
    m_list.setPainter([this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                             double width, double height, const engine::ItemState& state) {
        paint(cr, index, width, height, state);
    });
    m_list.setAccessibleName(base::t("live_channels"));
    m_list.setItemNamer([this](std::size_t index) {
        return m_titles && index < m_titles->size() ? (*m_titles)[index] : std::string();
    });
    // A key without an Enter phase gives false, as does a missing m_onEnter; otherwise the answer
    // of m_onEnter is passed on.
    m_list.setKeyHook([this](std::size_t index, const engine::KeyInput& key) {
        auto phase = enterPhaseOf(key);
        return phase && m_onEnter && m_onEnter(index, *phase);
    });
    m_list.signal_tapped().connect([this](std::size_t index) {
        // The clicked item takes the keyboard focus, so Enter then acts on it.
        m_list.setFocusedIndex(index);
        m_list.focusItems();
        if (m_onTap) {
            m_onTap(index);
        }
    });
    m_list.signal_visible_changed().connect(
        [this](std::size_t first, std::size_t last) { m_images.setVisible(first, last); });
}

void LiveChannelList::show(const std::vector<std::string>* titles, std::uint64_t version,
                           const std::string& chosen, bool newList) {
    // Decided before the members are overwritten below. Pointer and version must both match,
    // because the owner may refill the same vector in place. A null vector does not count as the
    // same, so it goes on to empty the list.
    const bool sameTitles = titles == m_titles && titles && version == m_version &&
                            titles->size() == m_list.itemCount();
    m_version = version;
    m_titles = titles;
    m_chosen = chosen;
    if (!sameTitles || newList) {
        // Pictures go by row index, and after a change of titles row 3 may be another channel, so
        // they are dropped. With the same titles the pictures and the item count are left alone.
        m_images.clear();
        const std::size_t count = titles ? titles->size() : 0;
        newList ? m_list.showNewList(count) : m_list.setItemCount(count);
    }
    // The guide lines follow the guide at each build of the screen.
    m_list.redrawAll();
}

std::string LiveChannelList::logoUrl(std::size_t index) const {
    const ChannelRecord* entry = m_firstEntryOf(index);
    if (!entry) {
        return {};
    }
    std::string_view logo = entry->get(Field::Logo);
    // Both http and https pass, as four letters are tested. Other values give an empty address.
    return logo.starts_with("http") ? std::string(logo) : std::string();
}

// Fills the texts in stages and returns once a source has nothing: no title leaves all empty, no
// entry leaves the title alone, no programme leaves the title and perhaps the loading line.
// paint() picks its layout by which texts are empty.
LiveRowTexts LiveChannelList::rowTexts(std::size_t index) const {
    LiveRowTexts texts;
    if (!m_titles || index >= m_titles->size()) {
        return texts;
    }
    texts.title = (*m_titles)[index];
    const ChannelRecord* entry = m_firstEntryOf(index);
    if (!entry) {
        return texts;
    }
    const std::string id(entry->get(Field::TvgId));
    // One clock reading serves all guide calls, so the current programme, its progress and the
    // next one belong to the same moment even at a changeover.
    const auto now = platform::wallNow();
    std::optional<guide::EpgProgram> current = m_guide.getCurrentProgram(id, now);
    if (!current) {
        if (m_guide.isLoading()) {
            texts.loadingLine = base::t("epg_loading");
        }
        return texts;
    }
    texts.liveBadge = base::upperCase(base::t("live_short"));
    texts.nowTitle = current->title;
    texts.nowTimeRange = current->timeRange();
    texts.nowProgress = current->progress(now);
    if (std::optional<guide::EpgProgram> next = m_guide.getNextProgram(id, now)) {
        std::string range = next->timeRange();
        // A range such as "20:00 - 21:30" gives "20:00"; without the separator the whole range is
        // kept.
        std::string start = range.substr(0, range.find(" - "));
        texts.nextLine = "▸ " + start + "  " + next->title;
    }
    return texts;
}

void LiveChannelList::paint(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                            double width, double height, const engine::ItemState& state) {
    if (!m_titles || index >= m_titles->size()) {
        return;
    }
    const LiveRowTexts texts = rowTexts(index);
    // Matched by title, not by index, so the mark follows its channel when the order changes; rows
    // with equal titles are marked together.
    const bool chosen = texts.title == m_chosen;
    const double fx = kMarginX, fy = kMarginY;
    const double fw = width - 2 * kMarginX, fh = height - 2 * kMarginY;

    // The frame: fill and border by state; the focus ring fades in with the kit's animation.
    widgets::roundedRect(cr, fx, fy, fw, fh, 10);
    if (chosen) {
        cr->set_source_rgba(kAmberR, kAmberG, kAmberB, 0.08);
    } else {
        cr->set_source_rgba(0.118, 0.161, 0.231, 1);
    }
    cr->fill();
    const double focus = state.focus;
    const double baseAlpha = chosen ? 1.0 : 0.0;
    // The stroke grows from 1.5 to 3 pixels as focus goes from 0 to 1. An unchosen row's border
    // takes the focus as its alpha, so at 0 it is invisible; a chosen one stays opaque.
    const double lineWidth = 1.5 + 1.5 * focus;
    cr->set_source_rgba(kAmberR, kAmberG, kAmberB, baseAlpha + (1 - baseAlpha) * focus);
    cr->set_line_width(lineWidth);
    // A stroke straddles its path, so the path moves in by half the line width. At 3 pixels that
    // is an inset of 1.5 and a radius of 8.5, which keeps the outer edge on the filled frame.
    widgets::roundedRect(cr, fx + lineWidth / 2, fy + lineWidth / 2, fw - lineWidth, fh - lineWidth,
                         10 - lineWidth / 2);
    cr->stroke();

    // The logo box.
    const double lx = fx + kInnerX, ly = fy + (fh - kLogo) / 2;
    // The clip rounds the corners and the translation puts the box's corner at the origin.
    // restore() has to undo both before the texts are drawn, or they would be shifted and clipped
    // away.
    cr->save();
    widgets::roundedRect(cr, lx, ly, kLogo, kLogo, 6);
    cr->clip();
    cr->translate(lx, ly);
    if (!m_images.paint(cr, index)) {
        cr->set_source_rgba(0x0B / 255.0, 0x11 / 255.0, 0x20 / 255.0, 1);
        cr->paint();
        engine::drawMaterialIcon(cr, m_list.canvas(), widgets::icons::kLiveTv, 24,
                                 Gdk::RGBA("rgba(255,255,255,0.24)"), (kLogo - 24) / 2,
                                 (kLogo - 24) / 2);
    }
    cr->restore();

    // The text column: the name takes the lines that the guide lines leave.
    const double cx = lx + kLogo + 12;
    const double cw = std::max(1.0, fx + fw - kInnerX - cx);
    const double top = fy + kInnerY;
    const double room = fh - 2 * kInnerY;
    double below = 0;
    if (!texts.nowTitle.empty()) {
        below = 4 + 14 + 4 + 2 + (texts.nextLine.empty() ? 0 : 3 + 13);
    } else if (!texts.loadingLine.empty()) {
        below = 4 + 13;
    }
    // With a next line, below is 40 and (64 - 40) / 16 = 1.5 gives one title line. Without it, 24
    // gives two, as does the loading line's 17. With nothing beneath, 64 / 16 = 4 is held to
    // three.
    const int titleLines = std::clamp(static_cast<int>((room - below) / 16), 1, 3);
    Text title(cr, texts.title, 13, true, cw, titleLines);
    if (chosen) {
        cr->set_source_rgba(kAmberR, kAmberG, kAmberB, 1);
    } else {
        cr->set_source_rgba(1, 1, 1, 1);
    }
    title.draw(cr, cx, top);
    double y = top + title.height() + 4;

    if (texts.nowTitle.empty()) {
        if (!texts.loadingLine.empty()) {
            Text loading(cr, texts.loadingLine, 10, false, cw, 1);
            cr->set_source_rgba(1, 1, 1, 0.24);
            loading.draw(cr, cx, y);
        }
        return;
    }
    Text badge(cr, texts.liveBadge, 8, true, cw, 1);
    const double badgeW = badge.width() + 8, badgeH = badge.height() + 2;
    Text range(cr, texts.nowTimeRange, 10, false, cw, 1);
    // Badge and time range are measured first and the programme title gets the rest, less gaps of
    // 5 and 6 pixels, so it is the title that is shortened in a narrow pane.
    Text now(cr, texts.nowTitle, 11, false, std::max(1.0, cw - badgeW - 5 - range.width() - 6), 1);
    // The three texts differ in font size, so each is centred on the tallest.
    const double lineH = std::max({badgeH, now.height(), range.height()});
    widgets::roundedRect(cr, cx, y + (lineH - badgeH) / 2, badgeW, badgeH, 3);
    cr->set_source_rgba(0.898, 0.224, 0.208, 1);
    cr->fill();
    cr->set_source_rgba(1, 1, 1, 1);
    badge.draw(cr, cx + 4, y + (lineH - badgeH) / 2 + 1);
    cr->set_source_rgba(1, 1, 1, 0.70);
    now.draw(cr, cx + badgeW + 5, y + (lineH - now.height()) / 2);
    cr->set_source_rgba(1, 1, 1, 0.38);
    range.draw(cr, cx + cw - range.width(), y + (lineH - range.height()) / 2);
    y += lineH + 4;

    cr->set_source_rgba(1, 1, 1, 0.12);
    cr->rectangle(cx, y, cw, 2);
    cr->fill();
    cr->set_source_rgba(kAmberR, kAmberG, kAmberB, 1);
    // Drawn over the faint track; the clamp keeps the bar inside the column for a progress outside
    // 0 to 1.
    cr->rectangle(cx, y, cw * std::clamp(texts.nowProgress, 0.0, 1.0), 2);
    cr->fill();
    y += 2 + 3;

    if (!texts.nextLine.empty()) {
        Text next(cr, texts.nextLine, 10, false, cw, 1);
        cr->set_source_rgba(1, 1, 1, 0.30);
        next.draw(cr, cx, y);
    }
}

}  // namespace valdora::browser
