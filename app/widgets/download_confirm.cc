/*
 * Asks a yes-or-no question in a dialog layer and gives the answer to the waiting coroutine. The
 * buttons close the layer with true or false, and that value arrives through the awaited result.
 * Closing without a boolean gives nullopt, which callers must tell apart from a plain no.
 */
#include "app/widgets/download_confirm.h"

#include <any>
#include <memory>
#include <utility>

#include "engine/overlays.h"

namespace valdora::widgets {

namespace {

// Returns the content and, through yes, a pointer to a button that the content owns; it is valid
// only while the content exists.
std::unique_ptr<Gtk::Widget> buildChoice(const ChoiceDialog& dialog, Gtk::Button** yes) {
    auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->set_name("download-choice");
    auto* heading = Gtk::manage(new Gtk::Label());
    // Set as plain text, so markup characters in a title appear as they are.
    heading->set_text(dialog.title);
    heading->set_xalign(0);
    heading->set_line_wrap(true);
    heading->set_max_width_chars(50);
    heading->get_style_context()->add_class("valdora-dialog-title");
    box->pack_start(*heading, false, false);
    if (!dialog.body.empty()) {
        auto* text = Gtk::manage(new Gtk::Label());
        text->set_text(dialog.body);
        text->set_xalign(0);
        text->set_line_wrap(true);
        text->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        text->set_max_width_chars(50);
        box->pack_start(*text, false, false);
    }
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_halign(Gtk::ALIGN_END);
    auto* no = Gtk::manage(new Gtk::Button(dialog.noText));
    no->signal_clicked().connect([no] { engine::closeOverlay(*no, false); });
    *yes = Gtk::manage(new Gtk::Button(dialog.yesText));
    Gtk::Button* yesButton = *yes;
    yesButton->signal_clicked().connect([yesButton] { engine::closeOverlay(*yesButton, true); });
    if (dialog.yesInRed) {
        markRed(*yesButton);
    }
    row->pack_start(*no, false, false);
    row->pack_start(*yesButton, false, false);
    box->pack_start(*row, false, false);
    box->show_all();
    return box;
}

}  // namespace

platform::Task<std::optional<bool>> askChoice(Gtk::Widget& from, ChoiceDialog dialog) {
    Gtk::Button* yes = nullptr;
    auto content = buildChoice(dialog, &yes);
    auto open = engine::detail::openLayer(from, engine::detail::LayerKind::Dialog,
                                          std::move(content), nullptr);
    // A layer that is already done may have destroyed its content, so the button is touched only
    // while it is open.
    if (dialog.yesFocused && yes && !open.done()) {
        yes->grab_focus();
    }
    std::optional<std::any> answer = co_await open;
    if (answer) {
        // The pointer form of any_cast gives null for another type instead of throwing.
        if (auto* chosen = std::any_cast<bool>(&*answer)) {
            co_return *chosen;
        }
    }
    co_return std::nullopt;
}

void markRed(Gtk::Widget& widget) {
    widget.get_style_context()->add_class("valdora-download-red");
}

}  // namespace valdora::widgets
