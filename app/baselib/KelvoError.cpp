/*
 * Builds base-library errors that mirror their message and data into the platform's
 * user-information keys, and reads both back from any error, preferring the typed fields.
 */
#include "app/baselib/KelvoError.h"

#include "host/foundation/Value.h"

KelvoError::KelvoError(std::optional<std::string> message) : m_message(std::move(message))
{
    domain = std::string(kDomain);
    code = 0;
    userInfo[std::string(kErrorFailureReasonKey)] = m_message.value_or("");
}

KelvoError::KelvoError(std::optional<std::string> message, nlohmann::json data)
    : KelvoError(std::move(message))
{
    m_data = std::move(data);
    // Null data is stored as "" under the recovery-options key, while data() still returns null.
    userInfo[std::string(kErrorRecoveryOptionsKey)] = m_data.is_null() ? nlohmann::json("") : m_data;
}

std::optional<std::string> kelvo_message(const PlatformError& error)
{
    // The dynamic cast works because the virtual destructor makes PlatformError polymorphic.
    if (const auto* kelvo = dynamic_cast<const KelvoError*>(&error))
        return kelvo->message();
    return host::value::stringOf(error.userInfo, kErrorFailureReasonKey);
}

nlohmann::json kelvo_data(const PlatformError& error)
{
    if (const auto* kelvo = dynamic_cast<const KelvoError*>(&error))
        return kelvo->data();
    const auto* value = host::value::find(error.userInfo, kErrorRecoveryOptionsKey);
    return value ? *value : nlohmann::json();
}
