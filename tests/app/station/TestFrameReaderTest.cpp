/*
 * Tests the station wire layer in three parts. The first is TestHeader's 16-byte wire form and its
 * native record form. The second is TestFrameReader, which rebuilds whole frames from bytes fed in
 * arbitrary chunks. The third is StationSerialFilter, which drops repeated and stale serial
 * numbers. Frames are built with StationFrame::encode and pushed through feed. feed calls a frame
 * callback for each complete frame, and an optional header callback as each header is read. feed
 * returns false once the reader has failed. The filter is asked once per header through
 * shouldProcess, and it starts over after reset.
 */
#include "app/station/StationSerialFilter.h"
#include "app/station/TestFrameReader.h"
#include "app/station/TestHeader.h"
#include "app/station/TestRequest.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Builds a header with only the command id and serial set. The unsigned serial is cast into the
// signed field, so 0xFFFF is stored as -1 and the filter tests can use serials above 0x7FFF.
TestHeader command(std::int16_t id, std::uint16_t serial)
{
    TestHeader h;
    h.mCommandId = id;
    h.mSerialNo = static_cast<std::int16_t>(serial);
    return h;
}

TEST(TestHeaderTest, ANewRequestHolderIsZeroButItsType)
{
    TestRequest request;
    // A fresh request header encodes as sixteen zero bytes, except byte 3, which is 1.
    const unsigned char expected[16] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(request.header().encode(), std::string(reinterpret_cast<const char*>(expected), 16));
}

TEST(TestHeaderTest, WireFormIsBigEndianWithTheMarkerAndTheRecordFormIsNative)
{
    TestHeader h;
    h.mCommandId = 10002;
    h.mSerialNo = static_cast<std::int16_t>(0xABCD);
    h.mResult = 101;
    h.mLength = 0x01020304;
    std::string wire = h.encode();
    ASSERT_EQ(wire.size(), 16u);
    // The expected bytes give the layout, with each field most significant byte first. Bytes 0–1
    // hold the marker FF FE. Bytes 4–5 hold 0x2712, which is 10002. Bytes 6–7 hold the serial,
    // bytes 8–9 the result 101, and bytes 12–15 the length. Bytes 2–3 and 10–11 come from defaults
    // this test does not set.
    const unsigned char expected[16] = {0xFF, 0xFE, 1, 2, 0x27, 0x12, 0xAB, 0xCD, 0, 101, 0, 1, 1, 2, 3, 4};
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected), 16), wire);
    EXPECT_EQ(*TestHeader::decode(wire), h);

    // The native record is checked only for its size and its round trip, not for byte order.
    auto data = h.toData();
    ASSERT_EQ(data.size(), 16u);
    EXPECT_EQ(TestHeader::fromData(data), h);
    // Missing bytes leave the record zero.
    TestHeader zero = TestHeader::fromData({});
    EXPECT_EQ(zero.mCommandId, 0);
    EXPECT_EQ(zero.mResult, 0);
    EXPECT_EQ(zero.mVersion, 0);
}

TEST(TestFrameReaderTest, FramesFedInRandomChunksComeOutWholeAndInOrder)
{
    std::vector<StationFrame> sent;
    std::string stream;
    std::mt19937 rng(1234);
    for (int i = 0; i < 200; ++i) {
        // Each pass draws twice from the generator. When the first draw is divisible by three the
        // body is empty, so about a third of the frames carry no body.
        std::size_t size = rng() % 3 == 0 ? 0 : rng() % 3000;
        std::string body(size, static_cast<char>('a' + i % 26));
        TestHeader h = command(static_cast<std::int16_t>(10002 + i % 7), static_cast<std::uint16_t>(i + 1));
        // The marker, version and type are anything at all on receipt.
        h.header[0] = static_cast<std::uint8_t>(rng());
        h.mVersion = static_cast<std::uint8_t>(rng());
        h.mType = static_cast<std::uint8_t>(rng());
        stream += StationFrame::encode(h, body);
        // The expected header takes the body length only after encoding, so the comparison shows
        // the received header carries the length that encode wrote.
        h.mLength = static_cast<std::int32_t>(size);
        // An empty body is expected back as nullopt, not as an empty string.
        sent.push_back({h, size ? std::optional<std::string>(body) : std::nullopt});
    }
    TestFrameReader reader;
    std::vector<StationFrame> got;
    int headers = 0;
    std::size_t pos = 0;
    while (pos < stream.size()) {
        // Chunks of 1 to 40 bytes, clipped at the end of the stream, split headers and bodies at
        // every kind of offset.
        std::size_t n = std::min<std::size_t>(stream.size() - pos, 1 + rng() % 40);
        ASSERT_TRUE(reader.feed(std::string_view(stream).substr(pos, n),
                                [&](StationFrame&& f) { got.push_back(std::move(f)); }, [&](const TestHeader&) { ++headers; }));
        pos += n;
    }
    ASSERT_EQ(got.size(), sent.size());
    // The header callback fires once per frame, including frames without a body.
    EXPECT_EQ(headers, static_cast<int>(sent.size()));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].header, sent[i].header);
        EXPECT_EQ(got[i].body, sent[i].body);
    }
    EXPECT_EQ(reader.pendingBytes(), 0u);
}

TEST(TestFrameReaderTest, LengthsBelowOneAreFramesWithoutBodyAndTooLargeOnesEndTheStream)
{
    struct Case {
        std::int32_t length;
        bool refused;
    };
    // A length at or below zero means a frame with no body. A length above kMaxBodyLength makes
    // the reader fail.
    const Case cases[] = {{-1, false}, {-5, false}, {INT32_MIN, false}, {0, false},
                          {TestFrameReader::kMaxBodyLength + 1, true}, {INT32_MAX, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        TestHeader h = command(10002, 1);
        h.mLength = c.length;
        TestFrameReader reader;
        std::vector<StationFrame> frames;
        auto collect = [&](StationFrame&& f) { frames.push_back(std::move(f)); };
        // The header, then a heartbeat: with a length below one the next bytes are a header again.
        bool ok = reader.feed(h.encode() + StationFrame::encode(command(10000, 2), ""), collect);
        EXPECT_EQ(!ok, c.refused);
        // failed() reports the same refusal that feed's false return did.
        EXPECT_EQ(reader.failed(), c.refused);
        if (c.refused) {
            EXPECT_TRUE(frames.empty());
            // Once failed, the reader refuses even a well-formed heartbeat and delivers nothing.
            EXPECT_FALSE(reader.feed(StationFrame::encode(command(10000, 3), ""), collect));
            EXPECT_TRUE(frames.empty());
        } else {
            ASSERT_EQ(frames.size(), 2u);
            // The header keeps the negative or zero length as sent.
            EXPECT_EQ(frames[0].header.mLength, c.length);
            EXPECT_FALSE(frames[0].body.has_value());
            EXPECT_EQ(frames[1].header.mCommandId, 10000);
        }
    }
    // The largest body that is taken.
    TestHeader largest = command(10002, 4);
    largest.mLength = TestFrameReader::kMaxBodyLength;
    TestFrameReader reader;
    EXPECT_TRUE(reader.feed(largest.encode(), [](StationFrame&&) {}));
    // Exactly kMaxBodyLength is accepted, and the reader then waits for that many body bytes.
    EXPECT_TRUE(reader.awaitingBody());
}

TEST(TestFrameReaderTest, ADeclaredBodyReservesNothingBeforeItsBytesArrive)
{
    TestHeader h = command(10003, 5);
    h.mLength = TestFrameReader::kMaxBodyLength;
    TestFrameReader reader;
    ASSERT_TRUE(reader.feed(h.encode() + std::string(10, 'x'), [](StationFrame&&) {}));
    // pendingBytes counts only the 10 body bytes, not the 16 header bytes.
    EXPECT_EQ(reader.pendingBytes(), 10u);
    // The capacity stays far below the declared maximum, so the buffer grows only as bytes arrive.
    EXPECT_LT(reader.heldCapacity(), 4096u);
    ASSERT_TRUE(reader.feed(std::string(100000, 'y'), [](StationFrame&&) {}));
    EXPECT_EQ(reader.pendingBytes(), 100010u);
    // After 100010 bytes the capacity is still below four times what is held.
    EXPECT_LT(reader.heldCapacity(), 4u * 100010u);
}

TEST(TestHeaderTest, NoBytesGiveAZeroRecord)
{
    TestHeader zero = TestHeader::fromData({});
    // An empty input leaves even the marker byte at zero. There is no default marker on this path.
    EXPECT_EQ(zero.header[0], 0);
    EXPECT_EQ(zero.mCommandId, 0);
    EXPECT_EQ(zero.mLength, 0);
}

TEST(TestFrameReaderTest, TruncatedBodyWaitsForTheRest)
{
    TestFrameReader reader;
    std::string frame = StationFrame::encode(command(10003, 9), R"({"type":8})");
    int frames = 0;
    // The body `{"type":8}` is cut three bytes short, so the header is complete but the body is
    // not.
    ASSERT_TRUE(reader.feed(std::string_view(frame).substr(0, frame.size() - 3), [&](StationFrame&&) { ++frames; }));
    EXPECT_EQ(frames, 0);
    EXPECT_TRUE(reader.awaitingBody());
    ASSERT_TRUE(reader.feed(std::string_view(frame).substr(frame.size() - 3), [&](StationFrame&&) { ++frames; }));
    EXPECT_EQ(frames, 1);
}

TEST(StationSerialFilterTest, DropsRepeatsAndStaleSerialsModulo16Bits)
{
    struct Case {
        const char* name;
        std::vector<std::uint16_t> serials;
        std::vector<bool> handled;
    };
    // Worked numbers for the window. After 20000, a serial 9999 behind it (10001) is dropped,
    // while one 10000 behind it is taken. After 5, 0xFFFF is 6 behind modulo 65536 and is dropped.
    // In "back then repeat", the dropped 4 does not move the state, so the second 6 is still a
    // repeat.
    const Case cases[] = {
        {"repeat", {5, 5}, {true, false}},
        {"back then repeat", {6, 4, 6}, {true, false, false}},
        {"far ahead", {100, 20000}, {true, true}},
        {"just inside the stale window", {20000, 10001}, {true, false}},
        {"just outside the stale window", {20000, 10000}, {true, true}},
        {"repeat with the top bit set", {0x8001, 0x8001}, {true, false}},
        {"one below with the top bit set", {0x8005, 0x8004}, {true, false}},
        {"counter wraps", {0xFFFE, 0xFFFF, 0, 1}, {true, true, true, true}},
        {"one below across the wrap", {0, 0xFFFF}, {true, false}},
        {"low serial then 0xFFFF", {5, 0xFFFF}, {true, false}},
        {"first after accept is always taken", {0}, {true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh filter, so its first serial is always taken.
        StationSerialFilter filter;
        for (std::size_t i = 0; i < c.serials.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(filter.shouldProcess(command(10002, c.serials[i])), c.handled[i]);
        }
    }
}

TEST(StationSerialFilterTest, HeartbeatsAlwaysPassAndLeaveTheStateAlone)
{
    StationSerialFilter filter;
    EXPECT_TRUE(filter.shouldProcess(command(10002, 7)));
    EXPECT_TRUE(filter.shouldProcess(command(10000, 7)));
    EXPECT_TRUE(filter.shouldProcess(command(10000, 7)));
    // A heartbeat carrying serial 100 neither is filtered nor moves the last processed serial away
    // from 7.
    EXPECT_TRUE(filter.shouldProcess(command(10000, 100)));
    EXPECT_EQ(filter.lastProcessedSn(), 7);
    filter.reset();
    EXPECT_FALSE(filter.lastProcessedSn().has_value());
    // After reset the same serial 7 is taken again.
    EXPECT_TRUE(filter.shouldProcess(command(10002, 7)));
}

} // namespace
