/*
 * Asks for a four-digit PIN on an on-screen keypad and checks it against a profile's stored hash.
 * The card gathers digits in m_entry and, shortly after the fourth, closes its layer with them as
 * the result, which resumes the coroutine that opened it. ProfilePinCheck awaits that result,
 * compares the hash and, after a wrong PIN, moves m_acceptFrom forward. The next card turns what
 * is left of that time into a keypad lock, counted down by a one-second timer.
 */
#include "app/widgets/pin_prompt_sheet.h"

#include <algorithm>
#include <any>
#include <array>
#include <memory>
#include <vector>

#include "app/base/localisation.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/palette.h"
#include "engine/focus.h"
#include "engine/material_icon.h"
#include "engine/overlays.h"

namespace valdora::widgets {
namespace {

constexpr int kPinLength = 4;
constexpr unsigned kCloseDelayMs = 150;
const Gdk::RGBA kAmber = palette::amber();

// The four position marks: filled amber for each digit entered, else an empty ring.
class PinMarks : public Gtk::DrawingArea {
public:
    PinMarks() { set_size_request(4 * 28, 20); }
    void setCount(int count) {
        m_count = count;
        queue_draw();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double radius = 7;
        const double step = 28;
        // Centres the row of marks: at the requested width of 112, x0 is (112 - 84) / 2 = 14 and
        // the centres lie at 14, 42, 70 and 98.
        double x0 = (get_allocated_width() - step * (kPinLength - 1)) / 2.0;
        double y = get_allocated_height() / 2.0;
        for (int i = 0; i < kPinLength; ++i) {
            cr->arc(x0 + i * step, y, radius, 0, 2 * G_PI);
            if (i < m_count) {
                cr->set_source_rgb(kAmber.get_red(), kAmber.get_green(), kAmber.get_blue());
                cr->fill();
            } else {
                cr->set_source_rgba(1, 1, 1, 0.5);
                cr->set_line_width(1.5);
                cr->stroke();
            }
        }
        return true;
    }

private:
    int m_count = 0;
};

class PinPromptCard : public Gtk::Box {
public:
    PinPromptCard(const std::string& title, std::chrono::milliseconds wait)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) {
        set_name("pin-prompt");
        buildCard(title);
        if (wait.count() > 0) {
            // Rounds up to whole seconds so the lock never ends early: 1 ms gives 1 s and 1001 ms
            // gives 2 s. buildCard() must have run first, because lockFor() disables the keys it
            // collected.
            lockFor(static_cast<int>((wait.count() + 999) / 1000));
        }
        show_all();
        // show_all() also shows the note, so it is hidden again here when no lock is running.
        m_waitNote.set_visible(m_lockedSeconds > 0);
    }

private:
    void buildCard(const std::string& title) {
        auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        auto* lock = Gtk::manage(new engine::MaterialIcon(icons::kLock, 22));
        lock->setColor(kAmber);
        header->pack_start(*lock, false, false);
        auto* heading = Gtk::manage(new Gtk::Label());
        heading->set_text(title);
        heading->set_xalign(0);
        heading->set_ellipsize(Pango::ELLIPSIZE_END);
        heading->get_style_context()->add_class("valdora-dialog-title");
        header->pack_start(*heading, true, true);
        auto* cancel = Gtk::manage(new Gtk::Button(base::t("cancel")));
        cancel->set_name("pin-cancel");
        cancel->set_relief(Gtk::RELIEF_NONE);
        engine::addFocusStyles(*cancel, engine::FocusRing | engine::FocusText);
        cancel->signal_clicked().connect([this] { engine::dismissOverlay(*this); });
        header->pack_end(*cancel, false, false);
        pack_start(*header, false, false);

        pack_start(m_marks, false, false);
        m_waitNote.set_name("pin-wait");
        pack_start(m_waitNote, false, false);

        auto* keypad = Gtk::manage(new Gtk::Grid());
        keypad->set_row_spacing(8);
        keypad->set_column_spacing(8);
        keypad->set_halign(Gtk::ALIGN_CENTER);
        const char* digits = "123456789";
        for (int i = 0; i < 9; ++i) {
            // Fills the grid row by row: "5" has index 4 and lands in column 1, row 1. The fourth
            // row holds "0" under the "8" and backspace under the "9".
            keypad->attach(*keyBtn(std::string(1, digits[i])), i % 3, i / 3);
        }
        keypad->attach(*keyBtn("0"), 1, 3);
        keypad->attach(*keyBtn(""), 2, 3);
        pack_start(*keypad, false, false);
    }

    // One key: a digit, or the backspace key for an empty label.
    Gtk::Button* keyBtn(const std::string& digit) {
        auto* key = Gtk::manage(new Gtk::Button());
        key->set_size_request(56, 44);
        engine::addFocusStyles(*key, engine::FocusRing | engine::FocusFill | engine::FocusText);
        if (digit.empty()) {
            key->set_name("pin-key-back");
            key->add(*Gtk::manage(new engine::MaterialIcon(icons::kBackspace, 22)));
            key->signal_clicked().connect([this] { removeDigit(); });
        } else {
            key->set_name("pin-key-" + digit);
            key->set_label(digit);
            key->signal_clicked().connect([this, digit] { addDigit(digit[0]); });
        }
        // The grid owns the keys; this list only lets the lock reach them. Cancel is not in it and
        // so stays usable during a wait.
        m_keys.push_back(key);
        return key;
    }

    void addDigit(char digit) {
        // The length test also ignores further digits during the short delay before the card
        // closes.
        if (m_lockedSeconds > 0 || static_cast<int>(m_entry.size()) >= kPinLength) {
            return;
        }
        m_entry.push_back(digit);
        m_marks.setCount(static_cast<int>(m_entry.size()));
        if (static_cast<int>(m_entry.size()) == kPinLength) {
            // The delay leaves time for the fourth mark to be painted. The digits are bound by
            // value, and the slot is dropped if the card is destroyed first, since mem_fun tracks
            // the widget.
            Glib::signal_timeout().connect(
                sigc::bind(sigc::mem_fun(*this, &PinPromptCard::finish), m_entry), kCloseDelayMs);
        }
    }

    void removeDigit() {
        if (m_entry.empty()) {
            return;
        }
        m_entry.pop_back();
        m_marks.setCount(static_cast<int>(m_entry.size()));
    }

    // Hands the PIN to the waiting coroutine as a std::string, the type its any_cast expects.
    // Returning false makes the timer fire once.
    bool finish(std::string pin) {
        engine::closeOverlay(*this, std::move(pin));
        return false;
    }

    void lockFor(int seconds) {
        m_lockedSeconds = seconds;
        for (Gtk::Button* key : m_keys) {
            key->set_sensitive(false);
        }
        showWait();
        Glib::signal_timeout().connect(sigc::mem_fun(*this, &PinPromptCard::tick), 1000);
    }

    void showWait() {
        m_waitNote.set_text(base::t("pin_wrong") + " · " + std::to_string(m_lockedSeconds) + " s");
    }

    // Runs once a second. From 3 it shows 2, then 1, and on the third call unlocks the keypad and
    // ends the timer by returning false.
    bool tick() {
        if (--m_lockedSeconds > 0) {
            showWait();
            return true;
        }
        m_waitNote.hide();
        for (Gtk::Button* key : m_keys) {
            key->set_sensitive(true);
        }
        // Focus goes to "1", the first key built, so a remote control or keyboard can start typing
        // at once.
        m_keys.front()->grab_focus();
        return false;
    }

    std::string m_entry;
    PinMarks m_marks;
    Gtk::Label m_waitNote;
    std::vector<Gtk::Button*> m_keys;
    int m_lockedSeconds = 0;
};

}  // namespace

platform::Task<std::optional<std::string>> _showPinPromptSheet(
    Gtk::Widget& context, const std::string& title, std::chrono::milliseconds waitBeforeInput) {
    auto opened =
        engine::detail::openLayer(context, engine::detail::LayerKind::Dialog,
                                  std::make_unique<PinPromptCard>(title, waitBeforeInput), nullptr);
    std::optional<std::any> result = co_await opened;
    if (result) {
        // The pointer form of any_cast gives null for another type instead of throwing, so an
        // unexpected result counts as no PIN.
        if (auto* pin = std::any_cast<std::string>(&*result); pin && pin->size() == 4) {
            co_return std::move(*pin);
        }
    }
    co_return std::nullopt;
}

platform::Task<bool> ProfilePinCheck::passes(engine::Screen& host, std::string pinHash) {
    if (pinHash.empty()) {
        co_return true;
    }
    // Taken before the wait because the screen may close meanwhile, and this object, which the
    // screen owns, goes with it.
    platform::Lifetime::Watch watch = host.watch();
    // Negative once the wait has passed, or before any wrong try, hence the clamp to zero below.
    // With a 5 s penalty and a new try 2 s later, about 3 s remain.
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
        m_acceptFrom - std::chrono::steady_clock::now());
    auto asked = _showPinPromptSheet(host, base::t("pin_prompt_title"),
                                     std::max(wait, std::chrono::milliseconds{0}));
    std::optional<std::string> entry = co_await asked;
    // The watch is tested first: no member may be touched once the host is gone. A cancelled card
    // is not recorded as a wrong try.
    if (!watch.alive() || !entry || entry->empty()) {
        co_return false;
    }
    if (base::_hashPin(*entry) == pinHash) {
        m_backoff.recordRight();
        co_return true;
    }
    m_acceptFrom = std::chrono::steady_clock::now() + m_backoff.recordWrong();
    engine::showSnackBar(host, base::t("pin_wrong"), engine::SnackColour::Red);
    co_return false;
}

}  // namespace valdora::widgets
