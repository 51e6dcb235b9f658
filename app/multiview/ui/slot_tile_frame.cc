/*
 * Paints a tile's frame in layers with Cairo, leaving the middle open so that the picture stays
 * visible. setLook keeps the two flags and asks for a redraw, and on_draw reads them to pick the
 * lines. The fills come first and the border and focus ring last, because later strokes lie on top
 * of earlier paint.
 */
#include "app/multiview/ui/slot_tile_frame.h"

#include "app/multiview/ui/multi_view_style.h"
#include "app/widgets/palette.h"

namespace valdora::multiview {

namespace {

constexpr double kCornerRadius = 12;
constexpr double kBorderWidth = 2.5;
constexpr double kFocusWidth = 2;
// Border and ring take 2.5 + 2 = 4.5 of the band's 5 px, so neither reaches the picture.
static_assert(kBorderWidth + kFocusWidth <= kFrameWidth);
// The page colour the corners are painted in.
constexpr double kPageR = 0x0F / 255.0, kPageG = 0x17 / 255.0, kPageB = 0x2A / 255.0;
constexpr double kTileR = 0x11 / 255.0, kTileG = 0x18 / 255.0, kTileB = 0x27 / 255.0;
using widgets::palette::kAmberB;
using widgets::palette::kAmberG;
using widgets::palette::kAmberR;

}  // namespace

TileFrame::TileFrame() {
    // No window of its own: it lies over the whole tile and must not take the pointer.
    set_has_window(false);
}

void TileFrame::setLook(bool active, bool focused) {
    if (active != m_active || focused != m_focused) {
        m_active = active;
        m_focused = focused;
        queue_draw();
    }
}

bool TileFrame::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double x = kTileMargin, y = kTileMargin;
    const double tw = w - 2 * kTileMargin, th = h - 2 * kTileMargin;
    // Outside the rounded tile the page colour, then the band around the picture in the tile's.
    cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
    // Under the even-odd rule the area inside both shapes counts twice and stays unpainted; only
    // the corners and margin get the page colour.
    cr->rectangle(0, 0, w, h);
    widgets::roundedRect(cr, x, y, tw, th, kCornerRadius);
    cr->set_source_rgb(kPageR, kPageG, kPageB);
    cr->fill();
    widgets::roundedRect(cr, x, y, tw, th, kCornerRadius);
    widgets::roundedRect(cr, x + kFrameWidth, y + kFrameWidth, tw - 2 * kFrameWidth,
                         th - 2 * kFrameWidth, kCornerRadius - kFrameWidth);
    cr->set_source_rgb(kTileR, kTileG, kTileB);
    cr->fill();
    cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
    if (m_active) {
        // A soft glow in the margin, then the border.
        for (int ring = 3; ring >= 1; --ring) {
            // Strokes of 6, 4 and 2 px centred on the tile's edge overlap, so the glow is
            // strongest there. The widest reaches 3 px outwards, inside the 4 px margin.
            cr->set_line_width(ring * 2.0);
            cr->set_source_rgba(kAmberR, kAmberG, kAmberB, 0.10);
            widgets::roundedRect(cr, x, y, tw, th, kCornerRadius);
            cr->stroke();
        }
        // A stroke straddles its path; moving it in by half its width keeps the whole border
        // inside the tile's edge.
        const double inset = kBorderWidth / 2;
        cr->set_line_width(kBorderWidth);
        cr->set_source_rgba(kAmberR, kAmberG, kAmberB, 1);
        widgets::roundedRect(cr, x + inset, y + inset, tw - 2 * inset, th - 2 * inset,
                             kCornerRadius - inset);
        cr->stroke();
    } else {
        cr->set_line_width(1);
        cr->set_source_rgba(1, 1, 1, 0.12);
        widgets::roundedRect(cr, x + 0.5, y + 0.5, tw - 1, th - 1, kCornerRadius - 0.5);
        cr->stroke();
    }
    if (m_focused) {
        // The inset is 5 - 1 = 4, so the ring covers 3 to 5 px from the edge, clear of the border
        // that ends at 2.5.
        const double inset = kFrameWidth - kFocusWidth / 2;
        cr->set_line_width(kFocusWidth);
        cr->set_source_rgba(1, 1, 1, 0.9);
        widgets::roundedRect(cr, x + inset, y + inset, tw - 2 * inset, th - 2 * inset,
                             kCornerRadius - inset);
        cr->stroke();
    }
    return true;
}

}  // namespace valdora::multiview
