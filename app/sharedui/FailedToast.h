#pragma once
// The one place that turns a failure code and reason (from the start-up chain or a request) into the
// text shown to the operator.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The message for a code: the reason when one is given (for most codes) or a text of the code's
// kind, then "(code)"; the model mismatch (100009) carries no code.
std::string failedToastMessage(std::int32_t code, std::optional<std::string_view> reason);
// Shows that message in the error overlay for 2 seconds.
void showFailedToast(std::int32_t code, std::optional<std::string_view> reason);
