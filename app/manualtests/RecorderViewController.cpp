/*
 * Runs the microphone and earpiece/loudspeaker item. m_recorderStatus moves from 0 (idle) to 1
 * (recording) to 2 (recorded) through record(), which the one record button calls to start, stop
 * and replay; reaching 2 by hand starts playback through the route in m_isEarPhone. Switching
 * routes through the hidden toggle reveals the verdict buttons, and a verdict backs up the
 * recording. In station mode handlePCOperation drives the same methods: it sets the recording
 * format, fetches the file and plays a bundled tone, whose reply is sent only once the volume ramp
 * ends. m_haveRemoteAudio marks that the player holds the tone rather than the recording.
 */
#include "app/manualtests/RecorderViewController.h"

#include "app/baselib/KelvoRedux.h"
#include "app/baselib/ZQCertifyEvidence.h"
#include "app/baselib/ZQCertifyRecorderItemModel.h"
#include "app/core/StationNotifications.h"
#include "app/core/StationReply.h"
#include "app/request/ZQDownloader.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/HUDCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "app/station/ZQFileManager.h"
#include "app/telemetry/ZQTestFailEvent.h"
#include "host/device/HandsetApplication.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/FileManager.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/foundation/Value.h"
#include "host/graphics/Font.h"
#include "host/media/AudioSession.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Slider.h"
#include "host/ui/VolumeView.h"

#include <cmath>
#include <fstream>
#include <iterator>

using namespace host::ui;
using namespace host::media;

namespace {

// The integer value of a station data field: a number, or a text that holds one; 0 otherwise.
std::int64_t integerValue(const nlohmann::json& data, const char* key)
{
    if (!data.is_object())
        return 0;
    auto it = data.find(key);
    if (it == data.end())
        return 0;
    if (it->is_number_integer())
        return it->get<std::int64_t>();
    if (it->is_number_float()) {
        const double v = it->get<double>();
        // Floats are truncated toward zero, so 44100.7 gives 44100; the 9.0e18 bound keeps the
        // cast inside the 64-bit range, and NaN, infinities or larger values give 0.
        return std::isfinite(v) && std::abs(v) < 9.0e18 ? static_cast<std::int64_t>(v) : 0;
    }
    if (it->is_string()) {
        const std::string& text = it->get_ref<const std::string&>();
        char* end = nullptr;
        // Text is read as a leading base-10 number: "16000" gives 16000, "16k" gives 16, and "abc"
        // gives 0 because strtoll consumed nothing.
        const long long v = std::strtoll(text.c_str(), &end, 10);
        return end == text.c_str() ? 0 : v;
    }
    if (it->is_boolean())
        return it->get<bool>() ? 1 : 0;
    return 0;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // An empty file gives an empty string, not nullopt; only a file that cannot be opened gives
    // nullopt.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string routeHint(bool earPhone)
{
    return ZQLocalized(earPhone ? "听筒播放中，点击可重新播放" : "扬声器播放中，点击可重新播放");
}

// The assist button offers the other route.
std::string otherRouteTitle(bool earPhone) { return ZQLocalized(earPhone ? "切换扬声器" : "切换听筒"); }

std::string_view categoryFor(bool earPhone)
{
    // The route is chosen only through the session category: play-and-record for the receiver,
    // playback for the loudspeaker.
    return earPhone ? kAudioSessionCategoryPlayAndRecord : kAudioSessionCategoryPlayback;
}

} // namespace

RecorderViewController::RecorderViewController() = default;

RecorderViewController::~RecorderViewController()
{
    // The recorder and the player leave the audio engine as they go; a screen released with its
    // environment finds no run loop left to cancel anything on.
    if (host::AppEnvironment::currentOrNull())
        host::RunLoop::main().cancelAllPerforms(this);
}

// ---- Screen life ----

void RecorderViewController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    LOG_INFO("RecorderViewController-viewDidLoad");
    initUI();
    m_recorderStatus = 0;
    m_repeatCount = 0;
    // The session is set to play-and-record before the recorder is made, and the status and the
    // second count start at 0.
    setAudioSession();
    setupRecorder();
    std::weak_ptr<RecorderViewController> weak = std::static_pointer_cast<RecorderViewController>(shared_from_this());
    // Going to the background stops playback; the observer holds the screen weakly and is removed
    // in viewWillDisappear.
    m_backgroundObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(host::device::kApplicationDidEnterBackgroundNotification), [weak](const host::Notification&) {
            if (auto self = weak.lock())
                self->stopPlay();
        });
}

void RecorderViewController::initUI()
{
    ViewController::setTitle(ZQLocalized("录音检测"));
    setTitle(ZQLocalized("录音检测"));
    setCheckingHint(ZQLocalized("点击下方按钮说话录音，时长1-3秒"));
    setContentImage("luyin");
    // The abnormal button stays hidden until switchSession shows the verdict buttons.
    hiddenAbnormalBtn(true);

    auto container = containerView();
    m_recordBtn = ZQButton::initWithBgColor("5772FF", "4B64EB");
    ButtonCategory::setUpperTitle(*m_recordBtn, ZQLocalized("点击录音"));
    m_recordBtn->setAccessibilityIdentifier("recordBtn");
    std::weak_ptr<host::Object> weak = weak_from_this();
    // The same button starts, stops and replays: record() picks the step from m_recorderStatus.
    m_recordBtn->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = std::dynamic_pointer_cast<RecorderViewController>(weak.lock()))
            self->record();
    });
    container->addSubview(m_recordBtn);
    makeConstraints(*m_recordBtn, [&](ConstraintMaker& make) {
        make.left().equalTo(container).offset(15);
        make.right().equalTo(container).offset(-15);
        make.bottom().equalTo(container).offset(-34);
        make.height().equalTo(44);
    });

    m_recordDurationLabel = Label::create();
    m_recordDurationLabel->setAccessibilityIdentifier("recordDurationLabel");
    container->addSubview(m_recordDurationLabel);
    makeConstraints(*m_recordDurationLabel, [&](ConstraintMaker& make) {
        make.centerX().equalTo(container);
        make.bottom().equalTo(m_recordBtn->topAnchor()).offset(-10);
    });

    // A toggle without a frame of its own: its selected state is the route (selected: the receiver);
    // the assist button is what the operator taps.
    m_switchSessionButton = std::make_shared<Button>(ButtonType::Custom);
    m_switchSessionButton->setTitle(ZQLocalized("切换听筒"), ControlStates::Normal);
    m_switchSessionButton->setTitle(ZQLocalized("切换扬声器"), ControlStates::Selected);
    m_switchSessionButton->setTitleColor(Color::black(), ControlStates::Normal);
    m_switchSessionButton->titleLabel()->setFont(host::ui::Font::system(22));
    m_switchSessionButton->layer()->setBorderColor(Color::black());
    m_switchSessionButton->layer()->setBorderWidth(1);
    m_switchSessionButton->layer()->setCornerRadius(5);
    m_switchSessionButton->setHidden(true);
    // Zero-sized, it shows nothing even once unhidden.
    m_switchSessionButton->setClipsToBounds(true);
    m_switchSessionButton->addTarget(ControlEvent::TouchUpInside, [weak](Control& sender) {
        if (auto self = std::dynamic_pointer_cast<RecorderViewController>(weak.lock()))
            self->switchSession(static_cast<Button&>(sender));
    });
    container->addSubview(m_switchSessionButton);
}

void RecorderViewController::viewDidAppear(bool animated)
{
    AppTestViewController::viewDidAppear(animated);
    announceToStation({{"noNeedSendAudio", 1}});
}

void RecorderViewController::viewWillDisappear(bool animated)
{
    AppTestViewController::viewWillDisappear(animated);
    stopTimer();
    // Pending delayed calls, such as a volume-ramp step, are cancelled here because they are keyed
    // by this screen.
    host::RunLoop::main().cancelAllPerforms(this);
    if (m_audioRecorder) {
        // Each delegate is cleared before stop(), so any finish callback that stop() triggers does
        // not reach this screen.
        m_audioRecorder->setDelegate({});
        m_audioRecorder->stop();
        m_audioRecorder.reset();
    }
    if (m_audioPlayer) {
        m_audioPlayer->setDelegate({});
        m_audioPlayer->stop();
        m_audioPlayer.reset();
    }
    m_backgroundObserver.remove();
    LOG_INFO("RecorderViewController-viewWillDisappear: recorder and player released");
}

void RecorderViewController::backButtonPressed()
{
    stopPlay();
    stopTimer();
    AppTestViewController::backButtonPressed();
}

// ---- Recording ----

bool RecorderViewController::record()
{
    if (!m_audioRecorder) {
        HUDCategory::showErrorWithStatus(ZQLocalized("录音机初始化异常"), kHudSeconds);
        return false;
    }
    // A loaded station tone or a finished recording turns the tap into a replay, not a new
    // recording.
    if (m_haveRemoteAudio || m_recorderStatus == 2) {
        playAudio();
        return true;
    }
    // A second tap while recording stops it; status 2 then starts playback unless in station mode.
    if (m_recorderStatus == 1) {
        stopTimer();
        m_audioRecorder->stop();
        setRecorderStatus(2);
        return true;
    }
    setRecorderStatus(1);
    std::weak_ptr<RecorderViewController> weak = std::static_pointer_cast<RecorderViewController>(shared_from_this());
    // Counts whole seconds on the duration label; record() returns the recorder's own start
    // result.
    m_timer = host::Timer::scheduled(host::Seconds(1.0), true, [weak](host::Timer&) {
        if (auto self = weak.lock())
            self->timerSelector();
    });
    if (!m_audioRecorder->prepareToRecord())
        return false;
    return m_audioRecorder->record();
}

void RecorderViewController::timerSelector()
{
    ++m_repeatCount;
    // The station decides when its recording ends (1002).
    if (!robotCheck() && m_repeatCount > kManualRecordLimit) {
        if (m_audioRecorder)
            m_audioRecorder->stop();
        stopTimer();
        setRecorderStatus(2);
        return;
    }
    m_recordDurationLabel->setText(std::to_string(m_repeatCount));
}

void RecorderViewController::stopTimer()
{
    // With no timer, this only clears the empty pointer.
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

void RecorderViewController::setRecorderStatus(std::int64_t status)
{
    m_recorderStatus = status;
    if (status == 1) {
        ButtonCategory::setUpperTitle(*m_recordBtn, ZQLocalized("录音中,点击停止"));
        m_recordDurationLabel->setText("0");
    } else if (status == 2) {
        m_recordBtn->setHidden(true);
        m_recordDurationLabel->setText("");
        // Station mode stops here: it plays nothing until the station asks for a tone.
        if (!robotCheck()) {
            showRouteTexts();
            setContentImage(playingImage());
            playWith(categoryFor(m_isEarPhone));
        }
    }
}

void RecorderViewController::showRouteTexts()
{
    setCheckingHint(routeHint(m_isEarPhone));
    setAssistButtonTitle(otherRouteTitle(m_isEarPhone));
}

// ---- Routes and playback ----

void RecorderViewController::tapAssistButton()
{
    // The assist button works through the hidden toggle, so the toggle's selected state stays the
    // one record of the route.
    if (m_switchSessionButton)
        switchSession(*m_switchSessionButton);
}

void RecorderViewController::switchSession(Button& sender)
{
    if (!m_hasShowResultBtn) {
        // The verdict is given only by someone who has heard both routes.
        m_hasShowResultBtn = true;
        hiddenAbnormalBtn(false);
        loadNormalBtn();
        m_recordBtn->setHidden(true);
    }
    // Playback stops first, then the route flips and plays again: with m_isEarPhone false the
    // toggle becomes selected, the receiver plays, and the assist title then offers the
    // loudspeaker.
    stopPlay();
    sender.setSelected(!sender.isSelected());
    m_isEarPhone = sender.isSelected();
    playWith(categoryFor(m_isEarPhone));
    showRouteTexts();
}

std::shared_ptr<AudioPlayer> RecorderViewController::audioPlayer()
{
    // While a station tone is loaded, this returns the tone player, since it is kept in the same
    // member.
    if (m_audioPlayer)
        return m_audioPlayer;
    // A new player plays the recording file once (zero extra loops); a failure is reported to
    // telemetry and returns null.
    auto player = AudioPlayer::create(getRecorderFile());
    if (!player.ok()) {
        LOG_ERROR("创建播放器过程中发生错误，错误信息：{}", player.error().reason);
        hitRecorderFail("创建播放器错误", {{"reason", player.error().reason}});
        return nullptr;
    }
    m_audioPlayer = player.value();
    m_audioPlayer->setNumberOfLoops(0);
    m_audioPlayer->setDelegate(std::static_pointer_cast<RecorderViewController>(shared_from_this()));
    return m_audioPlayer;
}

void RecorderViewController::playWith(std::string_view category)
{
    auto player = audioPlayer();
    if (!player) {
        HUDCategory::showErrorWithStatus(ZQLocalized("播放器初始化异常"), kHudSeconds);
        LOG_ERROR("播放器初始化异常");
        return;
    }
    auto& session = AudioSession::sharedInstance();
    // Category and activation failures are only logged; playback is still attempted.
    if (auto r = session.setCategory(category); r.ok())
        LOG_INFO("设置会话Category成功");
    else
        LOG_ERROR("设置会话失败{}", r.error().reason);
    if (auto r = session.setActive(true); !r.ok())
        LOG_ERROR("切换session error : {}", r.error().reason);
    LOG_INFO("playback route: {}", session.currentOutputPort());
    // In station mode, playback is handed to the volume ramp after kStationPlayDelay; the delayed
    // call is keyed by this screen, so cancelAllPerforms(this) can stop it.
    if (robotCheck()) {
        std::weak_ptr<RecorderViewController> weak = std::static_pointer_cast<RecorderViewController>(shared_from_this());
        host::RunLoop::main().performAfterDelay(this, "graduallyTurnUpVolumeAndPlay", host::Seconds(kStationPlayDelay),
                                                [weak] {
                                                    if (auto self = weak.lock())
                                                        self->graduallyTurnUpVolumeAndPlay();
                                                });
        return;
    }
    player->prepareToPlay();
    player->play();
    setContentImage(playingImage());
}

void RecorderViewController::playAudio()
{
    if (m_audioPlayer && m_audioPlayer->isPlaying())
        m_audioPlayer->stop();
    // Rewinding to 0 makes every replay start from the beginning, whether or not it was playing.
    if (m_audioPlayer)
        m_audioPlayer->setCurrentTime(0);
    playWith(categoryFor(m_isEarPhone));
}

void RecorderViewController::stopPlay()
{
    // Does nothing when the player is absent or already stopped; the player itself is kept for the
    // next replay.
    if (m_audioPlayer && m_audioPlayer->isPlaying()) {
        m_audioPlayer->stop();
        m_audioPlayer->setCurrentTime(0);
        LOG_INFO("stopPlay");
    }
}

bool RecorderViewController::reloadPlayer()
{
    auto path = host::Bundle::main().pathForResource("1KHZ-10s", "mp3");
    // A missing file becomes an error value, so both failures take the same logging and telemetry
    // path and the current player is left untouched.
    auto player = path ? AudioPlayer::create(*path)
                       : host::ErrorOr<std::shared_ptr<AudioPlayer>>(host::Error{-43, "1KHZ-10s.mp3 is not in the bundle"});
    if (!player.ok()) {
        LOG_ERROR("创建播放器过程中发生错误，错误信息：{}", player.error().reason);
        hitRecorderFail("创建播放器错误", {{"reason", player.error().reason}});
        return false;
    }
    // The old player is detached before it is replaced, so its finish callback cannot release the
    // new tone through audioPlayerDidFinishPlaying.
    if (m_audioPlayer) {
        m_audioPlayer->setDelegate({});
        m_audioPlayer->stop();
    }
    m_audioPlayer = player.value();
    m_audioPlayer->setNumberOfLoops(-1);
    m_audioPlayer->setDelegate(std::static_pointer_cast<RecorderViewController>(shared_from_this()));
    return true;
}

Slider* RecorderViewController::volumeViewSlider()
{
    if (!m_volumeView)
        m_volumeView = std::make_shared<VolumeView>();
    // The slider is found by its type name among the volume view's subviews; the result is null
    // when no subview has that name.
    for (const auto& view : m_volumeView->subviews())
        if (view->typeName() == "MPVolumeSlider")
            return dynamic_cast<Slider*>(view.get());
    return nullptr;
}

void RecorderViewController::graduallyTurnUpVolumeAndPlay()
{
    auto* slider = volumeViewSlider();
    auto player = m_audioPlayer;
    // Every path ends in sendStartRes, so the station gets one reply; without a player it is told
    // the play failed.
    if (!player) {
        m_hasPlayNormal = false;
        sendStartRes();
        return;
    }
    if (!slider) {
        // Without a slider, the tone plays at the current volume.
        LOG_INFO("获取不到volumeViewSlider");
        player->prepareToPlay();
        m_hasPlayNormal = player->play();
        sendStartRes();
        return;
    }
    // Each step adds kVolumeStep, fires the slider's TouchUpInside actions and calls this again
    // after kVolumeStepDelay, until the slider reads exactly 1.0; only then does the tone start
    // and the reply go out.
    if (slider->value() != 1.0) {
        slider->setValue(slider->value() + kVolumeStep);
        slider->sendActionsForControlEvents(ControlEvent::TouchUpInside);
        LOG_INFO("调节音量 ->{:.3f}", slider->value());
        std::weak_ptr<RecorderViewController> weak = std::static_pointer_cast<RecorderViewController>(shared_from_this());
        host::RunLoop::main().performAfterDelay(this, "graduallyTurnUpVolumeAndPlay", host::Seconds(kVolumeStepDelay),
                                                [weak] {
                                                    if (auto self = weak.lock())
                                                        self->graduallyTurnUpVolumeAndPlay();
                                                });
        return;
    }
    LOG_INFO("调节音量=1 可播放了");
    LOG_INFO("Header信息{}，operationId：{}", nlohmann::json::binary(m_startArguHeaderData).dump(), m_operationId);
    player->prepareToPlay();
    m_hasPlayNormal = player->play();
    sendStartRes();
}

void RecorderViewController::sendStartRes()
{
    // Uses the header and operation id saved when the tone request arrived: 1 when play() started,
    // 2 otherwise.
    reply(m_startArguHeaderData, m_operationId, m_hasPlayNormal ? 1 : 2);
}

void RecorderViewController::reply(const std::vector<std::uint8_t>& header, std::int64_t operationId, int result,
                                   const nlohmann::json& extra)
{
    std::string text;
    try {
        // dump() throws on text that is not valid UTF-8; the reply is then dropped after logging,
        // and the station gets nothing for this operation.
        text = station_reply::operationReply(result, operationId, extra).dump(4);
    } catch (const nlohmann::json::exception& e) {
        LOG_ERROR("机器人质检：{}", e.what());
        return;
    }
    // The reply travels as a JSON string holding the indented text, not as a JSON object.
    sendResToPC(header, nlohmann::json(text));
}

// ---- Session, recorder, files ----

void RecorderViewController::setAudioSession()
{
    auto& session = AudioSession::sharedInstance();
    // Each of the three steps is tried even when an earlier one failed; a failure shows a HUD and
    // is logged.
    if (auto r = session.setCategory(kAudioSessionCategoryPlayAndRecord); !r.ok()) {
        HUDCategory::showErrorWithStatus("set category failed", kHudSeconds);
        LOG_ERROR("set category failed {}", r.error().reason);
    }
    if (auto r = session.setMode(kAudioSessionModeDefault); !r.ok()) {
        HUDCategory::showErrorWithStatus("set mode failed", kHudSeconds);
        LOG_ERROR("set mode failed {}", r.error().reason);
    }
    if (auto r = session.setActive(true); !r.ok()) {
        HUDCategory::showErrorWithStatus("set session failed", kHudSeconds);
        LOG_ERROR("set session failed {}", r.error().reason);
    }
}

std::filesystem::path RecorderViewController::recordFileDirecroryPath() const
{
    return host::AppEnvironment::current().container().documents() / "RecordFile";
}

std::filesystem::path RecorderViewController::getRecorderFile() const
{
    const auto dir = recordFileDirecroryPath();
    std::error_code ec;
    // The directory is made on each call and its error is ignored; the file name is fixed, so each
    // recording overwrites the last.
    std::filesystem::create_directories(dir, ec);
    return dir / "ZJRecord.wav";
}

nlohmann::json RecorderViewController::getAudioSettingWithCAF() const
{
    nlohmann::json settings = nlohmann::json::object();
    settings[kAVEncoderAudioQualityKey] = 0;
    // Zero means the station gave no usable value, so defaults fill in: 16 for bit rate, 2
    // channels and 44100 Hz. A station sampleRate of "16000" thus records at 16000.0.
    settings[kAVEncoderBitRateKey] = m_bitRate ? m_bitRate : 16;
    settings[kAVNumberOfChannelsKey] = m_channel ? m_channel : 2;
    settings[kAVSampleRateKey] = m_sampleRate ? static_cast<double>(m_sampleRate) : 44100.0;
    settings[kAVLinearPCMBitDepthKey] = 16;
    settings[kAVLinearPCMIsNonInterleaved] = false;
    settings[kAVLinearPCMIsFloatKey] = false;
    settings[kAVLinearPCMIsBigEndianKey] = false;
    // The format id is set only for "wav" or "aac"; any other or absent encode leaves it out of
    // the settings.
    if (m_encode == "wav")
        settings[kAVFormatIDKey] = kAudioFormatIdLinearPCM;
    else if (m_encode == "aac")
        settings[kAVFormatIDKey] = kAudioFormatIdMPEG4AAC;
    return settings;
}

void RecorderViewController::setupRecorder()
{
    const auto file = getRecorderFile();
    if (m_audioRecorder) {
        m_audioRecorder->setDelegate({});
        m_audioRecorder->stop();
        m_audioRecorder.reset();
    }
    std::error_code ec;
    // The old file is deleted before the recorder is made, so the file holds only what the new
    // recorder writes.
    if (std::filesystem::remove(file, ec))
        LOG_INFO("setupRecorder 已删除原录音");
    auto recorder = AudioRecorder::create(file, getAudioSettingWithCAF());
    // On failure m_audioRecorder stays empty, and the next record() shows the initialization
    // error.
    if (!recorder.ok()) {
        LOG_ERROR("创建录音机对象时发生错误，错误信息：{}", recorder.error().reason);
        return;
    }
    m_audioRecorder = recorder.value();
    m_audioRecorder->setMeteringEnabled(true);
    m_audioRecorder->setDelegate(std::static_pointer_cast<RecorderViewController>(shared_from_this()));
}

void RecorderViewController::reset()
{
    m_recorderStatus = 0;
    m_repeatCount = 0;
    m_recordDurationLabel->setText("");
    stopPlay();
    setAudioSession();
    setupRecorder();
    // Dropping the player makes the next playback open the new recording.
    if (m_audioPlayer) {
        m_audioPlayer->setDelegate({});
        m_audioPlayer.reset();
    }
}

std::optional<std::string> RecorderViewController::saveFile(std::string_view data, std::string_view fileSuffix)
{
    auto relative = ZQFileManager::saveFile(data, fileSuffix);
    if (!relative)
        return std::nullopt;
    LOG_INFO("录音保存成功，文件名：{}，大小：{:.2f}MB", *relative, static_cast<double>(data.size()) / (1024.0 * 1024.0));
    // Returns the station address of the saved relative path, or nullopt when saving failed.
    return ZQFileManager::stationFileURL(*relative);
}

void RecorderViewController::releaseRemoteAudio()
{
    m_haveRemoteAudio = false;
    // With the tone player gone, the next audioPlayer() call opens the recording again.
    if (m_audioPlayer) {
        m_audioPlayer->setDelegate({});
        m_audioPlayer->stop();
        m_audioPlayer.reset();
    }
}

// ---- The station ----

void RecorderViewController::handlePCOperation(const host::Notification& notification)
{
    const auto& info = notification.userInfo;
    const std::int64_t operationId = host::value::intOf(info, kOperationIdKey);
    const auto header = station_reply::headerOf(info);
    const nlohmann::json* found = host::value::find(info, kOperationDataKey);
    // Data that is missing or not an object becomes an empty object, so every format field reads 0
    // and the defaults apply.
    const nlohmann::json data = found && found->is_object() ? *found : nlohmann::json::object();
    LOG_INFO("开始记录数据：{}", operationId);

    int result = 1;
    nlohmann::json extra = nlohmann::json::object();
    switch (operationId) {
    case kOperationStartRecording: {
        m_bitRate = integerValue(data, "bitRate");
        m_channel = integerValue(data, "channel");
        m_sampleRate = integerValue(data, "sampleRate");
        auto encode = data.find("encode");
        // An encode that is not a text is treated as absent.
        m_encode = encode != data.end() && encode->is_string() ? std::optional(encode->get<std::string>()) : std::nullopt;
        // A station tone still loaded would make record() replay it and answer 1 with nothing
        // recorded: the tone goes first.
        if (m_haveRemoteAudio)
            releaseRemoteAudio();
        setupRecorder();
        // A leftover take is cleared first; reset() builds the recorder again, so record() begins
        // a new take from status 0.
        if (m_recorderStatus != 0)
            reset();
        result = record() ? 1 : 2;
        break;
    }
    case kOperationStopAndServe: {
        bool stoppedHere = false;
        // record() in status 1 stops the take and returns true; the answer is 1 only when the stop
        // happened here and the file was saved. A take not running when the request arrives, or an
        // unreadable file, is answered 2.
        if (m_recorderStatus == 1)
            stoppedHere = record();
        result = 2;
        if (auto fileData = readWholeFile(getRecorderFile())) {
            LOG_INFO("录音文件length = {} {:.2f}KB", fileData->size(), static_cast<double>(fileData->size()) / 1024.0);
            auto url = saveFile(*fileData, "wav");
            if (!url)
                LOG_ERROR("保存失败");
            else
                ZQDownloader().download(*url);
            if (stoppedHere && url)
                result = 1;
            // extra carries the file address (empty when saving failed) and the rate, 44100 when
            // the station gave none.
            extra["filePath"] = url.value_or("");
            extra["rate"] = m_sampleRate ? m_sampleRate : 44100;
        }
        break;
    }
    case kOperationToneByReceiver:
    case kOperationToneByLoudspeaker: {
        // The header and id are kept for the deferred reply from sendStartRes.
        m_startArguHeaderData = header;
        m_operationId = operationId;
        if (!reloadPlayer()) {
            // The station waits for a reply to every request: one that cannot play says so.
            result = 2;
            break;
        }
        m_haveRemoteAudio = true;
        const bool wantsReceiver = operationId == kOperationToneByReceiver;
        // A route change goes through switchSession, which plays; otherwise record() replays
        // because m_haveRemoteAudio is set. In station mode either path ends in the volume ramp,
        // which sends the reply.
        if (m_isEarPhone != wantsReceiver)
            switchSession(*m_switchSessionButton);
        else
            record();
        // Answered by sendStartRes once the tone plays.
        return;
    }
    case kOperationStopTone:
    case kOperationStopToneToo:
        // The tone player is stopped but kept; clearing the flag makes the next record() decide by
        // status again.
        stopPlay();
        m_haveRemoteAudio = false;
        break;
    // Unknown operations are answered 1 with an empty extra.
    default:
        break;
    }
    if (result != 1)
        LOG_ERROR("robotic error = {}", operationId);
    reply(header, operationId, result, extra);
}

// ---- Verdicts ----

void RecorderViewController::testPass()
{
    testPassWithType(TestResultType::Operator);
    // The verdict is recorded first, then the recording is backed up with the outcome.
    backupRecorder(true);
}

void RecorderViewController::testFailed()
{
    testFailedWithType(TestResultType::Operator);
    backupRecorder(false);
}

void RecorderViewController::backupRecorder(bool success)
{
    auto record = std::make_shared<ZQCertifyRecorderItemModel>();
    record->setTime(certifyTimeNow());
    const std::string copy = certifyRecorderFilePath(*record->time());
    std::error_code ec;
    // Any earlier copy at that path is removed; the path is stored only when the copy succeeded,
    // so the model may carry no file.
    std::filesystem::remove(copy, ec);
    if (std::filesystem::copy_file(getRecorderFile(), copy, ec) && !ec)
        record->setRecoderFilePath(copy);
    record->setIsSuccess(success);
    auto action = std::make_shared<KelvoRequestAction>();
    action->setPayload(KelvoPayload(record));
    // The screen is passed as the receiver of the request's answer.
    KelvoRedux::requestForUrl(std::dynamic_pointer_cast<KelvoReceiveActionProtocol>(shared_from_this()),
                              kCertifyBackupRecorderRoute, action);
}

void RecorderViewController::hitRecorderFail(const std::string& type, const nlohmann::json& para)
{
    ZQTestFailEvent::track(kHitRecorderFailEvent, type, para);
}

// ---- Callbacks ----

void RecorderViewController::audioRecorderDidFinishRecording(AudioRecorder& recorder, bool successfully)
{
    LOG_INFO("录音结束 ： {}", successfully ? 1 : 0);
    m_switchSessionButton->setHidden(false);
    if (!successfully)
        hitRecorderFail("录音结束0", nlohmann::json::object());
    std::error_code ec;
    // A file size that cannot be read is logged as 0.
    const auto size = std::filesystem::file_size(recorder.url(), ec);
    const auto bytes = ec ? 0 : static_cast<long long>(size);
    LOG_INFO("录音文件length = {} {:.2f}KB", bytes, static_cast<double>(bytes) / 1024.0);
}

void RecorderViewController::audioRecorderEncodeErrorDidOccur(AudioRecorder&, const host::Error& error)
{
    LOG_ERROR("录音出错 ： {}", error.reason);
    m_switchSessionButton->setHidden(false);
    hitRecorderFail("录音出错", {{"reason", error.reason}});
}

void RecorderViewController::audioPlayerDidFinishPlaying(AudioPlayer&, bool successfully)
{
    LOG_INFO("播放结束 ： {}", successfully ? 1 : 0);
    setContentImage(m_isEarPhone ? "receiver_normal" : "speaker_normal");
    // A finished tone is released, so the next replay plays the recording.
    if (m_haveRemoteAudio)
        releaseRemoteAudio();
}

void RecorderViewController::audioPlayerDecodeErrorDidOccur(AudioPlayer&, const host::Error& error)
{
    LOG_ERROR("播放错误 ：{}", error.reason);
    // A tone that cannot be decoded is released the same way.
    if (m_haveRemoteAudio)
        releaseRemoteAudio();
}
