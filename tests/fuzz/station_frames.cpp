// Station frames as any peer on the phone's Wi-Fi may send them: the bytes arrive in pieces of a size
// the input chooses, are framed by the reader, filtered by serial number, and each body goes through
// the command handler's JSON decoding. The reader must never hold more than one frame's bytes, and a
// frame it gives must frame again to itself.
#include "app/station/StationSerialFilter.h"
#include "app/station/TestFrameReader.h"
#include "app/station/TestHeader.h"
#include "app/station/ZQRobotNotiModel.h"
#include "host/foundation/Value.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// What the command handler reads from a payload: the object, its "type", "appTestId",
// "operationId" and "data" fields as the commands take them, and the end-of-inspection notice.
void decodePayload(const std::string& payload)
{
    auto parsed = nlohmann::json::parse(payload, nullptr, false);
    if (parsed.is_discarded())
        return;
    (void)parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!parsed.is_object())
        return;
    (void)host::value::intOf(parsed, "type");
    (void)host::value::int32Of(parsed, "appTestId");
    (void)host::value::intOf(parsed, "operationId");
    (void)host::value::stringOf(parsed, "serialNo");
    (void)host::value::arrayOf(parsed, "data");
    auto data = host::value::dictOf(parsed, "data");
    if (auto notice = JsonModel::fromJson<ZQRobotNotiModel>(data); notice.ok())
        (void)(*notice)->toJson();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = 1 + data[0] % 64;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    TestFrameReader reader;
    StationSerialFilter filter;
    for (std::size_t offset = 0; offset < bytes.size() && !reader.failed(); offset += chunk) {
        reader.feed(bytes.substr(offset, chunk), [&](StationFrame&& frame) {
            (void)filter.shouldProcess(frame.header);
            check(!frame.body || frame.body->size() <= static_cast<std::size_t>(TestFrameReader::kMaxBodyLength));
            if (frame.body)
                decodePayload(*frame.body);
            // The frame framed again reads back as itself.
            TestFrameReader again;
            int seen = 0;
            again.feed(StationFrame::encode(frame.header, frame.body.value_or("")), [&](StationFrame&& copy) {
                ++seen;
                check(copy.header.mCommandId == frame.header.mCommandId && copy.header.mSerialNo == frame.header.mSerialNo);
                check(copy.body.value_or("") == frame.body.value_or(""));
            });
            check(seen == 1);
        });
        check(reader.pendingBytes() <= TestHeader::kSize + static_cast<std::size_t>(TestFrameReader::kMaxBodyLength));
    }
    auto header = TestHeader::fromData(std::vector<std::uint8_t>(data, data + std::min<std::size_t>(size, 20)));
    check(TestHeader::decode(std::string_view(header.encode())) == header);
    return 0;
}
