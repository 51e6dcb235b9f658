// The interface's fonts: channel names with circled letters, common in public playlists, draw as
// letters rather than empty boxes. The sans-serif font of the theme lacks them; the font
// fallback finds them in Symbola, which the scripts install.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>

#include "app/core/ui/valdora_app.h"
#include "tests/support/gtk_test_env.h"

namespace valdora {
namespace {

TEST(ThemeFonts, CircledLettersOfChannelNamesDrawThroughTheFontFallback) {
    ASSERT_TRUE(testing::startGtk()) << "no display";
    core::ValdoraApp::applyTheme();
    Gtk::Window window;
    Gtk::Overlay root;
    root.get_style_context()->add_class("valdora-root");
    Gtk::Label label("SPORT \u24C8\u24C9\u24CE HD");
    root.add(label);
    window.add(root);
    window.show_all();
    testing::pumpFor(50);
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(label.get_layout()->gobj()), 0)
        << "the label draws empty boxes for the circled letters";
}

}  // namespace
}  // namespace valdora
