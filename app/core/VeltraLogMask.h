#pragma once
// Log lines of requests name devices and people: IMEI, serial and employee numbers are masked before a
// URL or a body reaches the log, whatever key or query item carries them (also lists of them), and the
// device identifier ("unionId") with them. Passwords and passphrases (any key naming one) are hidden
// whole.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

class VeltraLogMask {
public:
    VeltraLogMask() = delete;

    // Keys and query items whose values are masked ("imei", "sn", "serialNo", "employeeNo", ...,
    // "wifiPassword"; compared without regard to case).
    static bool isSensitiveKey(std::string_view key);
    // The first three and the last two characters with "****" between; "****" for five or fewer.
    static std::string maskValue(std::string_view value);
    // The URL with the values of sensitive query items masked.
    static std::string maskUrl(std::string_view url);
    // A device-identity URL ("mireldaVeltra://serial:<serial>imei:<IMEI>") with the text after each
    // of "serial:" and "imei:" masked, up to the next of them or the end.
    static std::string maskIdentityUrl(std::string_view url);
    // The URL (or URL tail) with only the values of sensitive query items masked.
    static std::string maskQueryItemsOf(std::string_view url);
    // A copy of the value with every sensitive key's value masked, at any depth.
    static nlohmann::json maskJson(const nlohmann::json& value);

    // A body for the log: JSON text masked and compact; any other text as it is.
    static std::string maskBody(std::string_view text);
    // Outside text as a log line may carry it: masked as above, control characters escaped and cut
    // after a few kB (host::escapeForLog). Texts far above that are not parsed, only cut.
    static std::string forLog(std::string_view text);
    static std::string forLogValue(const nlohmann::json& value);
    // A reply for the log as forLog gives it, with the texts of the named members of the object at
    // objectPath (member names joined by "."; empty: the reply itself) masked too: values that are sensitive only where they
    // stand, such as the operator authorisation code ({"token", "data"}: together they let anyone
    // authorise a phone) or the number a coverage reply was asked for.
    static std::string forLogWithMembersMasked(const nlohmann::json& reply, std::string_view raw,
                                               std::string_view objectPath,
                                               std::initializer_list<std::string_view> members);
    // The operator authorisation code's two texts at codePath.
    static std::string forLogWithAuthorizationCode(const nlohmann::json& reply, std::string_view raw,
                                                   std::string_view codePath)
    {
        return forLogWithMembersMasked(reply, raw, codePath, {"token", "data"});
    }
    // The same for JSON text that was dumped compact (by nlohmann::json::dump with its defaults or
    // error_handler_t::replace), without parsing it when no key in it can be sensitive.
    static std::string forLogDumped(std::string_view text);
    // Whether some key of the text could be sensitive or secret: false only when none of their names
    // occurs anywhere in it, in any case.
    static bool mayHoldSensitiveKey(std::string_view text);
    static constexpr std::size_t kParseLimit = 256 * 1024;
};
