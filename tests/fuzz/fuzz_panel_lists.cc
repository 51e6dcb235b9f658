// Fuzz target: the panel's answers: a category list, a stream list of each kind, and the
// account answer's "user_info" members read the way the loaders read them.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "app/catalogue/panel_lists.h"
#include "platform/json_text.h"

using namespace valdora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const catalogue::XtreamCredentials creds{"http://panel.example:8080", "user", "pass"};
    catalogue::CategoryDecode categories = catalogue::decodeCategories(text);
    for (catalogue::ListKind kind :
         {catalogue::ListKind::Live, catalogue::ListKind::Movie, catalogue::ListKind::Series}) {
        (void)catalogue::decodeStreamList(kind, text, creds, categories.map);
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
