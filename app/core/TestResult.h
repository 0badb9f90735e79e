#pragma once
// What a test ends with: the result code stored per item and who decided it.
#include <cstdint>

// The integer stored under an item's key and as the value of its results-list entry. The
// application's own tests give 1, 2, 3 and 11; the other values arrive as the station or the
// coverage service sends them.
using TestResultCode = std::int32_t;

inline constexpr TestResultCode kTestResultUntested = 0;
inline constexpr TestResultCode kTestResultNormal = 1;
inline constexpr TestResultCode kTestResultAbnormal = 2;
inline constexpr TestResultCode kTestResultNotSupported = 3;
// Camera picture blurred, shaky or spotted (also the stored form of the station's camera result 12).
inline constexpr TestResultCode kTestResultBlurred = 11;
// Camera picture spotted (the stored form of the station's camera result 13).
inline constexpr TestResultCode kTestResultSpots = 17;

// Who decided a result; stored as the "type" of the item's results-list entry.
enum class TestResultType : std::int64_t {
    Test = 1,     // the test's own verdict
    Operator = 2, // the operator's choice on a manual screen
    Station = 3,  // the inspection station
};
