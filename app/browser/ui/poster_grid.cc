/*
 * Draws the middle pane's poster tiles and passes taps and Enter presses to the callbacks it was
 * built with. show() stores the title list and the two marks, then either resets the grid and its
 * images or just redraws; the grid later calls back into paint() for a tile. Titles, posters and
 * images are all addressed by the tile's index, so the list pointer, the item count and the image
 * cache have to change together, which show() does. The poster address and the check for entries
 * come from m_firstEntryOf at the time of drawing.
 */
#include "app/browser/ui/poster_grid.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "app/widgets/icon_glyphs.h"
#include "app/widgets/rounded_rect.h"
#include "app/widgets/view_metrics.h"
#include "engine/key_actions.h"
#include "engine/material_icon.h"

namespace valdora::browser {

using catalogue::ChannelRecord;
using catalogue::Field;

namespace {

// Shared by the tile's clip and the outer edge of its border, so the two curves coincide.
constexpr double kRadius = 8;

struct Rgba {
    double r, g, b, a;
};
constexpr Rgba kAmber{1.0, 0.757, 0.027, 1.0};
constexpr Rgba kChosenTitle{1.0, 0.835, 0.31, 1.0};
constexpr Rgba kTileFill{0.118, 0.161, 0.231, 1.0};

// Linear blend of all four channels: t = 0 gives `a`, t = 1 gives `b`. Halfway from white at alpha
// 0.10 to amber, alpha is 0.55.
Rgba mix(Rgba a, Rgba b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, Rgba c) {
    cr->set_source_rgba(c.r, c.g, c.b, c.a);
}

using widgets::roundedRect;

// Handed to the grid as a function of the width, not as fixed numbers, because the column count
// and the spacing both derive from it.
engine::CollectionMetrics gridMetrics(double width) {
    const widgets::VodGridMetrics vod = widgets::_vodGridMetrics(width);
    engine::CollectionMetrics metrics;
    metrics.columns = vod.columns;
    metrics.paddingX = metrics.paddingY = vod.padding;
    metrics.spacing = vod.spacing;
    metrics.aspectRatio = vod.childAspectRatio;
    return metrics;
}

}  // namespace

std::optional<EnterPhase> enterPhaseOf(const engine::KeyInput& key) {
    if (key.action != engine::KeyAction::Select) {
        return std::nullopt;
    }
    switch (key.phase) {
        case engine::KeyPhase::Down:
            return EnterPhase::Down;
        case engine::KeyPhase::Repeat:
            return EnterPhase::Repeat;
        case engine::KeyPhase::Up:
            return EnterPhase::Up;
    }
    return std::nullopt;
}

// The layout is a plain GObject reference owned by this class; it stays null when no tile was ever
// painted.
PosterGrid::~PosterGrid() {
    if (m_titleLayout) {
        g_object_unref(m_titleLayout);
    }
}

PosterGrid::PosterGrid(FirstEntryOf firstEntryOf, Tap onTap, EnterKey onEnter)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      m_firstEntryOf(std::move(firstEntryOf)),
      m_onTap(std::move(onTap)),
      m_onEnter(std::move(onEnter)),
      m_grid(gridMetrics),
      m_images(
          engine::ImageFit::Cover, [this](std::size_t index) { return posterUrl(index); },
          [this](std::size_t index) { m_grid.redrawItem(index); }) {
    m_grid.set_hexpand(true);
    m_grid.set_vexpand(true);
    pack_start(m_grid, true, true);
    m_grid.setPainter([this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                             double width, double height, const engine::ItemState& state) {
        paint(cr, index, width, height, state);
    });
    // The bounds check gives an empty name for an index beyond the current titles.
    m_grid.setItemNamer([this](std::size_t index) {
        return m_titles && index < m_titles->size() ? (*m_titles)[index] : std::string();
    });
    // False, meaning not consumed, for any key without an Enter phase and when no handler was
    // given.
    m_grid.setKeyHook([this](std::size_t index, const engine::KeyInput& key) {
        auto phase = enterPhaseOf(key);
        return phase && m_onEnter && m_onEnter(index, *phase);
    });
    m_grid.signal_tapped().connect([this](std::size_t index) {
        // The clicked item takes the keyboard focus, so Enter then acts on it.
        m_grid.setFocusedIndex(index);
        m_grid.focusItems();
        if (m_onTap) {
            m_onTap(index);
        }
    });
    m_grid.signal_visible_changed().connect(
        [this](std::size_t first, std::size_t last) { m_images.setVisible(first, last); });
}

void PosterGrid::show(const std::vector<std::string>* titles, std::uint64_t version,
                      const std::string& chosen, const std::string& resolving, bool newList) {
    // Compared before the members are overwritten. The pointer alone is not enough, since the same
    // vector can be refilled in place; the version tells that apart. A null list never counts as
    // the same.
    const bool sameTitles = titles == m_titles && titles && version == m_version &&
                            titles->size() == m_grid.itemCount();
    m_version = version;
    const bool marksChanged = chosen != m_chosen || resolving != m_resolving;
    m_titles = titles;
    m_chosen = chosen;
    m_resolving = resolving;
    if (!sameTitles || newList) {
        // Images are kept by index, and index 3 may now be another title, so old posters must go
        // before the new count is set.
        m_images.clear();
        const std::size_t count = titles ? titles->size() : 0;
        newList ? m_grid.showNewList(count) : m_grid.setItemCount(count);
        m_grid.redrawAll();
    } else if (marksChanged) {
        // Only the chosen or loading mark moved: the images and the scroll position are left
        // alone.
        m_grid.redrawAll();
    }
}

std::string PosterGrid::posterUrl(std::size_t index) const {
    const ChannelRecord* entry = m_firstEntryOf(index);
    if (!entry) {
        return {};
    }
    std::string_view logo = entry->get(Field::Logo);
    return logo.starts_with("http") ? std::string(logo) : std::string();
}

void PosterGrid::paint(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, double width,
                       double height, const engine::ItemState& state) {
    if (!m_titles || index >= m_titles->size()) {
        return;
    }
    const ChannelRecord* entry = m_firstEntryOf(index);
    if (!entry) {
        return;  // a title without entries has an empty cell
    }
    const std::string& title = (*m_titles)[index];
    const bool chosen = title == m_chosen;
    // Rounded to whole pixels before the image is drawn: a cell 180.6 wide asks for 181.
    m_images.setSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));

    // The rounded clip holds for the fill, the poster, the title strip and the loading layer, up
    // to the restore that precedes the border.
    cr->save();
    widgets::roundedRect(cr, 0, 0, width, height, kRadius);
    cr->clip();
    setColor(cr, kTileFill);
    cr->paint();
    // With no image to draw, the fill is darkened and a film icon is centred, 30 px at most and
    // smaller when the tile is.
    if (!m_images.paint(cr, index)) {
        cr->set_source_rgba(0, 0, 0, 0.26);
        cr->paint();
        const int size = static_cast<int>(std::min({30.0, width, height}));
        engine::drawMaterialIcon(cr, m_grid.canvas(), widgets::icons::kMovie, size,
                                 Gdk::RGBA("rgba(255,255,255,0.24)"), (width - size) / 2,
                                 (height - size) / 2);
    }

    // The title strip: a gradient, and the title centred at the bottom in at most two lines.
    const double strip = widgets::_vodTitleOverlayHeight();
    auto gradient = Cairo::LinearGradient::create(0, height - strip, 0, height);
    gradient->add_color_stop_rgba(0, 0, 0, 0, 0);
    gradient->add_color_stop_rgba(1, 0, 0, 0, 0xEB / 255.0);
    cr->set_source(gradient);
    cr->rectangle(0, height - strip, width, strip);
    cr->fill();

    // One layout serves every tile: made once, brought up to date with each context.
    if (!m_titleLayout) {
        m_titleLayout = pango_cairo_create_layout(cr->cobj());
        PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
        pango_font_description_set_absolute_size(font, widgets::_tvS(12) * PANGO_SCALE);
        pango_layout_set_font_description(m_titleLayout, font);
        pango_font_description_free(font);
        // A negative height counts lines instead of units: at most two, the rest ellipsized. It
        // takes effect only together with the ellipsize mode and a width.
        pango_layout_set_height(m_titleLayout, -2);
        pango_layout_set_line_spacing(m_titleLayout, 1.25f);
        pango_layout_set_ellipsize(m_titleLayout, PANGO_ELLIPSIZE_END);
        pango_layout_set_wrap(m_titleLayout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(m_titleLayout, PANGO_ALIGN_CENTER);
    }
    PangoLayout* layout = m_titleLayout;
    pango_cairo_update_layout(cr->cobj(), layout);
    // Leaves 6 px on each side, matching the x of the move below. The floor of 1 matters because
    // Pango reads a negative width as no limit: a tile 8 wide would otherwise give -4.
    pango_layout_set_width(layout, static_cast<int>(std::max(1.0, width - 12) * PANGO_SCALE));
    pango_layout_set_text(layout, title.c_str(), static_cast<int>(title.size()));
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    setColor(cr, chosen ? kChosenTitle : Rgba{1, 1, 1, 1});
    // The measured height puts the text's bottom 8 px above the edge, for one line or two: in a
    // tile 240 high, 32 px of text starts at 200.
    cr->move_to(6, height - 8 - textHeight);
    pango_cairo_show_layout(cr->cobj(), layout);

    // Without the empty check, a tile with an empty title would count as loading whenever nothing
    // is.
    if (!m_resolving.empty() && title == m_resolving) {
        cr->set_source_rgba(0, 0, 0, 0.54);
        cr->paint();
        setColor(cr, kAmber);
        cr->set_line_width(3);
        cr->arc(width / 2, height / 2, 14 - 1.5, -M_PI / 2, M_PI);
        cr->stroke();
    }
    cr->restore();

    // The border: 3 px amber with the keyboard focus (fading in), else the chosen mark.
    const Rgba base = chosen ? kAmber : Rgba{1, 1, 1, 0.10};
    const double baseWidth = chosen ? 2 : 1;
    const double focus = state.focused || state.focus > 0 ? state.focus : 0;
    // Grows from the resting width to 3 with the focus: an unchosen tile at focus 0.5 gets 1 + 2 *
    // 0.5 = 2 px.
    const double lineWidth = baseWidth + (3 - baseWidth) * focus;
    setColor(cr, mix(base, kAmber, focus));
    cr->set_line_width(lineWidth);
    // A stroke is centred on its path, so insetting by half its width keeps it inside the tile;
    // the radius shrinks by the same amount. At 3 px the inset is 1.5 and the radius 6.5.
    widgets::roundedRect(cr, lineWidth / 2, lineWidth / 2, width - lineWidth, height - lineWidth,
                         kRadius - lineWidth / 2);
    cr->stroke();
}

}  // namespace valdora::browser
