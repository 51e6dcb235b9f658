// The search text field, with a clear icon at its end while it holds text.
#pragma once

#include <gtkmm.h>

namespace valdora::widgets {

// A field whose clear icon keeps its place while hidden: its area is painted over with the
// field's own background. An icon that came and went changed the field's size, and so laid out
// the whole window at the first character typed and again when the field was emptied.
class SearchField : public Gtk::Entry {
public:
    SearchField();

    void showClearIcon(bool shown);
    bool clearIconShown() const { return m_clearShown; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void coverClearIcon(const Cairo::RefPtr<Cairo::Context>& cr);

    bool m_clearShown = false;
};

}  // namespace valdora::widgets
