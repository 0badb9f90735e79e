#pragma once
// A candidate product of the model picker's vocabulary (id and name); nothing fills or reads it yet.
#include <cstdint>
#include <optional>
#include <string>

struct ZQSelectModel {
    std::optional<std::int64_t> productId;
    std::string productName;
};
