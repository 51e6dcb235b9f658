/*
 * Keeps a list of category row widgets in line with the data and turns their input into actions.
 * CategoryPanel::update matches rows to entries by position and hands each new or changed entry to
 * CategoryRow::set, which stores it and ends in restyle. The focus callback runs restyle too, so
 * that method draws from stored state alone: the last info and the focus flag. Clicks, long
 * presses and keys take the key from the same info and call the actions, which the panel owns and
 * its rows hold by reference.
 */
#include "app/browser/ui/category_panel.h"

#include "app/base/localisation.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/palette.h"
#include "app/widgets/panel_style.h"
#include "engine/focus.h"
#include "engine/key_actions.h"

namespace valdora::browser {

namespace {

// Tints the icon, while the theme draws the row by accentClass, so a new accent needs a case in
// both. The return after the switch serves amber and a value outside the enum.
const char* accentColour(RowAccent accent) {
    switch (accent) {
        case RowAccent::Red:
            return "#F44336";
        case RowAccent::Pink:
            return "#FF4081";
        case RowAccent::Amber:
            break;
    }
    return widgets::palette::kAmberHex;
}

// The class of the theme that draws a row in `accent`; amber is the rows' default.
const char* accentClass(RowAccent accent) {
    switch (accent) {
        case RowAccent::Red:
            return "valdora-category-red";
        case RowAccent::Pink:
            return "valdora-category-pink";
        case RowAccent::Amber:
            break;
    }
    return "valdora-category-amber";
}

}  // namespace

// Keeps a reference to `actions`, not a copy, so they must outlive the row; CategoryPanel passes
// its own member.
CategoryRow::CategoryRow(const Actions& actions, widgets::FocusNode& node)
    : m_actions(actions),
      m_icon(widgets::icons::kGridView, 16),
      m_heart(widgets::icons::kFavouriteBorder, 14) {
    m_label.set_xalign(0);
    m_label.set_hexpand(true);
    m_label.set_lines(2);
    m_label.set_line_wrap(true);
    m_label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    m_label.set_ellipsize(Pango::ELLIPSIZE_END);
    // A natural width of about one character keeps a long name from widening the pane; the label
    // still expands to fill the row and wraps there.
    m_label.set_max_width_chars(1);
    m_heartBox.add(m_heart);
    m_heartBox.set_visible_window(false);
    m_heartBox.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    m_heartBox.signal_button_release_event().connect([this](GdkEventButton*) {
        // Answering true ends the event here. Passed on, the release would reach the row's own
        // handler and select the category as well.
        toggle();
        return true;
    });
    m_content.pack_start(m_icon, Gtk::PACK_SHRINK);
    m_content.pack_start(m_label, Gtk::PACK_EXPAND_WIDGET);
    m_content.pack_start(m_heartBox, Gtk::PACK_SHRINK);
    m_content.pack_start(m_count, Gtk::PACK_SHRINK);
    m_content.set_margin_start(12);
    m_content.set_margin_end(10);
    m_content.set_margin_top(8);
    m_content.set_margin_bottom(8);
    m_content.show_all();
    m_focus = std::make_unique<widgets::TvScrollableFocus>(
        m_content, &node,
        [this](bool focused) {
            m_focused = focused;
            restyle();
        },
        [this](GdkEventKey* event) { return onKey(event); });
    // An event box draws its background, border and shadow only with a window of its own: the
    // selected row's bar and the focused row's ring are those.
    m_focus->set_visible_window(true);
    m_focus->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    m_focus->signal_button_press_event().connect([this](GdkEventButton*) {
        // Each press lowers the flag, so a long press holds back only the release that ends it.
        m_longPressed = false;
        return false;
    });
    m_focus->signal_button_release_event().connect([this](GdkEventButton* event) {
        if (event->button != 1 || m_longPressed) {
            return false;
        }
        if (m_actions.select) {
            m_actions.select(m_info.key);
        }
        return true;
    });
    m_longPress = Gtk::GestureLongPress::create(*m_focus);
    m_longPress->signal_pressed().connect([this](double, double) {
        if (m_info.offersFavoriteToggle) {
            // Set before toggle(), whose action may destroy the row. Where no toggle is offered
            // the flag stays down, and a slow press still selects on release.
            m_longPressed = true;
            toggle();
        }
    });
    m_focus->get_style_context()->add_class("valdora-category-row");
    m_label.get_style_context()->add_class("valdora-category-label");
    m_count.get_style_context()->add_class("valdora-category-count");
    m_focus->show();
}

CategoryRow::~CategoryRow() = default;

void CategoryRow::set(const CategoryRowInfo& info) {
    m_info = info;
    // A special row's label is a text key to translate; a category's name is shown as it is.
    m_label.set_text(info.special ? base::t(info.label) : info.label);
    m_focus->get_accessible()->set_name(m_label.get_text());
    m_count.set_text(std::to_string(info.count));
    switch (info.icon) {
        case RowIcon::History:
            m_icon.setGlyph(widgets::icons::kHistory);
            break;
        case RowIcon::Heart:
            m_icon.setGlyph(widgets::icons::kFavourite);
            break;
        case RowIcon::ThumbUp:
            m_icon.setGlyph(widgets::icons::kThumbUp);
            break;
        case RowIcon::Grid:
        case RowIcon::None:
            m_icon.setGlyph(widgets::icons::kGridView);
            break;
    }
    m_icon.set_visible(info.icon != RowIcon::None);
    restyle();
}

void CategoryRow::restyle() {
    const std::string accent = accentColour(m_info.accent);
    const bool selected = m_info.selected;
    const bool lit = m_focused || selected;
    // All three classes are set or cleared, because a reused row may still carry the accent of the
    // entry it showed before.
    for (RowAccent each : {RowAccent::Red, RowAccent::Pink, RowAccent::Amber}) {
        setStyleClass(*m_focus, accentClass(each), each == m_info.accent);
    }
    setStyleClass(*m_focus, "valdora-category-selected", selected);
    // The keyboard focus also draws the theme's ring inside the row, so that the focused row
    // never looks like the selected one.
    setStyleClass(*m_focus, "valdora-category-focused", m_focused);
    Gdk::RGBA iconColour(accent);
    iconColour.set_alpha(selected ? 1.0 : 0.5);
    m_icon.setColor(iconColour);
    m_heart.setGlyph(m_info.isFavorited ? widgets::icons::kFavourite
                                        : widgets::icons::kFavouriteBorder);
    Gdk::RGBA heartColour(m_info.isFavorited ? "#FF4081" : "white");
    if (!m_info.isFavorited) {
        heartColour.set_alpha(0.3);
    }
    m_heart.setColor(heartColour);
    // The heart needs both an entry that offers the toggle and a row in focus or selected, so it
    // goes again when the focus leaves an unselected row.
    m_heartBox.set_visible(m_info.offersFavoriteToggle && lit);
}

widgets::KeyEventResult CategoryRow::onKey(GdkEventKey* event) {
    const engine::KeyInput key = engine::readKey(*m_focus, *event);
    if (!key.isDown()) {
        return widgets::KeyEventResult::Ignored;
    }
    if (key.action == engine::KeyAction::Select) {
        if (m_actions.select) {
            m_actions.select(m_info.key);
        }
        return widgets::KeyEventResult::Handled;
    }
    if (key.keyval == GDK_KEY_Menu && m_info.offersFavoriteToggle) {
        toggle();
        return widgets::KeyEventResult::Handled;
    }
    return widgets::KeyEventResult::Ignored;
}

void CategoryRow::toggle() {
    if (m_info.offersFavoriteToggle && m_actions.toggleFavorite) {
        m_actions.toggleFavorite(m_info.key);
    }
}

CategoryPanel::CategoryPanel(CategoryRow::Actions actions, NodeFor nodeFor)
    : m_actions(std::move(actions)), m_nodeFor(std::move(nodeFor)) {
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    set_vexpand(true);
    add(m_list);
    m_list.set_margin_bottom(8);
    m_list.show();
    engine::scrollToFocus(*this, m_list);
}

CategoryPanel::~CategoryPanel() = default;

void CategoryPanel::update(const std::vector<CategoryRowInfo>& rows) {
    // Surplus rows go from the end, so the others keep their place: from five rows to three, rows
    // 4 and 3 are dropped and 0 to 2 stay. Afterwards m_rows is no longer than `rows`, so below
    // `i` is either an existing row or exactly the next one to append.
    while (m_rows.size() > rows.size()) {
        m_list.remove(m_rows.back()->widget());
        m_rows.pop_back();
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == m_rows.size()) {
            // The focus node is asked for once, when the row is made, so it belongs to the
            // position and not to the category shown there.
            m_rows.push_back(std::make_unique<CategoryRow>(m_actions, m_nodeFor(i)));
            m_list.pack_start(m_rows.back()->widget(), Gtk::PACK_SHRINK);
        } else if (m_rows[i]->info() == rows[i]) {
            continue;
        }
        m_rows[i]->set(rows[i]);
    }
}

}  // namespace valdora::browser
