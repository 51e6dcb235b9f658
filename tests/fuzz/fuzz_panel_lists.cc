// Fuzz target: the panel's answers: a category list, a stream list of each kind, and the
// account answer's "user_info" members read the way the loaders read them.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "app/home/panel_lists.h"
#include "platform/json_text.h"

using namespace valdora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const core::XtreamCredentials creds{"http://panel.example:8080", "user", "pass"};
    home::CategoryDecode categories = home::decodeCategories(text);
    for (home::ListKind kind :
         {home::ListKind::Live, home::ListKind::Movie, home::ListKind::Series}) {
        (void)home::decodeStreamList(kind, text, creds, categories.map);
    }
    nlohmann::json body = platform::json::parseOrDiscard(text);
    if (body.is_object()) {
        auto info = body.find("user_info");
        if (info != body.end() && info->is_object()) {
            for (const auto& member : info->items()) {
                (void)platform::json::textForm(member.value());
            }
        }
    }
    return 0;
}
