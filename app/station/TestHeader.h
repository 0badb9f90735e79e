#pragma once
// The 16-byte header of every station message, and its two forms: the wire form (multi-byte fields
// big-endian) and the in-application form that travels inside dictionaries (the record's 16 bytes in
// this machine's byte order).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TestHeader {
    // Frame marker; 0xFF 0xFE on what we send, never checked on what we receive.
    std::uint8_t header[2] = {0xFF, 0xFE};
    std::uint8_t mVersion = 1;
    // 2 for a reply or a message of the phone's own.
    std::uint8_t mType = 2;
    std::int16_t mCommandId = 0;
    std::int16_t mSerialNo = 0;
    std::int16_t mResult = 0;
    // 1: JSON.
    std::int16_t mFormat = 1;
    // Body bytes after the header; 0 or less means no body.
    std::int32_t mLength = 0;

    bool operator==(const TestHeader&) const = default;

    static constexpr std::size_t kSize = 16;

    // The wire form.
    std::string encode() const;
    // Reads the wire form of kSize bytes (the first four bytes are taken as they stand).
    static TestHeader decode(const std::uint8_t* bytes);
    static std::optional<TestHeader> decode(std::string_view bytes);

    // The record's bytes in this machine's order, for dictionaries ("header", "headerData").
    std::vector<std::uint8_t> toData() const;
    // A record from such bytes; fields the bytes do not cover stay zero (no bytes: all zero).
    static TestHeader fromData(const std::vector<std::uint8_t>& bytes);

    // The command's serial number as the unsigned number the station counts with.
    std::uint16_t serialNumber() const { return static_cast<std::uint16_t>(mSerialNo); }
};

static_assert(sizeof(TestHeader) == TestHeader::kSize, "TestHeader must keep its 16-byte layout");

// Commands of the station protocol.
namespace station_command {
inline constexpr std::int16_t kHeartbeat = 10000;
inline constexpr std::int16_t kPrepareStatus = 10001;
inline constexpr std::int16_t kGetData = 10002;
inline constexpr std::int16_t kSendDataToApp = 10003;
inline constexpr std::int16_t kStartTestItem = 10004;
inline constexpr std::int16_t kTestItemAction = 10005;
inline constexpr std::int16_t kNoneTestItem = 10006;
inline constexpr std::int16_t kClearTestResult = 10007;
inline constexpr std::int16_t kQuitPCDetect = 10008;
inline constexpr std::int16_t kPhoneEvent = 10009;
inline constexpr std::int16_t kOpenDisplay = 10100;
inline constexpr std::int16_t kDisplayColor = 10101;
inline constexpr std::int16_t kCloseDisplay = 10102;
inline constexpr std::int16_t kRestartHttpServer = 10103;
inline constexpr std::int16_t kOpenDisplay2 = 10200;
inline constexpr std::int16_t kDisplayColor2 = 10201;
inline constexpr std::int16_t kCloseDisplay2 = 10202;
inline constexpr std::int16_t kCloseDisplay3 = 10203;
} // namespace station_command

// Result codes in a reply header.
namespace station_result {
inline constexpr std::int16_t kSuccess = 1;
inline constexpr std::int16_t kFailure = 2;
inline constexpr std::int16_t kNoHandler = 14;
inline constexpr std::int16_t kItemNotInRun = 101;
inline constexpr std::int16_t kCheckScreenNotInFront = 102;
inline constexpr std::int16_t kDisplayPageInFront = 103;
} // namespace station_result
