#pragma once
// The side-key item: the operator presses each key listed (the stored "SideKeyTestItems", else the
// item's four sub-keys); the screen recognises each press by itself and marks the row normal:
// volume up and down from the audio session's output volume, the mute switch by timing a short
// interface sound (MuteChecker), the power key by the lock state. Every row normal uploads a screenshot
// and passes the item; a row's "异常" marks that key abnormal, the untested keys normal, and fails the
// item (the operator's verdict). Takes no station operations of its own.
#include "app/manualtests/AppTestViewController.h"
#include "app/manualtests/MuteChecker.h"
#include "app/manualtests/ZQSideKeyTestCell.h"
#include "app/request/NewAppCodeModel.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Signal.h"
#include "host/foundation/Timer.h"
#include "host/graphics/Image.h"
#include "host/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host::media {
class AudioPlayer;
}
namespace host::ui {
class VolumeView;
}

class ZQSideKeyAutoTestViewController : public AppTestViewController,
                                        public host::ui::TableViewDataSource,
                                        public host::ui::TableViewDelegate,
                                        public ZQSideKeyTestCellDelegate {
public:
    static constexpr std::int64_t kTestItemId = 23;
    static constexpr double kVolumeStartDelay = 1.0;
    static constexpr double kMuteCheckInterval = 0.1;
    static constexpr double kVerdictDelay = 0.2;
    // A screenshot of this size or more is recompressed to at most 100 KB.
    static constexpr std::size_t kSnapshotLimit = 81920;

    ZQSideKeyAutoTestViewController();
    ~ZQSideKeyAutoTestViewController() override;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // One key's outcome (1 from the detectors).
    void testCompletedWithCode(const std::string& code, int result);
    void saveResult(int result, const std::string& code);
    void selectAbnormalOnCell(ZQSideKeyTestCell& cell, const NewAppCodeModelPtr& model) override;
    void faildAction();
    void snapshot(const std::string& code);
    // The JPEG as uploaded: as it is below kSnapshotLimit, else the picture recompressed to 100 KB.
    static std::vector<std::uint8_t> uploadData(std::vector<std::uint8_t> jpeg, const host::ui::Image& picture);
    // The key's name in toasts ("电源键", ...; "" for another code).
    static std::string displayName(const std::string& code);

    // The output volume's observation.
    void volumeReported(double volume);
    // The mute checker's report.
    void muteReported(bool muted);
    // The lock-state notification of the token.
    void lockStateChanged(int token);

    int numberOfRows(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::TableViewCell> cellForRow(host::ui::TableView& table, host::ui::IndexPath indexPath) override;
    std::optional<double> heightForRow(host::ui::TableView&, host::ui::IndexPath) override { return 70; }

    const std::vector<NewAppCodeModelPtr>& testArray() const { return m_testArray; }
    const std::shared_ptr<host::ui::TableView>& tableView() const { return m_tableView; }
    double preVolume() const { return m_preVolume; }
    bool isListening() const { return m_listening; }
    bool isObservingVolume() const { return !m_volumeObservation.isDisposed(); }
    const std::shared_ptr<MuteChecker>& muteObserver() const { return m_muteObserver; }

private:
    void loadData();
    void clearTestResult();
    void initUI();
    void startListen();
    void removeListener();
    void changeVolume();
    void startCheckMuteKey();
    void startCheckVolumeKey();
    void checkDeviceLockScreenState();
    void playMusic();

    std::shared_ptr<host::ui::TableView> m_tableView;
    std::vector<NewAppCodeModelPtr> m_testArray;
    double m_preVolume = 0;
    std::shared_ptr<MuteChecker> m_muteObserver;
    std::unique_ptr<host::Timer> m_timer;
    bool m_sessionKept = false;
    std::shared_ptr<host::ui::VolumeView> m_volumeView;
    std::shared_ptr<host::media::AudioPlayer> m_player;
    int m_lockScreenNotifyToken = 0;
    bool m_isMuted = false;
    bool m_muteCheckFlag = false;
    bool m_isEnterback = false;
    bool m_listening = false;
    host::Disposable m_volumeObservation;
    host::ObserverToken m_resignObserver;
    host::ObserverToken m_activeObserver;
};
