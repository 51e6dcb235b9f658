/*
 * Lets the user pick an icon, a colour and a PIN for a profile and returns the four values
 * together. The card keeps the current choice in plain members; clicks change them and call
 * refresh(), and the painted buttons read them when they are drawn. The PIN comes from a second
 * sheet that is awaited on top of this one. Nothing reaches the caller until Save closes the layer
 * with the result; other ways out give an empty optional.
 */
#include "app/profiles/ui/personalization_sheet.h"

#include <algorithm>
#include <any>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/localisation.h"
#include "app/core/profile_appearance.h"
#include "app/profiles/ui/profile_styles.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/pin_prompt_sheet.h"
#include "engine/focus.h"
#include "engine/material_icon.h"
#include "engine/overlays.h"
#include "platform/lifetime.h"

namespace valdora::profiles {
namespace {

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::RGBA& c) {
    cr->set_source_rgba(c.get_red(), c.get_green(), c.get_blue(), c.get_alpha());
}

// What a screen reader says for an icon choice: the icon's name with spaces ("child care").
std::string iconSpokenName(std::string_view name) {
    std::string spoken(name);
    std::replace(spoken.begin(), spoken.end(), '_', ' ');
    return spoken;
}

// A colour choice has no word of its own; its hex code names it.
std::string colourSpokenName(const core::ProfileColor& colour) {
    // Room for the hash sign, six digits and the closing zero. The mask drops everything above 24
    // bits, so more than six digits cannot occur; small values are padded, so 0xFF becomes
    // #0000FF.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06X", static_cast<unsigned>(colour.rgb & 0xFFFFFF));
    return hex;
}

// A round choice drawn by `paint` into a square of `size` pixels.
class RoundChoice : public Gtk::Button {
public:
    using Paint = std::function<void(const Cairo::RefPtr<Cairo::Context>&, Gtk::Widget&, int)>;
    // The button knows nothing about being selected. The paint function is given from outside and
    // looks that up each time it runs.
    RoundChoice(int size, Paint paint) : m_paint(std::move(paint)) {
        set_relief(Gtk::RELIEF_NONE);
        engine::addFocusStyles(*this, engine::FocusRing);
        // Tight padding, so that six icons share a row of the narrow sheet.
        get_style_context()->add_class("valdora-round-choice");
        m_area.set_size_request(size, size);
        m_area.signal_draw().connect([this, size](const Cairo::RefPtr<Cairo::Context>& cr) {
            m_paint(cr, m_area, size);
            // True ends the draw signal here, so no further handler paints over the picture.
            return true;
        });
        add(m_area);
    }
    // Only asks for a repaint. The drawing happens later from the main loop, with the state of
    // that moment.
    void redraw() { m_area.queue_draw(); }

private:
    Paint m_paint;
    Gtk::DrawingArea m_area;
};

class PersonalizationCard : public Gtk::ScrolledWindow {
public:
    // Indexes outside the tables are replaced before anything is built, so the painting code can
    // use them as subscripts without checks.
    PersonalizationCard(int colorIndex, int iconIndex, std::string pin, bool pinIsHashed)
        : m_color(validIndex(colorIndex, core::kProfilePalette.size())),
          m_icon(validIndex(iconIndex, core::kProfileIcons.size())),
          m_pin(std::move(pin)),
          m_hashed(pinIsHashed) {
        set_name("personalization");
        set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        // Only the controls inside take the focus; the scroller follows it.
        set_can_focus(false);
        // The card asks for the full height of its content and scrolls only when it is given less.
        set_propagate_natural_height(true);
        m_box.set_size_request(400, -1);
        build();
        add(m_box);
        show_all();
        // Comes after show_all() because that would also show the button for removing a PIN when
        // there is none.
        refresh();
    }

private:
    // With 12 entries, 11 stays 11, while 12 and -1 both become 0. The sign is tested first, as a
    // negative number cast to size_t would turn into a huge one.
    static int validIndex(int index, std::size_t count) {
        return index >= 0 && static_cast<std::size_t>(index) < count ? index : 0;
    }

    static Gtk::Label* heading(const std::string& text, const char* styleClass) {
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_text(text);
        label->set_xalign(0);
        label->get_style_context()->add_class(styleClass);
        return label;
    }

    // An equal minimum and maximum fix six choices to a line, so 14 of them would fill lines of 6,
    // 6 and 2. The box's own selection is off because the card keeps track of the choice.
    Gtk::FlowBox* choiceRow() {
        auto* row = Gtk::manage(new Gtk::FlowBox());
        row->set_selection_mode(Gtk::SELECTION_NONE);
        row->set_max_children_per_line(6);
        row->set_min_children_per_line(6);
        row->set_homogeneous(true);
        return row;
    }

    // The choice itself takes the focus; the row's own cell around it would be a second,
    // silent stop for every Tab.
    static void addChoice(Gtk::FlowBox& row, RoundChoice& choice) {
        row.add(choice);
        // The cell exists only after add(), which wraps the button in one.
        if (Gtk::Widget* cell = choice.get_parent()) {
            cell->set_can_focus(false);
        }
    }

    void build() {
        m_box.pack_start(*heading(base::t("personalize_profile"), "valdora-dialog-title"), false,
                         false);

        m_box.pack_start(*heading(base::t("profile_icon"), "valdora-dialog-body"), false, false);
        auto* icons = choiceRow();
        for (int i = 0; i < static_cast<int>(core::kProfileIcons.size()); ++i) {
            // The position is captured by value, as the loop is long over when the button is
            // painted or clicked.
            auto* choice = Gtk::manage(new RoundChoice(
                44, [this, i](auto& cr, auto& area, int size) { paintIcon(cr, area, size, i); }));
            choice->set_name("icon-" + std::to_string(i));
            choice->get_accessible()->set_name(base::t("profile_icon") + ": " +
                                               iconSpokenName(core::kProfileIcons[i].glyph));
            choice->signal_clicked().connect([this, i] {
                m_icon = i;
                refresh();
            });
            // Icons and colours share one list so that refresh() can repaint them together. The
            // pointers own nothing; the buttons belong to their rows.
            m_choices.push_back(choice);
            addChoice(*icons, *choice);
        }
        m_box.pack_start(*icons, false, false);

        m_box.pack_start(*heading(base::t("profile_color"), "valdora-dialog-body"), false, false);
        auto* colours = choiceRow();
        for (int i = 0; i < static_cast<int>(core::kProfilePalette.size()); ++i) {
            auto* choice = Gtk::manage(new RoundChoice(
                36, [this, i](auto& cr, auto&, int size) { paintSwatch(cr, size, i); }));
            choice->set_name("color-" + std::to_string(i));
            choice->get_accessible()->set_name(base::t("profile_color") + ": " +
                                               colourSpokenName(core::kProfilePalette[i]));
            choice->signal_clicked().connect([this, i] {
                // Changes the look of the selected icon and the lock as well, since both are drawn
                // in the chosen colour.
                m_color = i;
                refresh();
            });
            m_choices.push_back(choice);
            addChoice(*colours, *choice);
        }
        m_box.pack_start(*colours, false, false);

        m_box.pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
        auto* pinRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        pinRow->pack_start(m_lock, false, false);
        auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        texts->pack_start(*heading(base::t("profile_pin"), "valdora-dialog-body"), false, false);
        m_status.set_xalign(0);
        m_status.set_name("pin-status");
        texts->pack_start(m_status, false, false);
        pinRow->pack_start(*texts, true, true);
        m_remove.set_name("pin-remove");
        m_remove.set_label(base::t("pin_remove"));
        // Takes effect only in the card. The caller hears of it through the result, so Cancel
        // still keeps the old PIN.
        m_remove.signal_clicked().connect([this] {
            m_pin.clear();
            // The flag describes the text just cleared and must not carry over to a PIN set later.
            m_hashed = false;
            refresh();
        });
        m_setOrChange.set_name("pin-set");
        m_setOrChange.signal_clicked().connect([this] { askPin(); });
        for (Gtk::Button* button : {&m_remove, &m_setOrChange}) {
            button->set_relief(Gtk::RELIEF_NONE);
            engine::addFocusStyles(*button, engine::FocusRing | engine::FocusText);
            pinRow->pack_start(*button, false, false);
        }
        m_box.pack_start(*pinRow, false, false);

        auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        actions->set_halign(Gtk::ALIGN_END);
        auto* cancel = Gtk::manage(new Gtk::Button(base::t("cancel")));
        cancel->set_name("personalize-cancel");
        cancel->signal_clicked().connect([this] { engine::dismissOverlay(*this); });
        auto* save = Gtk::manage(new Gtk::Button(base::t("save_short")));
        save->set_name("personalize-save");
        save->get_style_context()->add_class("valdora-primary");
        save->signal_clicked().connect([this] {
            // The values are given by position, icon before colour. Both are ints, so swapping
            // them would compile and mix up the two choices.
            engine::closeOverlay(*this, PersonalizationResult{m_icon, m_color, m_pin, m_hashed});
        });
        for (Gtk::Button* button : {cancel, save}) {
            engine::addFocusStyles(*button, engine::FocusRing);
            actions->pack_start(*button, false, false);
        }
        m_box.pack_start(*actions, false, false);
    }

    void paintIcon(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& area, int size, int i) {
        core::ProfileColor colour = core::kProfilePalette[static_cast<std::size_t>(m_color)];
        bool selected = i == m_icon;
        // For the 44 pixel icons r is 22, so the circle has a radius of 20.5. Its outline, at most
        // 2 wide, reaches 21.5 and stays inside the area.
        double r = size / 2.0;
        cr->arc(r, r, r - 1.5, 0, 2 * G_PI);
        // The selected icon gets the chosen colour at an opacity of 51/255, or 0.2, so that the
        // glyph in the full colour stands out on it.
        setSource(cr, selected ? rgba(colour, 51 / 255.0) : Gdk::RGBA("#1E293B"));
        // Keeps the circle's path, which the outline below strokes again.
        cr->fill_preserve();
        setSource(cr, selected ? rgba(colour) : Gdk::RGBA("rgba(255,255,255,0.12)"));
        cr->set_line_width(selected ? 2.0 : 1.0);
        cr->stroke();
        const core::ProfileIcon& icon = core::kProfileIcons[static_cast<std::size_t>(i)];
        // The 22 pixel glyph is placed half its size before the centre: in a 44 pixel area it
        // starts at 11 and ends at 33.
        engine::drawMaterialIcon(cr, area, {icon.glyph, icon.codePoint}, 22,
                                 selected ? rgba(colour) : Gdk::RGBA("#CBD5E1"), r - 11, r - 11);
    }

    // For a 36 pixel swatch r is 18 and the disc has a radius of 15.5, which leaves a margin for
    // the ring around the selected one.
    void paintSwatch(const Cairo::RefPtr<Cairo::Context>& cr, int size, int i) {
        double r = size / 2.0;
        cr->arc(r, r, r - 2.5, 0, 2 * G_PI);
        setSource(cr, rgba(core::kProfilePalette[static_cast<std::size_t>(i)]));
        cr->fill();
        if (i != m_color) {
            return;
        }
        cr->set_source_rgb(1, 1, 1);
        cr->set_line_width(2.5);
        // The white ring has a radius of 16.5 and is 2.5 wide, so at 36 pixels it covers 15.25 to
        // 17.75: it overlaps the disc's edge slightly, leaving no gap, and ends inside the area.
        cr->arc(r, r, r - 1.5, 0, 2 * G_PI);
        cr->stroke();
        // The tick, as three points around the centre: at 36 pixels from (12, 18) down to (16.5,
        // 22.5) and up to (24.5, 13.5).
        cr->move_to(r - 6, r);
        cr->line_to(r - 1.5, r + 4.5);
        cr->line_to(r + 6.5, r - 4.5);
        cr->stroke();
    }

    bool pinSet() const { return !m_pin.empty(); }

    // Brings everything visible in line with the members, so each handler that changes one calls
    // it. All choices are repainted, because the one that lost the selection changes as well as
    // the one that gained it.
    void refresh() {
        for (RoundChoice* choice : m_choices) {
            choice->redraw();
        }
        core::ProfileColor colour = core::kProfilePalette[static_cast<std::size_t>(m_color)];
        m_lock.setGlyph(pinSet() ? widgets::icons::kLock : widgets::icons::kLockOpen);
        m_lock.setColor(pinSet() ? rgba(colour) : Gdk::RGBA("#94A3B8"));
        m_status.set_text(base::t(pinSet() ? "pin_active" : "pin_none"));
        // There is something to remove only while a PIN is set.
        m_remove.set_visible(pinSet());
        m_setOrChange.set_label(base::t(pinSet() ? "pin_change" : "pin_set"));
    }

    void askPin() {
        // The task is a lambda without captures that receives the card as a parameter. Captures
        // would live in the temporary lambda object, which is gone once this statement ends,
        // whereas parameters are kept in the coroutine's own frame.
        [](PersonalizationCard& card) -> platform::Task<void> {
            // The card may be closed while the PIN sheet is open; the reference to it is used
            // again only if the watch says that it still exists.
            platform::Lifetime::Watch watch = card.m_lifetime.watch();
            auto asked = widgets::_showPinPromptSheet(
                card, base::t(card.pinSet() ? "pin_change" : "pin_set_title"));
            std::optional<std::string> pin = co_await asked;
            // A cancelled prompt or a text of any length but four leaves the earlier PIN and its
            // flag untouched.
            if (!watch.alive() || !pin || pin->size() != 4) {
                co_return;
            }
            card.m_pin = *pin;
            // The new PIN is held as it was typed, even if the one it replaces was a hash.
            card.m_hashed = false;
            card.refresh();
        }(*this)
                                             .detach();
    }

    // Always valid positions in the palette and, below, in the icon table: the constructor
    // corrects them and the handlers assign only loop positions.
    int m_color;
    int m_icon;
    std::string m_pin;
    // Tells whether m_pin is a hash or the PIN itself. The two change together and are returned
    // together.
    bool m_hashed;
    Gtk::Box m_box{Gtk::ORIENTATION_VERTICAL, 10};
    std::vector<RoundChoice*> m_choices;
    engine::MaterialIcon m_lock{widgets::icons::kLockOpen, 24};
    Gtk::Label m_status;
    Gtk::Button m_remove;
    Gtk::Button m_setOrChange;
    platform::Lifetime m_lifetime;
};

}  // namespace

// The indexes may be out of range; the card then starts from the first entry.
platform::Task<std::optional<PersonalizationResult>> _showPersonalizationSheet(
    Gtk::Widget& context, int colorIndex, int iconIndex, std::string pin, bool pinIsHashed) {
    auto opened = engine::detail::openLayer(
        context, engine::detail::LayerKind::Dialog,
        std::make_unique<PersonalizationCard>(colorIndex, iconIndex, std::move(pin), pinIsHashed),
        nullptr);
    std::optional<std::any> result = co_await opened;
    if (result) {
        // Null when the answer holds another type, which is then treated like a sheet closed
        // without saving.
        if (auto* chosen = std::any_cast<PersonalizationResult>(&*result)) {
            co_return *chosen;
        }
    }
    co_return std::nullopt;
}

}  // namespace valdora::profiles
