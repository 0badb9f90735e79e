#pragma once
// n.timesdo(block): the block with 0, 1, ..., n-1 when the value is a number n (nothing for 0, a
// negative number, a value that is not a number, or no block).
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>

void timesdo(const nlohmann::json& number, const std::function<void(std::int64_t index)>& block);
