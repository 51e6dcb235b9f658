// Pieces of the dashboard's views: its colours and icons, the loading view's progress ring, the
// home view's big tiles and the Downloads button of its app bar.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>
#include <string_view>

#include "app/catalogue/channel_record.h"
#include "app/home/ui/dashboard_screen.h"
#include "app/media/download_records.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/palette.h"
#include "app/widgets/tv_app_bar_icon_button.h"
#include "engine/material_icon.h"
#include "platform/notifier.h"

namespace valdora::home {

inline constexpr int kAppBarIconSize = 28;

inline constexpr const char* kBlueAccent = "#448AFF";
inline constexpr const char* kPinkAccent = "#FF4081";
inline constexpr const char* kOrangeAccent = "#FFAB40";
inline constexpr const char* kGreen = "#4CAF50";
inline constexpr const char* kAmber = widgets::palette::kAmberHex;
inline constexpr const char* kErrorRed = "#F44336";
inline constexpr const char* kLightGrey = "#B0BEC5";

Gdk::RGBA rgba(const char* spec);
// A label with the theme class of its look, if any.
Gtk::Label* label(const std::string& text, const char* cssClass = nullptr);
// The application logo, named for the tests.
Gtk::Widget* logo(int size);
Gtk::Widget* iconIn(const engine::MaterialGlyph& glyph, int size, const char* colour);
// A button of the error view: an icon in colour and a label in the theme class of the same
// colour, with a focus ring.
Gtk::Button* iconButton(const engine::MaterialGlyph& glyph, const std::string& text,
                        const char* colour, const char* textClass, const char* name);

int countOfType(const catalogue::Catalogue& channels, std::string_view type);
// The colour of a recently watched entry's type.
const char* typeColour(std::string_view type);

// The determinate ring of the loading view.
class ProgressRing : public Gtk::DrawingArea {
public:
    ProgressRing();
    void setValue(double value);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    double m_value = 0;
};

// A large home tile: icon badge, title, subtitle and the count pill, amber while focused. Its
// colour comes from the theme class lookClass.
class BigTile : public Gtk::Button {
public:
    BigTile(std::string title, std::string subtitle, int count, engine::MaterialGlyph icon,
            const char* lookClass, std::function<void()> onTap, BigTileSize size);

    void resize(BigTileSize size) { set_size_request(size.width, size.height); }
    bool focused() const { return m_focused; }
    const Gtk::Label& pill() const { return m_pill; }
    const Gtk::Label& title() const { return m_title; }

protected:
    void on_clicked() override;
    bool on_focus_in_event(GdkEventFocus* event) override;
    bool on_focus_out_event(GdkEventFocus* event) override;

private:
    std::function<void()> m_onTap;
    bool m_focused = false;
    Gtk::Box m_column;
    Gtk::Label m_title;
    Gtk::Label m_subtitle;
    Gtk::Label m_pill;
};

// The amber dot of the Downloads button.
class ActivityDot : public Gtk::DrawingArea {
public:
    ActivityDot();

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

// The Downloads button: while any transfer runs, the dot sits over its top-right corner. It
// follows the running transfers for as long as it exists, also beneath other screens.
class DownloadsAppBarButton : public Gtk::Overlay {
public:
    explicit DownloadsAppBarButton(std::function<void()> onPressed);

private:
    void follow(const media::ActiveDownloadList& list) { m_dot.set_visible(!list->empty()); }

    widgets::TvAppBarIconButton m_button;
    ActivityDot m_dot;
    platform::Notifier<media::ActiveDownloadList>::Connection m_listening;
};

}  // namespace valdora::home
