// The text form of a simdjson on-demand value. Apart from json_text.h so that only the bulk
// decoders pay for the simdjson header.
#pragma once

#include <simdjson.h>

#include <optional>
#include <string>

namespace valdora::platform::json {

// The rules of textForm(const nlohmann::json&) for an on-demand value; nothing when the value
// cannot be read. Consumes the value (an on-demand value can be read once).
std::optional<std::string> textForm(simdjson::ondemand::value value);

}  // namespace valdora::platform::json
