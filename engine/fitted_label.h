// A one-line label whose text shrinks to fit the width it is given.
#pragma once

#include <gtkmm.h>

namespace valdora::engine {

// Draws its text at the style's font size where it fits, and at a smaller size where it does
// not, down to `minimumScale` of it; below that the text ends in an ellipsis. Its width request
// stays small, so a narrow pane is never widened by it.
class FittedLabel : public Gtk::Label {
public:
    explicit FittedLabel(double minimumScale = 0.5);

    // The share of the style's font size the text is drawn at now (1 where it fits).
    double shownScale() const { return m_scale; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    double m_minimumScale;
    double m_scale = 1.0;
};

}  // namespace valdora::engine
