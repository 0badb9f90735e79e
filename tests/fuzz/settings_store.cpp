// The encrypted settings store's entry as it may be found on disk (damaged, foreign, or written by
// another version): decrypted with the store's key, parsed, and read the way the settings readers
// read it. The first byte chooses whether the rest is taken as the stored cipher bytes, or as the
// plain text of a store (encrypted first, so that the parse and the readers see every kind of text).
#include "app/core/AESCategories.h"
#include "host/crypto/Bytes.h"
#include "host/foundation/Value.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::string_view kKeyText = "qtnv7";

void readLikeTheStore(const host::crypto::Bytes& cipher)
{
    auto plain = aes256DecryptData(cipher, kKeyText);
    if (!plain)
        return;
    auto dictionary = nlohmann::json::parse(plain->begin(), plain->end(), nullptr, false);
    if (!dictionary.is_object())
        return;
    for (const char* key : {"IMEI", "product_id", "ZQ_AppId", "ZQ_Loacl_Server_Index", "ZQ_OSS_Auth_Data", "WIFI"}) {
        const auto* value = host::value::find(dictionary, key);
        if (!value)
            continue;
        (void)host::value::int32Of(*value);
        (void)host::value::boolOf(*value);
        (void)host::value::stringOf(*value);
        (void)host::value::arrayOf(*value);
        (void)host::value::dictOf(*value);
    }
    // A store read is written back on the next write: the text must survive the round.
    auto text = dictionary.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
    auto again = aes256EncryptData(host::crypto::asBytes(text), kKeyText);
    if (!again || aes256DecryptData(*again, kKeyText) != std::optional<host::crypto::Bytes>(host::crypto::bytesOf(text)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    host::crypto::Bytes rest(data + 1, data + size);
    if (data[0] & 1) {
        auto cipher = aes256EncryptData(rest, kKeyText);
        if (!cipher)
            std::abort();
        readLikeTheStore(*cipher);
    } else {
        readLikeTheStore(rest);
    }
    return 0;
}
