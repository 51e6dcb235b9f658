// The theme's fonts: channel names with circled letters, common in public playlists, draw as
// letters rather than empty boxes, through a fallback family that the theme names.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

#include "app/core/ui/valdora_app.h"
#include "tests/ui/gtk_test_env.h"

namespace valdora {
namespace {

// The families a label under the themed root is set in, as the theme names them.
std::vector<std::string> familiesOf(Gtk::Label& label) {
    PangoFontDescription* font = nullptr;
    GtkStyleContext* context = gtk_widget_get_style_context(GTK_WIDGET(label.gobj()));
    gtk_style_context_get(context, gtk_style_context_get_state(context), "font", &font, nullptr);
    std::vector<std::string> families;
    std::string list = font && pango_font_description_get_family(font)
                           ? pango_font_description_get_family(font)
                           : "";
    pango_font_description_free(font);
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t comma = list.find(',', start);
        std::string family = list.substr(start, comma == std::string::npos ? comma : comma - start);
        if (!family.empty()) {
            families.push_back(family);
        }
        start = comma == std::string::npos ? list.size() + 1 : comma + 1;
    }
    return families;
}

// Whether an installed font of exactly `family` has a glyph for every character of `text`.
bool familyCovers(Gtk::Widget& widget, const std::string& family, const std::string& text) {
    PangoContext* context = gtk_widget_get_pango_context(widget.gobj());
    PangoFontDescription* wanted = pango_font_description_from_string(family.c_str());
    PangoFont* font = pango_context_load_font(context, wanted);
    pango_font_description_free(wanted);
    if (font == nullptr) {
        return false;
    }
    PangoFontDescription* loaded = pango_font_describe(font);
    bool same = g_ascii_strcasecmp(pango_font_description_get_family(loaded), family.c_str()) == 0;
    pango_font_description_free(loaded);
    for (const char* at = text.c_str(); same && *at; at = g_utf8_next_char(at)) {
        same = pango_font_has_char(font, g_utf8_get_char(at));
    }
    g_object_unref(font);
    return same;
}

TEST(ThemeFonts, CircledLettersOfChannelNamesDrawThroughTheThemesFallbackFont) {
    ASSERT_TRUE(testing::startGtk()) << "no display";
    core::ValdoraApp::applyTheme();
    const std::string circled = "\u24C8\u24C9\u24CE";
    Gtk::Window window;
    Gtk::Overlay root;
    root.get_style_context()->add_class("valdora-root");
    Gtk::Label label("SPORT " + circled + " HD");
    root.add(label);
    window.add(root);
    window.show_all();
    testing::pumpFor(50);

    const std::vector<std::string> families = familiesOf(label);
    bool covered = false;
    for (const std::string& family : families) {
        covered = covered || familyCovers(label, family, circled);
    }
    std::string named;
    for (const std::string& family : families) {
        named += (named.empty() ? "" : ", ") + family;
    }
    EXPECT_TRUE(covered) << "no installed family of the theme's list (" << named
                         << ") has the circled letters";
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(label.get_layout()->gobj()), 0)
        << "the label draws boxes";
}

}  // namespace
}  // namespace valdora
