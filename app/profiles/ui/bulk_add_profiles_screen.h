// Bulk adding: one account per line typed or pasted, a live preview of what will be added, and
// one save of all new profiles. Its route completes with true after a save.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "app/core/bulk_profile_parser.h"
#include "engine/navigator.h"
#include "platform/task.h"

namespace valdora::profiles {

class BulkAddProfilesScreen : public engine::Screen {
public:
    // The plain addresses and the names of the stored profiles.
    BulkAddProfilesScreen(std::set<std::string> existingUrls, std::set<std::string> existingNames);
    ~BulkAddProfilesScreen() override;

    void rebuild() override;

    const core::BulkParseResult& result() const;
    bool saving() const;
    // The editor's text is replaced by `text` (as typing would) and parsed.
    void setText(const std::string& text);
    // The clipboard's text joined to the editor's.
    platform::Task<void> _paste();
    platform::Task<void> _save();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace valdora::profiles
