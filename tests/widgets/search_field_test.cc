// The search field's clear icon: seen only while the field holds text, in a place it keeps.
#include "app/widgets/search_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/gtk_test_env.h"

namespace valdora::widgets {
namespace {

// The field as drawn, and whether every pixel of its clear icon's area is the field's
// background (the pixel just left of that area, inside the field's padding).
class DrawnField {
public:
    // The image takes the field's allocated size, so the field must be laid out first.
    // gtk_widget_draw puts the widget's top left corner at the origin, which lets icon area
    // coordinates index the image directly.
    explicit DrawnField(SearchField& field) : m_field(field) {
        m_image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, field.get_allocated_width(),
                                              field.get_allocated_height());
        auto cr = Cairo::Context::create(m_image);
        // An opaque base, so translucent parts of the field blend with a known colour.
        cr->set_source_rgb(0, 0, 0);
        cr->paint();
        gtk_widget_draw(GTK_WIDGET(field.gobj()), cr->cobj());
        // Cairo requires a flush before the pixels are read through get_data().
        m_image->flush();
    }

    // Stops at the first differing pixel; an area of zero width or height counts as background.
    bool iconAreaIsBackground() const {
        const Gdk::Rectangle area = m_field.get_icon_area(Gtk::ENTRY_ICON_SECONDARY);
        const std::uint32_t background = pixel(area.get_x() - 1, area.get_y());
        for (int y = area.get_y(); y < area.get_y() + area.get_height(); ++y) {
            for (int x = area.get_x(); x < area.get_x() + area.get_width(); ++x) {
                if (pixel(x, y) != background) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    // Rows are a stride apart and ARGB32 pixels take 4 bytes: with a stride of 1600, pixel (3, 2)
    // starts at byte 2 * 1600 + 3 * 4 = 3212. The coordinates must lie inside the image, as
    // nothing checks them here.
    std::uint32_t pixel(int x, int y) const {
        std::uint32_t value = 0;
        std::memcpy(&value, m_image->get_data() + y * m_image->get_stride() + x * 4, 4);
        return value;
    }

    SearchField& m_field;
    Cairo::RefPtr<Cairo::ImageSurface> m_image;
};

TEST(SearchFieldTest, TheClearIconShowsOnlyWithTextAndKeepsTheFieldsSize) {
    ASSERT_TRUE(testing::startGtk()) << "no display";
    Gtk::OffscreenWindow window;
    SearchField field;
    field.set_size_request(400, -1);
    window.add(field);
    window.show_all();
    testing::pumpFor(100);
    int minimum = 0, natural = 0;
    field.get_preferred_width(minimum, natural);
    // The baseline is taken before any text is set; later calls overwrite natural.
    const int emptyWidth = natural;
    field.get_preferred_height(minimum, natural);
    const int emptyHeight = natural;

    struct Step {
        std::string text;
        bool clearShown;
    };
    // The second empty step checks that the icon goes away again after being shown.
    const Step steps[] = {{"", false}, {"g", true}, {"gece", true}, {"", false}};
    for (const Step& step : steps) {
        field.set_text(step.text);
        field.showClearIcon(!step.text.empty());
        // Lets the main loop handle pending layout before the field is measured and drawn.
        testing::pumpFor(50);
        EXPECT_EQ(field.clearIconShown(), step.clearShown) << "text '" << step.text << "'";
        // Checks the drawn pixels as well as the reported state.
        EXPECT_EQ(DrawnField(field).iconAreaIsBackground(), !step.clearShown)
            << "text '" << step.text << "'";
        field.get_preferred_width(minimum, natural);
        EXPECT_EQ(natural, emptyWidth) << "text '" << step.text << "'";
        field.get_preferred_height(minimum, natural);
        EXPECT_EQ(natural, emptyHeight) << "text '" << step.text << "'";
    }
}

}  // namespace
}  // namespace valdora::widgets
