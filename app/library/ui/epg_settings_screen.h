// The guide settings page: the user's own guide address, saved and loaded at once, reloaded on
// demand, and a status card that follows the guide service.
#pragma once

#include <gtkmm.h>

#include <string>

#include "app/guide/epg_service.h"
#include "app/widgets/icon_glyphs.h"
#include "engine/material_icon.h"
#include "engine/navigator.h"
#include "platform/notifier.h"
#include "platform/task.h"

namespace valdora::library {

class EpgSettingsScreen : public engine::Screen {
public:
    explicit EpgSettingsScreen(guide::EpgService& service = guide::EpgService::instance());
    ~EpgSettingsScreen() override;

    void rebuild() override;

    Gtk::Entry& field() { return m_field; }
    const std::string& statusText() const { return m_statusText; }
    // The card's text as shown.
    std::string cardText() const { return m_cardText.get_text(); }

    platform::Task<void> _save();
    platform::Task<void> _reload();

private:
    void build();
    void showCard();
    platform::Task<void> finish(platform::Task<std::optional<std::string>> load);

    guide::EpgService& m_service;
    std::string m_statusText;
    Gtk::Label m_title;
    Gtk::Box m_card{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Spinner m_spinner;
    engine::MaterialIcon m_mark{widgets::icons::kInfo, 22};
    Gtk::Label m_cardText;
    Gtk::Label m_label;
    Gtk::Entry m_field;
    Gtk::Label m_note;
    Gtk::Button m_saveButton;
    Gtk::Button m_reloadButton;
    platform::Notifier<bool>::Connection m_loadedListener;
    platform::Notifier<bool>::Connection m_loadingListener;
    platform::Notifier<std::string>::Connection m_errorListener;
};

}  // namespace valdora::library
