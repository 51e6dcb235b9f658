// The welcome page of a first run and the profile editor: the M3U and Xtream forms, saving a
// new profile (with the personalisation sheet) or an edited one, picking a playlist file,
// playing one stream without saving and restoring settings from a backup file.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/navigator.h"
#include "platform/task.h"

namespace valdora::profiles {

class WelcomeScreen : public engine::Screen {
public:
    // With `editUrl` (the plain address of a stored profile) the page edits that profile.
    explicit WelcomeScreen(std::optional<std::string> editUrl = std::nullopt);
    ~WelcomeScreen() override;

    void rebuild() override;
    // While editing, back (the arrow or Escape) replaces the page with the profile manager;
    // otherwise it leaves the page when it lies on top of another route.
    engine::BackAnswer onBack() override;

    const std::optional<std::string>& editUrl() const;
    bool isXtream() const;

    // The save button: checks the form, stores the profile and opens its dashboard.
    platform::Task<void> save();
    // The playlist file at `path` as chosen in the file dialog: checked, then put into the M3U
    // link field as its file:// address.
    platform::Task<void> usePlaylistFile(std::string path);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace valdora::profiles
