// The player settings screen: hardware acceleration, auto play, the buffer size and the
// decoder, the decoder libmpv reports in use, and the start channel with its removal. Opened
// as a full screen without arguments (the settings hub's tile pushes it).
#pragma once

#include <gtkmm.h>

#include <memory>

#include "app/player/player_settings.h"
#include "engine/navigator.h"
#include "platform/lifetime.h"
#include "platform/notifier.h"
#include "platform/task.h"

namespace valdora::widgets {
class TvBackButton;
}

namespace valdora::player {

class PlayerSettingsScreen : public engine::Screen {
public:
    PlayerSettingsScreen();
    ~PlayerSettingsScreen() override;

    void rebuild() override;

    const PlayerSettingsState& state() const { return m_state; }
    Gtk::Switch& hardwareAccelSwitch() { return m_hardwareSwitch; }
    Gtk::Switch& autoPlaySwitch() { return m_autoPlaySwitch; }
    Gtk::Button& bufferRow() { return m_bufferRow; }
    Gtk::Button& decoderRow() { return m_decoderRow; }
    Gtk::Button& clearStartChannelButton() { return m_clearStartChannel; }
    std::string bufferShown() const { return m_bufferValue.get_text(); }
    std::string decoderShown() const { return m_decoderValue.get_text(); }
    std::string decoderSubtitleShown() const { return m_decoderSubtitle.get_text(); }
    std::string startChannelShown() const { return m_startChannelSubtitle.get_text(); }

    platform::Task<void> _showBufferSizeSheet();
    platform::Task<void> _showDecoderSheet();
    void _clearStartChannel();

private:
    void buildRows();
    void showDecoderSubtitle();

    platform::Lifetime m_lifetime;
    PlayerSettingsState m_state;
    platform::Notifier<std::string>::Connection m_activeHwdec;

    Gtk::Box m_appBar{Gtk::ORIENTATION_HORIZONTAL};
    std::unique_ptr<widgets::TvBackButton> m_back;
    Gtk::Label m_title;
    Gtk::ScrolledWindow m_scroller;
    Gtk::Box m_list{Gtk::ORIENTATION_VERTICAL};

    Gtk::Box m_hardwareRow{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label m_hardwareTitle;
    Gtk::Label m_hardwareSubtitle;
    Gtk::Switch m_hardwareSwitch;
    Gtk::Box m_autoPlayRow{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label m_autoPlayTitle;
    Gtk::Label m_autoPlaySubtitle;
    Gtk::Switch m_autoPlaySwitch;
    Gtk::Button m_bufferRow;
    Gtk::Label m_bufferTitle;
    Gtk::Label m_bufferSubtitle;
    Gtk::Label m_bufferValue;
    Gtk::Button m_decoderRow;
    Gtk::Label m_decoderTitle;
    Gtk::Label m_decoderSubtitle;
    Gtk::Label m_decoderValue;
    Gtk::Box m_startChannelRow{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label m_startChannelTitle;
    Gtk::Label m_startChannelSubtitle;
    Gtk::Button m_clearStartChannel;
};

// Pushes the player settings screen onto the navigator that holds `from`.
void openPlayerSettings(Gtk::Widget& from);

}  // namespace valdora::player
