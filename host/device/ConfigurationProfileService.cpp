#include "host/device/ConfigurationProfileService.h"

#include "host/crypto/Pkcs7.h"
#include "host/foundation/Bundle.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <charconv>

namespace host::device {

namespace {

struct LoopbackAddress {
    std::string host;
    int port = 80;
    std::string path;
};

// "http://127.0.0.1:<port>/<path>" or "http://localhost:<port>/<path>"; nothing for anything else.
std::optional<LoopbackAddress> loopback(std::string_view url)
{
    constexpr std::string_view scheme = "http://";
    if (!url.starts_with(scheme))
        return std::nullopt;
    url.remove_prefix(scheme.size());
    const auto slash = url.find('/');
    std::string_view authority = url.substr(0, slash);
    LoopbackAddress out;
    out.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    // rfind takes the last colon, so "localhost:8080" gives host "localhost" and port 8080;
    // without a colon the port stays 80.
    const auto colon = authority.rfind(':');
    std::string_view host = authority.substr(0, colon);
    if (colon != std::string_view::npos) {
        std::string_view digits = authority.substr(colon + 1);
        int port = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // The whole text after the colon must be a number from 1 to 65535; "0", "" or "80x" are
        // refused.
        if (ec != std::errc() || end != digits.data() + digits.size() || port <= 0 || port > 65535)
            return std::nullopt;
        out.port = port;
    }
    if (host != "127.0.0.1" && host != "localhost")
        return std::nullopt;
    // Both accepted names are reached as 127.0.0.1.
    out.host = "127.0.0.1";
    return out;
}

} // namespace

bool ConfigurationProfileService::isProfileAddress(std::string_view url)
{
    auto address = loopback(url);
    if (!address)
        return false;
    std::string_view path = address->path;
    // Query and fragment are cut before the suffix test, so "/p.mobileconfig?v=1" counts as a
    // profile.
    path = path.substr(0, path.find_first_of("?#"));
    return path.ends_with(".mobileconfig");
}

std::string ConfigurationProfileService::spacedImei(std::string_view imei)
{
    if (imei.size() != 15)
        return std::string(imei);
    // A 15-digit IMEI is grouped 2-6-6-1, "351234567890123" becoming "35 123456 789012 3"; any
    // other length comes back unchanged.
    return std::string(imei.substr(0, 2)) + " " + std::string(imei.substr(2, 6)) + " " + std::string(imei.substr(8, 6)) +
           " " + std::string(imei.substr(14));
}

std::string ConfigurationProfileService::attributesPlist(const std::vector<std::string>& asked,
                                                         const ProfileServiceIdentity& identity)
{
    nlohmann::json answer = nlohmann::json::object();
    // Only attributes both asked for and held by the identity are answered; unknown names and
    // missing values are skipped, and PRODUCT is always added.
    for (const auto& attribute : asked) {
        if (attribute == "UDID" && identity.udid)
            answer["UDID"] = *identity.udid;
        else if (attribute == "IMEI" && identity.imei)
            answer["IMEI"] = spacedImei(*identity.imei);
        else if (attribute == "SERIAL" && identity.serial)
            answer["SERIAL"] = *identity.serial;
    }
    answer["PRODUCT"] = "iPhone";
    return Bundle::toXmlPlist(answer);
}

ErrorOr<std::string> ConfigurationProfileService::exchange(std::string_view profileUrl,
                                                            const ProfileServiceIdentity& identity)
{
    auto source = loopback(profileUrl);
    if (!source)
        return Error{-1, "the profile is not on this phone"};
    httplib::Client fetch(source->host, source->port);
    fetch.set_connection_timeout(5);
    fetch.set_read_timeout(10);
    auto got = fetch.Get(source->path);
    if (!got || got->status != 200)
        return Error{-1, "the profile could not be fetched"};
    auto profile = Bundle::parsePlist(got->body);
    // A missing PayloadType reads as empty and so fails the check.
    if (!profile || !profile->is_object() || profile->value("PayloadType", "") != "Profile Service")
        return Error{-1, "not a profile-service profile"};
    const auto content = profile->value("PayloadContent", nlohmann::json::object());
    if (!content.is_object() || !content.contains("URL") || !content["URL"].is_string())
        return Error{-1, "the profile names no answer address"};
    auto target = loopback(content["URL"].get<std::string>());
    if (!target)
        return Error{-1, "the answer address is not on this phone"};
    std::vector<std::string> asked;
    // A missing or non-array DeviceAttributes, and non-string items, just leave fewer attributes
    // to answer.
    if (auto it = content.find("DeviceAttributes"); it != content.end() && it->is_array())
        for (const auto& item : *it)
            if (item.is_string())
                asked.push_back(item.get<std::string>());

    auto signedAnswer = crypto::signPkcs7(attributesPlist(asked, identity));
    if (!signedAnswer)
        return signedAnswer.error();
    httplib::Client post(target->host, target->port);
    post.set_connection_timeout(5);
    post.set_read_timeout(10);
    // Redirects are not followed, so the 301 itself reaches the check below and its Location can
    // be returned.
    post.set_follow_location(false);
    auto answered = post.Post(target->path, reinterpret_cast<const char*>(signedAnswer->data()), signedAnswer->size(),
                              "application/pkcs7-signature");
    if (!answered)
        return Error{-1, "the answer could not be posted"};
    // Any other reply is an error whose code is the HTTP status.
    if (answered->status != 301 || !answered->has_header("Location"))
        return Error{answered->status, "the answer was not redirected"};
    return answered->get_header_value("Location");
}

} // namespace host::device
