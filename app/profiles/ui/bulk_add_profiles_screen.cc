/*
 * Turns pasted or typed lines into stored profiles. Each change of the editor's buffer parses the
 * whole text again into one result, and redraw() derives the hint, the preview, the rejected lines
 * and the Save button from the text, that result and the saving flag. Pasting goes through the
 * same buffer, so it needs no path of its own to the preview. Saving stores the accepted entries
 * in one call and then pops the route. The public class only forwards to Impl, which holds the
 * widgets and the state.
 */
#include "app/profiles/ui/bulk_add_profiles_screen.h"

#include <utility>

#include "app/base/localisation.h"
#include "app/core/profile_list.h"
#include "app/profiles/bulk_add.h"
#include "app/profiles/ui/profile_styles.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/palette.h"
#include "app/widgets/tv_back_button.h"
#include "engine/focus.h"
#include "engine/material_icon.h"
#include "engine/overlays.h"
#include "engine/primary_button.h"
#include "platform/log.h"

namespace valdora::profiles {
namespace {

using base::t;

// Used as the width request of the centred column, in pixels.
constexpr int kMaxWidth = 760;

// The clipboard's text, or the empty text when it holds none.
platform::Task<std::string> clipboardText() {
    // The callback keeps its own copy of the handover, because this function has returned to the
    // main loop by the time GTK delivers the text.
    engine::Handover<std::string> handed;
    Gtk::Clipboard::get()->request_text(
        [handed](const Glib::ustring& text) mutable { handed.complete(std::string(text)); });
    auto answer = handed.wait();
    std::optional<std::string> text = co_await answer;
    co_return text.value_or(std::string());
}

}  // namespace

// The handlers capture this object's address. The screen holds it through a unique_ptr, so the
// address stays the same for the screen's whole life.
struct BulkAddProfilesScreen::Impl {
    Impl(BulkAddProfilesScreen& screen, std::set<std::string> urls, std::set<std::string> names)
        : self(screen), existingUrls(std::move(urls)), existingNames(std::move(names)) {}

    BulkAddProfilesScreen& self;
    // A snapshot taken when the screen opens. Each parse compares against these two sets, and
    // nothing here adds to them, so profiles stored elsewhere in the meantime are not noticed.
    const std::set<std::string> existingUrls;
    const std::set<std::string> existingNames;
    // Belongs to the text now in the editor. save() stores from here without parsing again, so
    // every change of the text has to pass through reparse().
    core::BulkParseResult result;
    // Set before storing and cleared only when storing fails. After a success it stays true, so
    // another press of Save cannot store the same profiles twice while the route closes.
    bool saving = false;

    Gtk::Box bar{Gtk::ORIENTATION_HORIZONTAL, 8};
    widgets::TvBackButton back{Gdk::RGBA("white")};
    Gtk::Label title;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Label info;
    Gtk::Overlay editorLayer;
    Gtk::ScrolledWindow editorScroller;
    Gtk::TextView editor;
    Gtk::Label hint;
    Gtk::Button paste;
    Gtk::Box pasteRow{Gtk::ORIENTATION_HORIZONTAL, 8};
    engine::MaterialIcon pasteIcon{widgets::icons::kContentPaste, 20};
    Gtk::Label pasteText;
    Gtk::Label summary;
    Gtk::Box rejected{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Button saveButton;

    void build() {
        self.set_name("bulk-add");
        back.set_name("bulk-add-back");
        bar.set_margin_start(12);
        bar.set_margin_top(8);
        bar.pack_start(back, false, false);
        title.get_style_context()->add_class("valdora-profiles-title");
        bar.pack_start(title, false, false);
        self.pack_start(bar, false, false);

        column.set_halign(Gtk::ALIGN_CENTER);
        column.set_size_request(kMaxWidth, -1);
        column.set_margin_top(8);
        column.set_margin_bottom(16);
        column.set_margin_start(16);
        column.set_margin_end(16);
        info.set_line_wrap(true);
        info.set_xalign(0);
        info.get_style_context()->add_class("valdora-bulk-add-info");
        column.pack_start(info, false, false);

        editor.set_name("bulk-add-editor");
        editor.set_monospace(true);
        editor.set_wrap_mode(Gtk::WRAP_NONE);
        // Tab moves on, as everywhere on this screen; tabs pasted in are read as separators.
        editor.set_accepts_tab(false);
        editor.set_left_margin(8);
        editor.set_top_margin(8);
        // Fires for typing and for set_text() alike. Replacing text may fire it more than once, as
        // the old text is deleted before the new is inserted.
        editor.get_buffer()->signal_changed().connect([this] { reparse(); });
        editor.get_style_context()->add_class("valdora-bulk-add-editor");
        editorScroller.add(editor);
        editorScroller.set_vexpand(true);
        editorScroller.set_size_request(-1, 160);
        editorLayer.add(editorScroller);
        hint.set_name("bulk-add-hint");
        hint.set_xalign(0);
        hint.set_yalign(0);
        hint.set_margin_start(10);
        hint.set_margin_top(8);
        hint.set_halign(Gtk::ALIGN_START);
        hint.set_valign(Gtk::ALIGN_START);
        hint.get_style_context()->add_class("valdora-bulk-add-hint");
        // The hint lies over the editor as a separate label, so it never becomes part of the text
        // that is parsed.
        editorLayer.add_overlay(hint);
        // Without this a click on the hint would not reach the editor below it.
        editorLayer.set_overlay_pass_through(hint, true);
        column.pack_start(editorLayer, true, true);

        paste.set_name("bulk-add-paste");
        paste.set_relief(Gtk::RELIEF_NONE);
        engine::addFocusStyles(paste, engine::FocusRing);
        paste.get_style_context()->add_class("valdora-outline-button");
        pasteIcon.setColor(widgets::palette::amber());
        pasteRow.set_halign(Gtk::ALIGN_CENTER);
        pasteRow.pack_start(pasteIcon, false, false);
        pasteRow.pack_start(pasteText, false, false);
        paste.add(pasteRow);
        // A signal handler cannot wait for a task, so the task is detached and runs on by itself.
        paste.signal_clicked().connect([this] { self._paste().detach(); });
        column.pack_start(paste, false, false);

        summary.set_name("bulk-add-summary");
        summary.set_xalign(0);
        summary.set_line_wrap(true);
        // Keeps the show_all() in show() from revealing an empty summary; redraw() alone decides.
        // The same holds for the rejected lines below.
        summary.set_no_show_all(true);
        column.pack_start(summary, false, false);
        rejected.set_no_show_all(true);
        column.pack_start(rejected, false, false);

        saveButton.set_name("bulk-add-save");
        engine::makePrimaryButton(saveButton);
        saveButton.get_style_context()->add_class("valdora-tall-button");
        saveButton.signal_clicked().connect([this] { self._save().detach(); });
        column.pack_start(saveButton, false, false);

        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        // The page scrolls only up and down. Long unwrapped lines scroll sideways inside the
        // editor's own scroller.
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_vexpand(true);
        scroller->add(column);
        self.pack_start(*scroller, true, true);
        applyTexts();
        show();
    }

    // Runs at the end of build() and again from rebuild(). It leaves the typed text and the parse
    // result alone, and calls redraw() because the summary, the rejected lines and the button
    // label hold texts too.
    void applyTexts() {
        title.set_text(t("bulk_add"));
        info.set_text(t("bulk_add_info"));
        hint.set_text(t("bulk_add_hint"));
        pasteText.set_text(t("bulk_add_paste"));
        paste.get_accessible()->set_name(t("bulk_add_paste"));
        editor.get_accessible()->set_name(t("bulk_add"));
        redraw();
    }

    std::string text() const { return editor.get_buffer()->get_text(); }

    void reparse() {
        result = core::_parseBulkProfileLines(text(), existingUrls, existingNames);
        redraw();
    }

    // Changes no state of its own, so it can be called after any change of the text, the result or
    // the saving flag.
    void redraw() {
        const std::string current = text();
        hint.set_visible(current.empty());
        BulkPreview preview = bulkPreview(current, result, saving);
        summary.set_text(preview.summary);
        summary.set_visible(preview.summaryShown);
        // get_children() returns a separate vector, so destroying the labels does not disturb the
        // loop. Destroying a label also takes it out of the box.
        for (Gtk::Widget* child : rejected.get_children()) {
            gtk_widget_destroy(child->gobj());
        }
        std::vector<std::string> lines = preview.rejectedLines;
        // The closing line about further rejections becomes one more label, after the rejected
        // lines themselves.
        if (preview.moreRejected) {
            lines.push_back(*preview.moreRejected);
        }
        for (const std::string& line : lines) {
            auto* label = Gtk::manage(new Gtk::Label(line));
            label->set_xalign(0);
            label->set_ellipsize(Pango::ELLIPSIZE_END);
            label->get_style_context()->add_class("valdora-error-text");
            rejected.pack_start(*label, false, false);
            // Needed for each new label: making the box visible does not show its children, and
            // show_all() skips this box.
            label->show();
        }
        rejected.set_visible(preview.summaryShown && !lines.empty());
        saveButton.set_label(preview.buttonText);
        saveButton.set_sensitive(preview.canSave);
    }

    // show_all() also turns the hint on, whatever the editor holds, so redraw() has to follow it.
    void show() {
        for (Gtk::Widget* child : self.get_children()) {
            child->show_all();
        }
        redraw();
    }

    // The buffer's signal normally parses already. The explicit call keeps the result right even
    // when set_text() changes nothing, such as an empty text set over an empty one.
    void setText(const std::string& value) {
        editor.get_buffer()->set_text(value);
        reparse();
    }

    platform::Task<void> pasteClipboard() {
        // Taken before the wait, while the screen surely exists. If the screen closes before the
        // clipboard answers, this object is gone too, so the watch is tested before any member is
        // touched.
        platform::Lifetime::Watch watch = self.watch();
        auto read = clipboardText();
        std::string pasted = co_await read;
        if (!watch.alive() || pasted.empty()) {
            co_return;
        }
        // The editor is read after the wait, so anything typed meanwhile is kept. With an empty
        // clipboard this point is not reached and the text stays as it was.
        setText(joinPasted(text(), pasted));
    }

    // Does nothing without an accepted line or while a save is under way, so calling it directly
    // is held to the same conditions as pressing the button.
    platform::Task<void> save() {
        if (result.accepted.empty() || saving) {
            co_return;
        }
        saving = true;
        redraw();
        const std::size_t count = result.accepted.size();
        try {
            // Failure arrives as an exception. The flag is then cleared and the text stays in the
            // editor, so the user can press Save again.
            storeBulkProfiles(result.accepted);
        } catch (const std::exception& error) {
            platform::log(std::string("[Profil] Toplu ekleme kaydedilmedi: ") + error.what());
            if (self.alive()) {
                saving = false;
                redraw();
                engine::showSnackBar(self, t("download_error"), engine::SnackColour::Red);
            }
            co_return;
        }
        if (!self.alive()) {
            co_return;
        }
        engine::showSnackBar(self, base::fill(t("bulk_add_done"), {{"n", std::to_string(count)}}),
                             engine::SnackColour::Green);
        // The navigator may be null; then only the message is shown.
        if (engine::Navigator* navigator = engine::Navigator::of(self)) {
            navigator->pop(true);
        }
    }
};

BulkAddProfilesScreen::BulkAddProfilesScreen(std::set<std::string> existingUrls,
                                             std::set<std::string> existingNames)
    : m_impl(std::make_unique<Impl>(*this, std::move(existingUrls), std::move(existingNames))) {
    // Called once m_impl is set rather than from Impl's own constructor, since the screen's
    // methods reach everything through m_impl.
    m_impl->build();
}

// Defined here because the unique_ptr needs the complete Impl to destroy it, and the header only
// declares that type.
BulkAddProfilesScreen::~BulkAddProfilesScreen() = default;

void BulkAddProfilesScreen::rebuild() {
    m_impl->applyTexts();
}

const core::BulkParseResult& BulkAddProfilesScreen::result() const {
    return m_impl->result;
}

bool BulkAddProfilesScreen::saving() const {
    return m_impl->saving;
}

void BulkAddProfilesScreen::setText(const std::string& text) {
    m_impl->setText(text);
}

platform::Task<void> BulkAddProfilesScreen::_paste() {
    return m_impl->pasteClipboard();
}

platform::Task<void> BulkAddProfilesScreen::_save() {
    return m_impl->save();
}

}  // namespace valdora::profiles
