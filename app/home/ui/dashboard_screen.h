// The home dashboard: the screen of one profile. While the catalogue loads it shows the loading
// view, after a failed load the error view, and after a successful load the home view with the
// Live, Movies and Series tiles and the recently watched row.
#pragma once

#include <memory>
#include <string>

#include "engine/navigator.h"

namespace valdora::home {

class DashboardScreenState;

// Tile size for the space the tile area offers (infinity when unbounded): height clamped to
// 0..210, width a third of what the paddings and gaps leave, clamped to 110..220; both rounded.
struct BigTileSize {
    int width = 220;
    int height = 210;
    bool operator==(const BigTileSize&) const = default;
};
[[nodiscard]] BigTileSize bigTileSize(double availableWidth, double availableHeight);

// A tile title: the language-independent Unicode upper case (Turkish "Canlı" gives "CANLI").
[[nodiscard]] std::string tileTitle(const std::string& label);

class DashboardScreen : public engine::Screen {
public:
    enum class Shown { Loading, Error, Home };

    // `url` is the plain profile address; `showImportSuccess` is true only right after settings
    // were restored from a backup (the loading view then shows the import note).
    explicit DashboardScreen(std::string url, bool showImportSuccess = false);
    ~DashboardScreen() override;

    const std::string& url() const;
    bool showImportSuccess() const;
    Shown shown() const;
    const DashboardScreenState& state() const;

    void rebuild() override;
    // The home view asks whether to leave the application; the other views let back through.
    engine::BackAnswer onBack() override;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace valdora::home
