// One channel's programme guide for today, marked against the time the page was built.
#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

#include "app/guide/epg_service.h"
#include "engine/navigator.h"
#include "platform/clock.h"

namespace valdora::library {

class EpgGuideScreen : public engine::Screen {
public:
    EpgGuideScreen(std::string tvgId, std::string name, std::string logo,
                   const guide::EpgService& service = guide::EpgService::instance(),
                   guide::TimePoint now = platform::wallNow());
    // The page for programmes already looked up, marked against `now`.
    EpgGuideScreen(const std::string& name, const std::string& logo,
                   const std::vector<guide::EpgProgram>& today, guide::TimePoint now);

    // How many programme rows it shows.
    std::size_t rowCount() const { return m_rowCount; }

private:
    std::size_t m_rowCount = 0;
};

}  // namespace valdora::library
