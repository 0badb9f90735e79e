#pragma once
// A capture session: camera inputs, outputs and the connections between them, a preset for the frame
// size, and frames while it runs.
//
// Connections: adding an output connects it to every camera input of the session; adding an input
// connects it to every output already there, unless it is added without connections (then only
// outputs added later connect to it). Removing either drops its connections. One camera input at a
// time: a second one is refused (canAddInput answers NO), as on a phone without multi-camera capture.
//
// Frames: while running with a camera input, the session makes frames only when an output takes them
// (a frame output with a delegate, a recording movie output, a metadata output with a delegate), at
// the rate of the connection's minimum frame duration when set, else the device's, on the environment
// clock. Each frame is drawn once on the capture thread (CaptureThread.h) and handed to every output
// that takes it; the main run loop waits until they have it.
//
// Configuration, starting and stopping: main thread. Frame numbers count from the start of the run.
#include "host/media/CaptureConnection.h"
#include "host/media/CaptureOutput.h"
#include "host/media/CaptureScene.h"
#include "host/media/CaptureTypes.h"
#include "host/foundation/ErrorOr.h"
#include "host/foundation/RunLoop.h"

#include <atomic>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace host::media {

class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
public:
    static std::shared_ptr<CaptureSession> create();
    CaptureSession() = default;
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    CaptureSessionPreset sessionPreset() const { return m_preset; }
    bool canSetSessionPreset(CaptureSessionPreset) const { return true; }
    void setSessionPreset(CaptureSessionPreset preset) { m_preset = preset; }
    FrameSize frameSize() const { return frameSizeForPreset(m_preset); }

    // Changes between begin and commit take effect together; here they take effect at once, and
    // frames pause until the outermost commit.
    void beginConfiguration();
    void commitConfiguration();
    bool isConfiguring() const { return m_configuring > 0; }

    bool canAddInput(const CaptureDeviceInputPtr& input) const;
    void addInput(const CaptureDeviceInputPtr& input);
    void addInputWithNoConnections(const CaptureDeviceInputPtr& input);
    void removeInput(const CaptureDeviceInputPtr& input);
    const std::vector<CaptureDeviceInputPtr>& inputs() const { return m_inputs; }

    bool canAddOutput(const CaptureOutputPtr& output) const;
    void addOutput(const CaptureOutputPtr& output);
    void removeOutput(const CaptureOutputPtr& output);
    const std::vector<CaptureOutputPtr>& outputs() const { return m_outputs; }

    void startRunning();
    void stopRunning();
    bool isRunning() const { return m_running.load(); }

    // The camera of the session's input, nil without one.
    CaptureDevicePtr videoDevice() const;
    // What a preview of the session shows now: nothing unless it runs with a camera input.
    std::optional<SceneParams> previewScene() const;
    long framesMade() const { return m_frameNumber.load(); }
    // Time between frames now: the first frame-taking output's connection minimum frame duration when
    // set, else the camera's active one.
    Seconds frameInterval() const;

    // ---- for outputs ----
    // Makes a still of the connection's camera (capture thread): the handset's injected JPEG when it
    // holds one for that side, else the scene drawn at the frame size (portrait orientations turn it)
    // and encoded as JPEG. Fails when the session does not run or the lens gives no still.
    ErrorOr<SampleBufferPtr> makeStill(const CaptureConnectionPtr& connection);
    // An output's wish for frames changed (any thread).
    void framesWantedChanged();

private:
    void connectInput(const CaptureDeviceInputPtr& input, bool toExistingOutputs);
    void schedule();
    void tick();
    double nextBrightnessNoise();

    CaptureSessionPreset m_preset = CaptureSessionPreset::High;
    std::vector<CaptureDeviceInputPtr> m_inputs;
    std::vector<CaptureOutputPtr> m_outputs;
    int m_configuring = 0;
    std::atomic<bool> m_running{false};
    RunLoop::TaskId m_timer = 0;
    bool m_scheduled = false;
    double m_startTime = 0;
    std::atomic<long> m_frameNumber{0};
    // Frame buffers that nobody else holds any more are drawn into again.
    std::vector<std::shared_ptr<SampleBuffer>> m_framePool;
    std::mutex m_noiseMutex;
    std::mt19937 m_noise{20261214};
};

using CaptureSessionPtr = std::shared_ptr<CaptureSession>;

} // namespace host::media
