#pragma once
// The torch judged from camera frames: the rear camera looks at a surface close by; the mean
// brightness of ten frames with the torch off is the reference, then the torch goes on and the item
// passes when one of the next frames is brighter by more than 10 (on 0..255), and fails at the sixth.
// Frames arrive on the serial queue "myQueue"; verdicts and the hint go to the main queue.
#include "app/manualtests/AppTestViewController.h"
#include "host/foundation/DispatchQueue.h"
#include "host/media/CaptureSession.h"
#include "host/media/CaptureVideoDataOutput.h"

#include <memory>
#include <mutex>
#include <vector>

class FlashLightTestViewController : public AppTestViewController,
                                     public host::media::CaptureVideoDataOutputSampleBufferDelegate {
public:
    static constexpr std::int32_t kTestItemId = 0x200000;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The frame delegate (the capture queue; tests may call it with frames of their own).
    void captureOutputDidOutputSampleBuffer(host::media::CaptureVideoDataOutput& output,
                                            const host::media::SampleBufferPtr& sampleBuffer,
                                            const host::media::CaptureConnectionPtr& connection) override;
    // BT.601 luma of the frame's average colour, 0..255.
    static double brightnessOf(const host::media::SampleBuffer& frame);
    void turnTorchOn(bool on);

    const host::media::CaptureSessionPtr& session() const { return m_session; }
    int maskBright() const;
    bool isTorchOn() const;
    bool isDetected() const;

private:
    void initialSession();

    host::media::CaptureSessionPtr m_session;
    std::shared_ptr<host::media::CaptureVideoDataOutput> m_output;
    std::shared_ptr<host::DispatchQueue> m_queue;
    mutable std::mutex m_mutex; // the frame state, written on the capture queue
    int mFrameIndex = 0;
    int mCurrentMeasueredFrame = 0;
    std::vector<double> mMeasuredBrightness;
    int mMaskBright = 0;
    bool m_isTorchOn = false;
    int mCurrentTorchOnFrameIndex = 0;
    bool m_isDetected = false;
};
