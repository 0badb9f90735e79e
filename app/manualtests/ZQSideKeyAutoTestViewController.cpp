/*
 * Runs the side-key screen. loadData builds the row list and initUI shows it in a table.
 * viewDidAppear starts the volume, mute and lock-state detectors, and viewDidDisappear tears them
 * down through removeListener. Every detector callback holds the screen weakly, so a report that
 * arrives after the screen is gone does nothing. A detected key goes through
 * testCompletedWithCode, which stores 1 in both DataManager and Util, reloads the table and passes
 * the item once every listed row reads 1. A row's 异常 stores 2, then after kVerdictDelay marks the
 * untested rows normal and fails the item.
 */
#include "app/manualtests/ZQSideKeyAutoTestViewController.h"

#include "app/core/DataManager.h"
#include "app/core/ImageCategory.h"
#include "app/core/JsonModel.h"
#include "app/core/TestManager.h"
#include "app/core/Util.h"
#include "app/manualtests/ZQPressFeelingViewController.h"
#include "app/request/OSSUploadManager.h"
#include "app/request/UploadImageResultModel.h"
#include "app/sharedui/StringCategoryAdditions.h"
#include "app/sharedui/ViewCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQToast.h"
#include "host/device/Handset.h"
#include "host/device/HandsetApplication.h"
#include "host/device/NotifyCenter.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/graphics/ImageCodec.h"
#include "host/media/AudioPlayer.h"
#include "host/media/AudioSession.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Slider.h"
#include "host/ui/VolumeView.h"

#include <cmath>
#include <cstdio>

using namespace host::ui;

namespace {

// The default sub-keys, used when neither the stored list nor a registry item supplies any.
constexpr const char* kSideKeys[] = {"PowerButton", "VolumeMute", "VolumeUp", "VolumeDown"};

// Runs f only while the weak object is alive and is a ZQSideKeyAutoTestViewController; otherwise
// the call does nothing.
template <class F>
void withScreen(const std::weak_ptr<host::Object>& weak, F&& f)
{
    if (auto self = std::dynamic_pointer_cast<ZQSideKeyAutoTestViewController>(weak.lock()))
        f(*self);
}

} // namespace

ZQSideKeyAutoTestViewController::ZQSideKeyAutoTestViewController() = default;

// Cancels a lock-state registration still held; removeListener zeroes the token after cancelling,
// so the same token is not cancelled twice.
ZQSideKeyAutoTestViewController::~ZQSideKeyAutoTestViewController()
{
    if (m_lockScreenNotifyToken)
        host::device::NotifyCenter::shared().cancel(m_lockScreenNotifyToken);
}

// Maps the four known codes to their localized names, for example "VolumeUp" gives the text for
// 音量加键; any other code gives "".
std::string ZQSideKeyAutoTestViewController::displayName(const std::string& code)
{
    if (code == "PowerButton")
        return ZQLocalized("电源键");
    if (code == "VolumeMute")
        return ZQLocalized("静音键");
    if (code == "VolumeUp")
        return ZQLocalized("音量加键");
    if (code == "VolumeDown")
        return ZQLocalized("音量减键");
    return "";
}

void ZQSideKeyAutoTestViewController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    loadData();
    initUI();
}

// Clears the item key and the four side keys in both stores, so each visit starts with every row
// at 0 and no result picture.
void ZQSideKeyAutoTestViewController::clearTestResult()
{
    std::vector<std::string> keys = {"AutoSidekeys", "PowerButton", "VolumeMute", "VolumeUp", "VolumeDown"};
    DataManager::sharedInstance().clearAppCodeResultWithKeys(keys);
    for (const auto& key : keys)
        Util::enSaveForKeyWithIntValue(key, 0);
}

// Entries that are not objects, fail to parse or have no code are skipped, so a stored list of
// only bad entries falls through to the defaults.
void ZQSideKeyAutoTestViewController::loadData()
{
    clearTestResult();
    m_testArray.clear();
    const nlohmann::json stored = Util::deArrayForKey("SideKeyTestItems");
    if (stored.is_array())
        for (const auto& entry : stored) {
            if (!entry.is_object())
                continue;
            auto model = JsonModel::fromJson<NewAppCodeModel>(entry);
            if (model.ok() && (*model)->code())
                m_testArray.push_back(*model);
        }
    if (!m_testArray.empty())
        return;
    // Without a stored list the first recognised key would pass the whole item: the item's own keys
    // are listed instead.
    std::vector<std::string> subKeys(std::begin(kSideKeys), std::end(kSideKeys));
    // A registry item whose jsonKey is "AutoSidekeys" with non-empty subKeys replaces the default
    // four; if several match, the last one wins.
    for (const auto& item : TestManager::sharedInstance().testItemArray())
        if (item && item->jsonKey() && *item->jsonKey() == "AutoSidekeys" && item->subKeys() && !item->subKeys()->empty())
            subKeys = *item->subKeys();
    LOG_WARN("SideKeyTestItems is empty: testing the side-key item's own keys");
    for (const auto& code : subKeys) {
        auto model = std::make_shared<NewAppCodeModel>();
        model->setCode(code);
        // The name comes from displayName, so a sub-key outside the four gets an empty title.
        model->setName(displayName(code));
        m_testArray.push_back(std::move(model));
    }
}

void ZQSideKeyAutoTestViewController::initUI()
{
    leftBtn()->setHidden(true);
    setTitle(ZQLocalized("侧键"));
    ViewController::setTitle(ZQLocalized("侧键"));
    // The content picture is kept to a height of 20 so the table, which is placed 100 points below
    // it, has room.
    updateConstraints(*contentImageView(), [](ConstraintMaker& make) { make.height().equalTo(20); });
    setCheckingHint(ZQLocalized("请分别按下音量加键、音量减键、静音键和电源键，如果该项异常，请点击对应的异常按钮"));
    // The page-level abnormal button is hidden; each row carries its own 异常 button instead.
    hiddenAbnormalBtn(true);

    m_tableView = std::make_shared<TableView>();
    // Matches the 70 returned by heightForRow.
    m_tableView->setRowHeight(70);
    m_tableView->setSeparatorStyle(TableViewSeparatorStyle::None);
    m_tableView->registerCellClass<ZQSideKeyTestCell>(std::string(kSideKeyTestCellIdentifier));
    // shared_from_this requires the controller to be owned by a shared_ptr when initUI runs; the
    // table receives the same object as its data source and its delegate.
    auto self = std::static_pointer_cast<ZQSideKeyAutoTestViewController>(shared_from_this());
    m_tableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    containerView()->addSubview(m_tableView);
    makeConstraints(*m_tableView, [&](ConstraintMaker& make) {
        make.top().equalTo(contentImageView()->bottomAnchor()).offset(100);
        make.left().right().equalTo(containerView()).inset(15);
        make.bottom().equalTo(containerView()).offset(-10);
    });
}

// One section is assumed: every section gets the full row count.
int ZQSideKeyAutoTestViewController::numberOfRows(TableView&, int) { return static_cast<int>(m_testArray.size()); }

std::shared_ptr<TableViewCell> ZQSideKeyAutoTestViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<ZQSideKeyTestCell>(
        table.dequeueReusableCell(std::string(kSideKeyTestCellIdentifier), indexPath));
    if (!cell)
        cell = std::make_shared<ZQSideKeyTestCell>(TableViewCellStyle::Default, std::string(kSideKeyTestCellIdentifier));
    // An out-of-range row leaves the dequeued cell's previous model in place.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_testArray.size()))
        cell->setModel(m_testArray[static_cast<std::size_t>(indexPath.row)]);
    auto self = std::static_pointer_cast<ZQSideKeyAutoTestViewController>(shared_from_this());
    // The delegate is set again on each reuse, and the cell keeps it only as a weak reference.
    cell->setDelegate(std::static_pointer_cast<ZQSideKeyTestCellDelegate>(self));
    return cell;
}

void ZQSideKeyAutoTestViewController::viewDidAppear(bool animated)
{
    AppTestViewController::viewDidAppear(animated);
    // Keeps the idle timer from locking the handset, because lockStateChanged passes PowerButton
    // on any non-zero lock state.
    host::device::Handset::current().setIdleTimerDisabled(true);
    startListen();
}

void ZQSideKeyAutoTestViewController::viewDidDisappear(bool animated)
{
    AppTestViewController::viewDidDisappear(animated);
    removeListener();
}

// Order matters here. The volume view moves the volume to 0.5 first. The volume observation starts
// kVolumeStartDelay (1 s) later, so that move is not taken as a key press. Mute and lock detection
// start at once.
void ZQSideKeyAutoTestViewController::startListen()
{
    // startCheckVolumeKey checks this flag, so a delayed start that fires after removeListener
    // returns without observing.
    m_listening = true;
    changeVolume();
    startCheckMuteKey();
    std::weak_ptr<host::Object> weak = weak_from_this();
    host::RunLoop::main().performAfterDelay(this, "startCheckVolumeKey", host::Seconds(kVolumeStartDelay), [weak] {
        withScreen(weak, [](ZQSideKeyAutoTestViewController& self) { self.startCheckVolumeKey(); });
    });
    checkDeviceLockScreenState();
}

void ZQSideKeyAutoTestViewController::removeListener()
{
    m_listening = false;
    // A delayed volume-key start still pending would observe after the screen has gone.
    host::RunLoop::main().cancelPerforms(this, "startCheckVolumeKey");
    m_volumeObservation.dispose();
    m_resignObserver.remove();
    m_activeObserver.remove();
    if (m_lockScreenNotifyToken) {
        host::device::NotifyCenter::shared().cancel(m_lockScreenNotifyToken);
        m_lockScreenNotifyToken = 0;
    }
    // Dropping the checker makes the repeating timer's callback skip check() even before the timer
    // is invalidated.
    m_muteObserver.reset();
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    if (m_player)
        m_player->stop();
    m_player.reset();
    m_sessionKept = false;
    if (m_volumeView)
        m_volumeView->removeFromSuperview();
    m_volumeView.reset();
}

// The volume view sits off screen at -100,-100; only the first slider whose type name is
// "MPVolumeSlider" is set, and if none is found the volume stays where it was.
void ZQSideKeyAutoTestViewController::changeVolume()
{
    // The system volume view's slider at 0.5, so that both volume keys can move the volume.
    m_volumeView = std::make_shared<VolumeView>(Rect{-100, -100, 40, 40});
    view()->addSubview(m_volumeView);
    for (const auto& candidate : m_volumeView->subviews()) {
        auto* slider = dynamic_cast<Slider*>(candidate.get());
        if (!slider || slider->typeName() != "MPVolumeSlider")
            continue;
        slider->setValue(0.5);
        // Sends the slider's release event, so the new value is applied as if the user had let go
        // of the slider.
        slider->sendActionsForControlEvents(ControlEvent::TouchUpInside);
        break;
    }
}

void ZQSideKeyAutoTestViewController::startCheckVolumeKey()
{
    if (!m_listening)
        return;
    auto& session = host::media::AudioSession::sharedInstance();
    // The baseline that the first volume report is compared against.
    m_preVolume = session.outputVolume();
    m_sessionKept = true;
    (void)session.setActive(true);
    std::weak_ptr<host::Object> weak = weak_from_this();
    m_volumeObservation = session.observeOutputVolume([weak](double volume) {
        withScreen(weak, [volume](ZQSideKeyAutoTestViewController& self) { self.volumeReported(volume); });
    });
    auto& center = host::NotificationCenter::defaultCenter();
    // While in the background, m_isEnterback makes muteReported drop its reports.
    m_resignObserver = center.addObserver(std::string(host::device::kApplicationWillResignActiveNotification),
                                          [weak](const host::Notification&) {
                                              withScreen(weak, [](ZQSideKeyAutoTestViewController& self) {
                                                  self.m_isEnterback = true;
                                                  LOG_INFO("回到后台");
                                                  (void)host::media::AudioSession::sharedInstance().setActive(false);
                                              });
                                          });
    m_activeObserver = center.addObserver(std::string(host::device::kApplicationDidBecomeActiveNotification),
                                          [weak](const host::Notification&) {
                                              withScreen(weak, [](ZQSideKeyAutoTestViewController& self) {
                                                  self.m_isEnterback = false;
                                                  LOG_INFO("回到前台");
                                                  (void)host::media::AudioSession::sharedInstance().setActive(true);
                                              });
                                          });
    playMusic();
}

void ZQSideKeyAutoTestViewController::playMusic()
{
    // Without mute.mp3, or if the player fails to be created, the error is logged and no sound
    // plays; the volume observation stays in place.
    auto path = host::Bundle::main().pathForResource("mute", "mp3");
    if (!path) {
        LOG_ERROR("AVAudioPlayer {}", "mute.mp3 is not in the bundle");
        return;
    }
    auto player = host::media::AudioPlayer::create(*path);
    if (!player.ok()) {
        LOG_ERROR("AVAudioPlayer {}", player.error().reason);
        return;
    }
    m_player = *player;
    m_player->setVolume(1.0f);
    if (!m_player->prepareToPlay())
        LOG_ERROR("prepareToPlay fail");
    if (!m_player->play())
        LOG_ERROR("play fail");
}

void ZQSideKeyAutoTestViewController::volumeReported(double v)
{
    LOG_INFO("当前音量：{:f}", v);
    if (v > m_preVolume)
        testCompletedWithCode("VolumeUp", 1);
    else if (v > 0 && v == m_preVolume)
        testCompletedWithCode("VolumeUp", 1);
    else if (v < m_preVolume || v == 0)
        testCompletedWithCode("VolumeDown", 1);
    else
        LOG_WARN("音量检测异常 current：{:f}, preV: {:f}", v, m_preVolume);
    // The baseline follows every report, so each press is compared with the one before it.
    m_preVolume = v;
}

// The checker is polled every kMuteCheckInterval (0.1 s) by a repeating timer; its reports come
// back through muteReported.
void ZQSideKeyAutoTestViewController::startCheckMuteKey()
{
    std::weak_ptr<host::Object> weak = weak_from_this();
    m_muteObserver = MuteChecker::initWithCompletionBlk([weak](bool muted, double) {
        withScreen(weak, [muted](ZQSideKeyAutoTestViewController& self) { self.muteReported(muted); });
    });
    m_timer = host::Timer::scheduled(host::Seconds(kMuteCheckInterval), true, [weak](host::Timer&) {
        withScreen(weak, [](ZQSideKeyAutoTestViewController& self) {
            if (self.m_muteObserver)
                self.m_muteObserver->check();
        });
    });
    // Fired at once as well.
    if (m_muteObserver)
        m_muteObserver->check();
}

// A change passes VolumeMute only after at least one report that matches the stored state. For
// example, starting from false: a first report of false sets the flag, and a following true
// passes. If the first report is true, it only records true, so a switch already on at start is
// not counted as a press.
void ZQSideKeyAutoTestViewController::muteReported(bool muted)
{
    // Background reports leave both m_isMuted and the flag untouched.
    if (m_isEnterback) {
        LOG_INFO("静音检测：进入后台：{}", static_cast<int>(muted));
        return;
    }
    if (muted == m_isMuted) {
        m_muteCheckFlag = true;
    } else {
        LOG_INFO("静音发生变化：{}", static_cast<int>(muted));
        if (m_muteCheckFlag) {
            LOG_INFO("静音成功：{}", static_cast<int>(muted));
            m_muteCheckFlag = false;
            testCompletedWithCode("VolumeMute", 1);
        }
    }
    m_isMuted = muted;
}

void ZQSideKeyAutoTestViewController::checkDeviceLockScreenState()
{
    std::weak_ptr<host::Object> weak = weak_from_this();
    // The token is kept so that removeListener and the destructor can cancel the registration.
    m_lockScreenNotifyToken = host::device::NotifyCenter::shared().registerDispatch(
        std::string(host::device::kLockStateNotifyName), host::DispatchQueue::main(), [weak](int token) {
            withScreen(weak, [token](ZQSideKeyAutoTestViewController& self) { self.lockStateChanged(token); });
        });
}

void ZQSideKeyAutoTestViewController::lockStateChanged(int token)
{
    std::int64_t state = -1;
    if (auto read = host::device::NotifyCenter::shared().getState(token))
        state = static_cast<std::int64_t>(*read);
    // Only 0 is read as unlocked, which just logs; any other value passes PowerButton.
    if (state != 0) {
        LOG_INFO("locked device, powerBtn passed");
        testCompletedWithCode("PowerButton", 1);
    } else {
        LOG_INFO("unlock device");
    }
}

// Shows a toast such as the power-key name followed by 正常, stores the result, then returns at the
// first listed row whose stored Util int is not 1. A row without a code is read under the key "".
// Once all rows read 1, the screen takes a screenshot, passes the item after kVerdictDelay and
// resets the key-feel verdict.
void ZQSideKeyAutoTestViewController::testCompletedWithCode(const std::string& code, int result)
{
    const std::string message = displayName(code) + ZQLocalized(result == 1 ? "正常" : "异常");
    saveResult(result, code);
    ZQToast::showToastWithType(result == 1 ? 1 : 2, message, *view());
    for (const auto& model : m_testArray)
        if (Util::deIntValueForKey(model->code().value_or("")) != 1)
            return;
    LOG_INFO("侧键全部检测OK");
    snapshot(code);
    testPassAfterDelay(host::Seconds(kVerdictDelay));
    // HomeButton is passed as the other key: a stored 2 there keeps the key-feel verdict.
    ZQPressFeelingViewController::resetAfterKeyTestPassed("HomeButton");
}

// Writes both stores and then reloads the table, because each cell reads its picture from the
// stored Util int.
void ZQSideKeyAutoTestViewController::saveResult(int result, const std::string& code)
{
    DataManager::sharedInstance().saveAppCodeResult(result, code, TestResultType::Test);
    Util::enSaveForKeyWithIntValue(code, result);
    if (m_tableView)
        m_tableView->reloadData();
}

// The abnormal value 2 is stored at once and the screenshot is taken before the failure, which
// follows kVerdictDelay later through a weak reference.
void ZQSideKeyAutoTestViewController::selectAbnormalOnCell(ZQSideKeyTestCell&, const NewAppCodeModelPtr& model)
{
    if (!model || !model->code())
        return;
    const std::string code = *model->code();
    saveResult(2, code);
    snapshot(code);
    std::weak_ptr<host::Object> weak = weak_from_this();
    host::DispatchQueue::main().after(host::Seconds(kVerdictDelay), [weak] {
        withScreen(weak, [](ZQSideKeyAutoTestViewController& self) { self.faildAction(); });
    });
}

// Rows still at 0 are stored as 1, so only the keys marked 异常 show abnormal. For example, with
// VolumeUp already 1 and PowerButton marked 2, VolumeMute and VolumeDown become 1 before the item
// fails as the operator's verdict.
void ZQSideKeyAutoTestViewController::faildAction()
{
    for (const auto& model : m_testArray) {
        const std::string code = model->code().value_or("");
        if (!code.empty() && Util::deIntValueForKey(code) == 0)
            saveResult(1, code);
    }
    testFailedWithType(TestResultType::Operator);
}

// A JPEG of 50000 bytes is returned as it is; one of 120000 bytes is replaced by
// compressImage(picture, 100).
std::vector<std::uint8_t> ZQSideKeyAutoTestViewController::uploadData(std::vector<std::uint8_t> jpeg,
                                                                      const host::ui::Image& picture)
{
    if (jpeg.size() < kSnapshotLimit)
        return jpeg;
    auto compressed = ImageCategory::compressImage(picture, 100);
    return std::vector<std::uint8_t>(compressed.begin(), compressed.end());
}

// The screenshot includes the status bar and is encoded as JPEG at quality 1.0. It is uploaded
// under a generated name together with the key's code, and the reply is parsed on the main queue.
void ZQSideKeyAutoTestViewController::snapshot(const std::string& code)
{
    auto image = ViewCategory::snapshotWithStatusBar(*view());
    if (!image) {
        LOG_WARN("侧键截图失败");
        return;
    }
    auto jpeg = host::ui::jpegData(*image, 1.0);
    auto data = uploadData(std::vector<std::uint8_t>(jpeg.begin(), jpeg.end()), *image);
    OSSUploadManager::create()->uploadToALiData(
        std::move(data), StringCategoryAdditions::uploadImageName(), code,
        [code](const std::string& reply) {
            // Replies may come on the storage client's thread: handled on main, in the order they came.
            host::DispatchQueue::main().async([code, reply] {
                auto model = JsonModel::fromJsonString<UploadImageResultModel>(reply);
                if (!model.ok()) {
                    LOG_ERROR("侧键UploadImageResultModel error = {}", model.error().reason);
                    return;
                }
                if (auto url = (*model)->acceptedUrl()) {
                    LOG_INFO("侧键截图：{} -> {}", code, *url);
                    // The accepted URL is recorded against the key's code with the value 1.
                    DataManager::sharedInstance().updateScreenshotWithAppCode(code, *url, 1);
                } else {
                    LOG_ERROR("侧键检测图片url错误:{}", reply);
                }
            });
        },
        [](const host::Error& error) { LOG_ERROR("侧键上传失败：{}", error.reason); });
}
