// The text form of a decoded JSON value, and JSON output that never throws on bad UTF-8.
#pragma once

#include <simdjson.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace valdora::platform::json {

// A string unchanged; an integer in decimal; a number with a fraction in its shortest
// round-trip digits, plain for 1e-6 <= |x| < 1e21 with ".0" added to a whole value, else in
// exponent form ("2.5e-7"); "true"/"false"; "null".
// Arrays and objects give their compact JSON text.
std::string textForm(const nlohmann::json& value);
std::string textForm(const nlohmann::ordered_json& value);

// Same rules for a simdjson on-demand value; nothing when the value cannot be read.
// Consumes the value (an on-demand value can be read once).
std::optional<std::string> textForm(simdjson::ondemand::value value);

// JSON text; invalid UTF-8 in strings becomes U+FFFD instead of throwing.
std::string dumpSafe(const nlohmann::json& value, int indent = -1);
std::string dumpSafe(const nlohmann::ordered_json& value, int indent = -1);

}  // namespace valdora::platform::json
