#pragma once
// Helpers the core library's tests share: a log capture and handset changes.
#include "host/device/Handset.h"
#include "host/foundation/Log.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace core_test {

using testsupport::LogCapture;

inline void applyHandset(const nlohmann::json& patch)
{
    auto applied = host::device::Handset::current().apply(patch);
    ASSERT_TRUE(applied.ok()) << applied.error().reason;
}

} // namespace core_test
