#pragma once
// The vibration item: the phone vibrates once on opening, "再震一次" vibrates again, and the operator
// answers. In station mode nothing vibrates on opening: the station starts a continuous vibration
// (operation 1012), a chain of single vibrations 0.1 s apart, and stops it (1007); the chain ends at
// the completion after the stop request.
#include "app/manualtests/AppTestViewController.h"

#include <cstdint>
#include <memory>

class VibratorViewController : public AppTestViewController {
public:
    VibratorViewController();
    ~VibratorViewController() override;

    static constexpr std::int32_t kTestItemId = 1024;
    static constexpr int kOperationStart = 1012;
    static constexpr int kOperationStop = 1007;
    static constexpr double kChainGap = 0.1;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    using AppTestViewController::testFailed;
    void testPass() override;
    void testFailed() override;
    void tapAssistButton() override { vibrate(); }
    void handlePCOperation(const host::Notification& notification) override;

    // One vibration.
    void vibrate();
    // The station's continuous vibration.
    void vibrateContinuous();
    // The completion of the older system-sound interface (registered without client data: it finds
    // the screen through the process-wide reference).
    static void soundCompleteCallback(unsigned soundId, void* client);
    static void stopAlertSoundWithSoundID(unsigned soundId);
    // The screen currently loaded, for soundCompleteCallback.
    static std::shared_ptr<VibratorViewController> current();

    bool isShaking() const { return m_shaking; }
    // 1 a stop is requested, -1 none.
    int stopRequest() const { return m_stop; }
    bool isChainRunning() const { return m_chainRunning; }

private:
    void initUI();
    void playWithCompletion();
    void playWithRegisteredCompletion();
    bool usesCompletionBlocks() const;

    unsigned m_soundID = 4095;
    bool m_shaking = false;
    int m_stop = -1;
    bool m_chainRunning = false;
};
