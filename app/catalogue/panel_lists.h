// Readers of the panel's list answers: the category lists and the stream lists, decoded straight
// into records.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "app/catalogue/panel_account.h"

namespace valdora::catalogue {

// Category id -> category name.
using CategoryMap = std::map<std::string, std::string>;

enum class ListKind { Live, Movie, Series };

struct ListDecode {
    std::vector<ChannelRecord> records;  // the items read before any failure
    std::string error;                   // empty on success
};

struct CategoryDecode {
    CategoryMap map;    // empty when the list is damaged
    std::string error;  // empty on success
};

// Runs on a worker; takes and returns plain values. `text` is the answer as UTF-8.
[[nodiscard]] ListDecode decodeStreamList(ListKind kind, const std::string& text,
                                          const catalogue::XtreamCredentials& creds,
                                          const CategoryMap& categories);

// Runs on a worker; takes and returns plain values. `text` is the answer as UTF-8.
[[nodiscard]] CategoryDecode decodeCategories(const std::string& text);

}  // namespace valdora::catalogue
