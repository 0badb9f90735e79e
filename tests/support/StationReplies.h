#pragma once
// What a station would receive from the phone: every "Res_PC_For_Operation" the application posts, as
// its text, its parsed payload (discarded JSON when the text is not JSON) and its header bytes, in order.
// Collects from its construction to its end.
#include "app/core/StationNotifications.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Value.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct StationReplies {
    struct Reply {
        nlohmann::json payload;
        std::vector<std::uint8_t> header;
        std::string text;
    };
    std::vector<Reply> replies;
    host::ObserverToken token = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kResPCForOperationNotification), [this](const host::Notification& n) {
            Reply reply;
            reply.text = host::value::stringOf(n.userInfo, kReplyPayloadKey).value_or("");
            reply.payload = nlohmann::json::parse(reply.text, nullptr, false);
            if (const auto* h = host::value::find(n.userInfo, kReplyHeaderDataKey); h && h->is_binary())
                reply.header.assign(h->get_binary().begin(), h->get_binary().end());
            replies.push_back(std::move(reply));
        });
};

} // namespace testsupport
