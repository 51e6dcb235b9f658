/*
 * Shows one channel's programmes as a fixed list, built once in the constructor for the moment
 * `now`. The public data path runs from the guide service through the delegating constructor to
 * the one that lays out the page, where each programme is classified as past, current or otherwise
 * and turned into a row. The same `now` serves the query, the classification and the progress bar,
 * so they agree with each other. No timer or listener here moves the marks on as time passes.
 */
#include "app/library/ui/epg_guide_screen.h"

#include <vector>

#include "app/base/localisation.h"
#include "app/library/guide_settings.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/page_bar.h"
#include "engine/net_image.h"

namespace valdora::library {

namespace {

using base::t;

// The logo (48 x 32, scaled to fit) and the channel name in amber.
Gtk::Box* guideTitle(const std::string& name, const std::string& logo) {
    auto* title = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    // Without a logo address no image is made, so the name starts at the left edge with no gap.
    if (!logo.empty()) {
        auto* image = Gtk::manage(new engine::NetImage(48, 32, engine::ImageFit::Contain));
        image->set_name("epg-guide-logo");
        image->setCornerRadius(4);
        image->setPlaceholderGlyph(widgets::icons::kTv, 22, Gdk::RGBA("#94A3B8"));
        image->setUrl(logo, "Mozilla/5.0");
        image->set_valign(Gtk::ALIGN_CENTER);
        title->pack_start(*image, false, false);
    }
    auto* label = Gtk::manage(new Gtk::Label(name));
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_xalign(0);
    label->get_style_context()->add_class("valdora-guide-channel");
    title->pack_start(*label, true, true);
    return title;
}

Gtk::Widget* programmeRow(const guide::EpgProgram& program, ProgramTime when,
                          guide::TimePoint now) {
    const bool current = when == ProgramTime::Current;
    const bool past = when == ProgramTime::Past;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 14));
    row->get_style_context()->add_class("valdora-guide-row");
    // A programme that is neither current nor past gets no extra class and keeps the plain row
    // style.
    if (current || past) {
        row->get_style_context()->add_class(current ? "valdora-guide-current"
                                                    : "valdora-guide-past");
    }
    auto* time = Gtk::manage(new Gtk::Label(startTimeText(program)));
    time->set_valign(Gtk::ALIGN_START);
    time->get_style_context()->add_class("valdora-guide-time");
    row->pack_start(*time, false, false);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    auto* title = Gtk::manage(new Gtk::Label(program.title));
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->get_style_context()->add_class("valdora-guide-title");
    texts->pack_start(*title, false, false);
    // The current programme shows its progress in place of the description, even when it has one.
    // Other rows show a description cut to one line, or just the title when it is empty.
    if (current) {
        auto* bar = Gtk::manage(new Gtk::ProgressBar());
        bar->set_fraction(program.progress(now));
        bar->get_style_context()->add_class("valdora-guide-progress");
        texts->pack_start(*bar, false, false);
    } else if (!program.desc.empty()) {
        auto* desc = Gtk::manage(new Gtk::Label(program.desc));
        desc->set_xalign(0);
        desc->set_ellipsize(Pango::ELLIPSIZE_END);
        desc->set_single_line_mode(true);
        desc->get_style_context()->add_class("valdora-page-note");
        texts->pack_start(*desc, false, false);
    }
    row->pack_start(*texts, true, true);
    if (current) {
        auto* badge = Gtk::manage(new Gtk::Label(t("now_on")));
        badge->set_name("epg-now-badge");
        badge->set_valign(Gtk::ALIGN_CENTER);
        badge->get_style_context()->add_class("valdora-guide-now");
        row->pack_end(*badge, false, false);
    }
    return row;
}

}  // namespace

// Fetches today's programmes and hands them to the other constructor; the service is used only
// during this call and not kept. An empty `tvgId` skips the query and gives an empty list, which
// leads to the "no data" page.
EpgGuideScreen::EpgGuideScreen(std::string tvgId, std::string name, std::string logo,
                               const guide::EpgService& service, guide::TimePoint now)
    : EpgGuideScreen(
          name, logo,
          tvgId.empty() ? std::vector<guide::EpgProgram>{} : service.getTodayPrograms(tvgId, now),
          now) {}

EpgGuideScreen::EpgGuideScreen(const std::string& name, const std::string& logo,
                               const std::vector<guide::EpgProgram>& programs,
                               guide::TimePoint now) {
    set_name("epg-guide-screen");
    pack_start(*widgets::pageBar(*guideTitle(name, logo)), false, false);
    // With no programmes the page is just the bar and a message. This path returns before
    // m_rowCount is set, and needs its own show_all() because the one at the end is not reached.
    if (programs.empty()) {
        auto* none = Gtk::manage(new Gtk::Label(t("no_epg_data")));
        none->set_name("epg-guide-empty");
        none->get_style_context()->add_class("valdora-page-empty");
        pack_start(*none, true, true);
        show_all();
        return;
    }
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    column->set_margin_start(20);
    column->set_margin_end(20);
    column->set_margin_bottom(20);
    auto* heading = Gtk::manage(new Gtk::Label(t("today_schedule")));
    heading->set_xalign(0);
    heading->get_style_context()->add_class("valdora-guide-heading");
    column->pack_start(*heading, false, false);
    // Rows follow the order of `programs`; nothing is sorted here, so the caller has to supply
    // them in the order to be shown.
    for (const guide::EpgProgram& program : programs) {
        column->pack_start(*programmeRow(program, classifyProgram(program, now), now), false,
                           false);
    }
    m_rowCount = programs.size();
    scroller->add(*column);
    pack_start(*scroller, true, true);
    show_all();
}

}  // namespace valdora::library
