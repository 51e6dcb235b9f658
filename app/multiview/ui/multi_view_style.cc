#include "app/multiview/ui/multi_view_style.h"

namespace valdora::multiview {

namespace {

Glib::RefPtr<Gtk::CssProvider> style() {
    static Glib::RefPtr<Gtk::CssProvider> provider = [] {
        auto css = Gtk::CssProvider::create();
        css->load_from_data(
            ".mv-page { background-color: #0F172A; }"
            ".mv-tile { background-color: #111827; }"
            ".mv-video { background-color: #000000; }"
            ".mv-top { background-image: linear-gradient(to bottom, rgba(0,0,0,0.75),"
            " rgba(0,0,0,0)); padding: 8px 10px 14px 10px; }"
            ".mv-bottom { background-image: linear-gradient(to top, rgba(0,0,0,0.8),"
            " rgba(0,0,0,0)); padding: 14px 10px 8px 10px; }"
            ".mv-name { color: #FFFFFF; font-size: 13px; font-weight: 600; }"
            ".mv-time { color: #FFFFFF; font-size: 11px; }"
            ".mv-wait { background-color: rgba(0,0,0,0.7); border-radius: 10px; padding: 10px 14px; }"
            ".mv-wait-text { color: #FFFFFF; font-size: 12px; }"
            ".mv-spinner { color: #FFC107; }"
            ".mv-error-text { color: #FFFFFF; font-size: 13px; }"
            ".mv-add { color: #FFC107; font-weight: bold; border-radius: 8px; }"
            ".mv-add:focus { background-color: #FFC107; color: #000000; }"
            ".mv-speaker { padding: 4px; min-width: 0; min-height: 0; border-radius: 9999px;"
            " border: none; background-image: none; background-color: transparent; }"
            ".mv-speaker:focus { box-shadow: inset 0 0 0 2px #FFC107; }"
            ".mv-strip { min-height: 8px; }"
            ".mv-scale trough { min-height: 4px; background-color: rgba(255,255,255,0.3); }"
            ".mv-scale highlight { background-color: #FFC107; }"
            ".mv-scale slider { min-width: 12px; min-height: 12px; background-color: #FFC107;"
            " border: none; }"
            ".mv-title { color: #FFFFFF; font-size: 18px; font-weight: bold; }"
            ".mv-label { color: #CBD5E1; font-size: 13px; }"
            ".mv-chip { color: #FFFFFF; background-image: none; background-color: #1E293B;"
            " border: 1px solid rgba(255,255,255,0.2); border-radius: 16px; padding: 4px 14px;"
            " min-height: 0; }"
            ".mv-chip:focus { box-shadow: inset 0 0 0 2px #FFC107; }"
            ".mv-chip-selected { background-color: #FFC107; color: #0F172A; font-weight: bold;"
            " border-color: #FFC107; }"
            ".mv-barrier { background-color: rgba(0,0,0,0.54); }"
            ".mv-panel { background-color: #111827; box-shadow: -6px 0 24px rgba(0,0,0,0.6); }"
            ".mv-panel-title { color: #FFC107; font-size: 16px; font-weight: bold; }"
            ".mv-search { background-color: #1E293B; border-radius: 10px; padding: 0 8px; }"
            ".mv-search entry { background-image: none; background-color: transparent;"
            " color: #FFFFFF; border: none; box-shadow: none; }"
            ".mv-tab { color: #CBD5E1; background-image: none; background-color: transparent;"
            " border: none; border-bottom: 2px solid transparent; border-radius: 0;"
            " padding: 6px 12px; }"
            ".mv-tab:focus { color: #FFFFFF; box-shadow: inset 0 0 0 2px #FFC107; }"
            ".mv-tab-selected { color: #FFC107; border-bottom-color: #FFC107; font-weight: bold; }"
            ".mv-empty { color: #94A3B8; font-size: 14px; }");
        return css;
    }();
    return provider;
}

}  // namespace

void setLabelText(Gtk::Label& label, const std::string& text) {
    if (label.get_text() != text) {
        label.set_text(text);
    }
}

void addMultiViewStyle(Gtk::Widget& widget, const char* cssClass) {
    auto context = widget.get_style_context();
    context->add_provider(style(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    context->add_class(cssClass);
}

}  // namespace valdora::multiview
