// Cost of reading codes out of a camera frame: a 1280 x 720 frame of the simulated camera's scene (with
// one Code 128 badge held before it, and with none) through the metadata output's scan, against zbar
// alone on the same picture already in grey. The scan turns the frame to grey first (one vectorised
// pass into a buffer kept between frames); it should take at most 1.2 times zbar's time.
#include "host/device/HandsetCapture.h"
#include "host/media/CaptureMetadataOutput.h"
#include "host/media/CaptureScene.h"

#include <benchmark/benchmark.h>
#include <zbar.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Frame {
    std::vector<std::uint8_t> bgra;
    std::vector<std::uint8_t> grey;
};

Frame makeFrame(bool withBadge)
{
    Frame frame;
    frame.bgra.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
    host::media::SceneParams params;
    params.cameraName = "Back Camera";
    if (withBadge)
        params.code = host::device::HandsetCapture::HeldCode{"E1001", host::device::HandsetCapture::CodeSymbology::Code128};
    host::media::CaptureScene::render(frame.bgra.data(), kWidth, kHeight, kWidth * 4, params);
    frame.grey.resize(static_cast<std::size_t>(kWidth) * kHeight);
    for (std::size_t i = 0; i < frame.grey.size(); ++i) {
        const std::uint8_t* p = &frame.bgra[i * 4];
        frame.grey[i] = static_cast<std::uint8_t>((p[2] * 77 + p[1] * 150 + p[0] * 29) >> 8);
    }
    return frame;
}

void BM_MetadataOutputScan(benchmark::State& state)
{
    const Frame frame = makeFrame(state.range(0) != 0);
    for (auto _ : state) {
        auto found = host::media::CaptureMetadataOutput::scan(frame.bgra.data(), kWidth, kHeight, kWidth * 4);
        benchmark::DoNotOptimize(found);
    }
}

void BM_ZbarOnGrey(benchmark::State& state)
{
    using namespace zbar;
    Frame frame = makeFrame(state.range(0) != 0);
    for (auto _ : state) {
        zbar_image_scanner_t* scanner = zbar_image_scanner_create();
        // The metadata output's own settings: every symbology it reads, QR bytes left as they are.
        zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
        for (zbar_symbol_type_t symbol : {ZBAR_UPCE, ZBAR_CODE39, ZBAR_EAN13, ZBAR_EAN8, ZBAR_CODE93, ZBAR_CODE128,
                                          ZBAR_QRCODE, ZBAR_I25})
            zbar_image_scanner_set_config(scanner, symbol, ZBAR_CFG_ENABLE, 1);
        zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
        zbar_image_t* image = zbar_image_create();
        zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
        zbar_image_set_size(image, kWidth, kHeight);
        zbar_image_set_data(image, frame.grey.data(), frame.grey.size(), nullptr);
        benchmark::DoNotOptimize(zbar_scan_image(scanner, image));
        zbar_image_destroy(image);
        zbar_image_scanner_destroy(scanner);
    }
}

} // namespace

// Argument: 1 with the badge, 0 without a code.
BENCHMARK(BM_MetadataOutputScan)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZbarOnGrey)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
