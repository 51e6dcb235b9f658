// The requests of a catalogue load from an Xtream-codes panel: the account check, the category
// lists and the stream lists, one client per load. Main loop only; the answers are decoded on a
// worker.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "app/catalogue/panel_account.h"
#include "app/catalogue/panel_lists.h"
#include "platform/http_client.h"
#include "platform/task.h"

namespace valdora::catalogue {

// Whole-response waits of the panel's requests.
struct PanelWaits {
    // The account check and each category list.
    std::chrono::milliseconds shortAnswer{15'000};
    // Each stream list.
    std::chrono::milliseconds list{60'000};
};

struct PanelAccount {
    // False when the panel refused the credentials (already logged).
    bool accepted = false;
    // The account's "status", lower-cased; empty when the panel names none.
    std::string status;
};

class PanelClient {
public:
    // Every request carries `cancel`, so that an abandoned load ends its transfer.
    PanelClient(catalogue::XtreamCredentials creds, PanelWaits waits,
                std::shared_ptr<platform::HttpCancel> cancel);

    // Checks the account and, when it is accepted, stores its four "xtream_*" figures. Throws
    // platform::HttpError when the panel cannot be asked or its answer is no JSON object.
    [[nodiscard]] platform::Task<PanelAccount> checkAccount() const;

    // The category list of one kind; never fails (an empty map instead, a failure logged).
    [[nodiscard]] platform::Task<CategoryMap> fetchCategories(ListKind kind) const;

    // The records of one stream list; never fails (the items read before a failure, logged).
    [[nodiscard]] platform::Task<std::vector<ChannelRecord>> fetchStreams(
        ListKind kind, CategoryMap categories) const;

    // The panel's programme guide address.
    [[nodiscard]] std::string guideUrl() const;

private:
    [[nodiscard]] platform::HttpRequest request(std::string url,
                                                std::chrono::milliseconds wait) const;

    catalogue::XtreamCredentials m_creds;
    PanelWaits m_waits;
    std::shared_ptr<platform::HttpCancel> m_cancel;
};

}  // namespace valdora::catalogue
