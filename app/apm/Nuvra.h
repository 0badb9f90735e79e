#pragma once
// The request fingerprint ("nuvra" header): a 3DES-encrypted description of the request (device,
// user agent, time, path) with a SHA-256 check value, scrambled together with the 32-character random
// token whose first 24 characters are the key. Everything needed to read it back travels in it:
//     scrambled text "$" "32" "$" the 16 hex digits of the token pieces' order "$" inner length
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Nuvra {
public:
    static constexpr std::string_view kSdkVersion = "1.7.1i";
    static constexpr std::string_view kDeviceType = "iOS";
    static constexpr std::size_t kTokenLength = 32;

    // {"nuvra": value}; {"nuvra": ""} for a URL text that cannot be parsed.
    static nlohmann::json getNewNuvraStringWithuserAgent(std::string_view userAgent, std::string_view urlString);
    // The cipher, "|" and the check; nothing for an absent or empty token.
    static std::optional<std::string> nuvraString(std::string_view token, std::string_view userAgent,
                                                  std::string_view urlPath);
    // The single-step form (key brought to 24 characters); nothing for an empty key.
    static std::optional<nlohmann::json> nuvra(std::string_view key, std::string_view userAgent);

    static std::string getRandomTokenStr();
    static std::vector<std::string> splitStringToArray(std::string_view text, std::size_t length);
    // The numbers 0 to 15 in an order drawn with the cryptographic generator.
    static std::vector<int> getRandomArrayIndex();
    static std::string getHexIndexStringFromArray(const std::vector<int>& numbers);
    // The vendor-scoped identifier, "(null)" when the device has none.
    static std::string getUUID();

    // The path of a URL text as the fingerprint takes it (a bare path gets "http://" first, then the
    // percent escapes are decoded); nothing when the text is not a URL.
    static std::optional<std::string> urlPath(std::string_view urlString);
    // Pads with "0" to a length that is a multiple of 3.
    static std::string padToMultipleOfThree(std::string text);
};
