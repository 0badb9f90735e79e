/*
 * Calls the block with each index from zero up to the number's integer value; non-numbers or a
 * missing block do nothing.
 */
#include "app/baselib/KelvoIteraction.h"

#include "host/foundation/Value.h"

#include <nlohmann/json.hpp>

void timesdo(const nlohmann::json& number, const std::function<void(std::int64_t index)>& block)
{
    if (!block || !host::value::isNumber(number))
        return;
    const std::int64_t count = host::value::intOf(number);
    for (std::int64_t i = 0; i < count; ++i)
        block(i);
}
