// The subtitles a video view draws over its picture: the player's subtitle texts as plain text,
// centred, on a translucent black background, sized to the view.
#pragma once

#include <gtkmm.h>

#include <string>

namespace valdora::widgets {

struct MpvPlayerState;

class SubtitleLabel : public Gtk::Label {
public:
    SubtitleLabel();

    // Shows the subtitle texts of `state` (none: hides) at the size for a view of
    // width × height; an unchanged text at an unchanged size asks for no new layout.
    void showFor(const MpvPlayerState* state, double width, double height);

private:
    double m_size = 0;
};

}  // namespace valdora::widgets
