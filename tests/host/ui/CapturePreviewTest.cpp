// The capture preview layer shows the session's camera while it runs, and black otherwise.
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/graphics/ImageCodec.h"
#include "host/media/CaptureDevice.h"
#include "host/media/CaptureDeviceInput.h"
#include "host/media/CaptureSession.h"
#include "host/ui/CaptureVideoPreviewLayer.h"
#include "host/ui/Renderer.h"
#include "host/ui/View.h"
#include "tests/support/Screenshots.h"

#include <gtest/gtest.h>

namespace {

using namespace host::media;

TEST(CapturePreviewTest, ThePreviewShowsTheRunningCameraAndItsCode)
{
    host::ScopedAppEnvironment env;
    auto session = CaptureSession::create();
    // value() requires the default camera to give an input; the session is not running yet.
    session->addInput(CaptureDeviceInput::create(CaptureDevice::defaultVideoDevice()).value());
    auto view = std::make_shared<host::ui::View>();
    view->setFrame(host::ui::Rect(0, 0, 300, 400));
    auto preview = host::ui::CaptureVideoPreviewLayer::create(session);
    preview->setFrame(host::ui::Rect(0, 0, 300, 400));
    // Inserted at index 0 so the preview sits below any other sublayer of the view.
    view->layer()->insertSublayer(preview, 0);

    // Sums the colour channels of one pixel halfway across and a quarter down; 0 means black.
    auto centreSum = [](const host::ui::Image& img) {
        auto p = img.pixel(img.width() / 2, img.height() / 4);
        return p.r + p.g + p.b;
    };
    auto stopped = host::ui::Renderer::renderView(*view, 1);
    EXPECT_EQ(centreSum(stopped), 0) << "black while the session does not run";

    session->startRunning();
    // The back camera is made to show a code while the session runs, and the render at scale 2
    // must then be clearly brighter than black.
    host::device::Handset::current().capture().holdCode(host::device::CameraPosition::Back, "PREVIEW-1");
    auto running = host::ui::Renderer::renderView(*view, 2);
    EXPECT_GT(centreSum(running), 150);
    auto shots = testsupport::shotsDirectory("CapturePreviewTest");
    // The running render is written as a PNG into the test's screenshot directory, and the write
    // must succeed.
    ASSERT_TRUE(host::ui::writePng(running, shots / "preview.png").ok());
}

} // namespace
