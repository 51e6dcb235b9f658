// The frame a multi-view tile paints over its video, and the room it takes around the picture.
#pragma once

#include <gtkmm.h>

namespace valdora::multiview {

// The tile's margin around its frame, and the frame's band around the picture: the active
// border, then the keyboard-focus ring. The picture sits inside the band, so that no line of
// the frame is drawn over the picture.
inline constexpr double kTileMargin = 4;
inline constexpr int kFrameWidth = 5;

// The rounded corners, border, glow and keyboard-focus ring of a tile. GTK 3 does not clip a
// GL area to CSS corners, so the corners are painted over the video in the page's colour.
class TileFrame : public Gtk::DrawingArea {
public:
    TileFrame();
    void setLook(bool active, bool focused);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    bool m_active = false;
    bool m_focused = false;
};

}  // namespace valdora::multiview
