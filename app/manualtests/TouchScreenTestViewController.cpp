/*
 * Runs the touch-screen item around a VrkSignatureView grid. viewDidLoad builds the grid and a
 * guide container, either through the registered nib builder or directly, routes the grid's
 * outcome back through a forwarder, and starts the test at once. testDone receives the grid's
 * outcome of 1 or 2 and records the operator's verdict. snapshot then archives the screen's JPEG
 * through backupSnapShot and uploads it, and handleTouchUploadReply handles the upload reply on
 * main. In station mode the screen announces the cell centres after the grid's first layout.
 * handlePCOperation answers the station from the grid's live state instead of waiting for
 * testDone.
 */
#include "app/manualtests/TouchScreenTestViewController.h"

#include "app/baselib/KelvoFileManager.h"
#include "app/baselib/KelvoRedux.h"
#include "app/baselib/KelvoRequestAction.h"
#include "app/baselib/ZQCertifyEvidence.h"
#include "app/baselib/ZQCertifyTouchItemModel.h"
#include "app/core/DataManager.h"
#include "app/core/ImageCategory.h"
#include "app/core/JsonModel.h"
#include "app/core/StationNotifications.h"
#include "app/core/Util.h"
#include "app/request/OSSUploadManager.h"
#include "app/request/UploadImageResultModel.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/StringCategoryAdditions.h"
#include "app/sharedui/ViewCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQToast.h"
#include "app/station/ZQFileManager.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/Value.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Nib.h"
#include "host/ui/Screen.h"

#include <cmath>
#include <cstdio>
#include <fstream>

using namespace host::ui;

namespace {

// The grid's target: forwards the outcome to the screen without keeping the screen alive (the grid is
// the screen's own view).
class GridOutcomeForwarder : public host::Object {
public:
    // Holds the screen only weakly, so once the screen is gone, forward does nothing.
    explicit GridOutcomeForwarder(std::weak_ptr<TouchScreenTestViewController> screen) : m_screen(std::move(screen)) {}
    void forward(const VrkSignatureView& grid)
    {
        // An outcome of 0 (none set yet) becomes nullopt, which testDone ignores; any non-zero
        // value passes through unchanged.
        if (auto screen = m_screen.lock())
            screen->testDone(grid.outcome() ? std::optional<int>(grid.outcome()) : std::nullopt);
    }

private:
    std::weak_ptr<TouchScreenTestViewController> m_screen;
};

// The raw reply is always stored under "OSSScreenTouchImageUrl", even when it does not parse. Only
// a parsed reply with an accepted URL updates the "TouchScreen" screenshot in DataManager.
void handleTouchUploadReply(const std::string& reply)
{
    auto model = JsonModel::fromJsonString<UploadImageResultModel>(reply);
    if (!model.ok()) {
        LOG_ERROR("UploadImageResultModel error = {}", model.error().reason);
    } else if (auto url = (*model)->acceptedUrl()) {
        DataManager::sharedInstance().updateScreenshotWithAppCode("TouchScreen", *url, 1);
    } else {
        LOG_ERROR("屏幕检测图片url错误:{}", reply);
    }
    Util::saveForKeyWithStringValue("OSSScreenTouchImageUrl", reply);
}

} // namespace

TouchScreenTestViewController::TouchScreenTestViewController() = default;

TouchScreenTestViewController::~TouchScreenTestViewController() = default;

void TouchScreenTestViewController::registerNib()
{
    // The builder returns the guide before the grid. It fills the owner's outlets only when the
    // owner is this screen class; any other owner just gets the two views.
    Nib::registerNib(std::string(kTouchScreenNibName), [](host::Object* owner) {
        auto grid = std::make_shared<VrkSignatureView>();
        auto guide = View::create();
        guide->setBackgroundColor(Color::white());
        if (auto* screen = dynamic_cast<TouchScreenTestViewController*>(owner)) {
            screen->setDrawview(grid);
            screen->setMMainContainer(guide);
        }
        return std::vector<std::shared_ptr<View>>{guide, grid};
    });
}

void TouchScreenTestViewController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    // The nib is instantiated only while an outlet is still empty. Each outlet the nib leaves
    // empty is then created directly, so both are set from here on.
    if (!m_drawview || !m_mainContainer) {
        if (auto nib = Nib::nibWithName(kTouchScreenNibName))
            nib->instantiate(this);
    }
    if (!m_drawview)
        m_drawview = std::make_shared<VrkSignatureView>();
    if (!m_mainContainer)
        m_mainContainer = View::create();
    auto& root = *view();
    // The container is added before the grid, so the grid lies above it. The container takes the
    // frame of the base class's content area.
    root.addSubview(m_mainContainer);
    m_mainContainer->setFrame(containerView()->frame());
    root.addSubview(m_drawview);

    initUI();
    // The forwarder gets a weak reference to this screen, so the grid's target does not keep the
    // screen alive.
    auto self = std::static_pointer_cast<TouchScreenTestViewController>(shared_from_this());
    auto forwarder = std::make_shared<GridOutcomeForwarder>(self);
    m_drawview->addTarget(forwarder, [](host::Object& target, ZQTargetView& sender) {
        static_cast<GridOutcomeForwarder&>(target).forward(static_cast<VrkSignatureView&>(sender));
    });

    // These shown and hidden states are the page's resting layout; startTest, called at the end,
    // flips them straight away.
    navView()->setHidden(false);
    m_mainContainer->setHidden(false);
    m_drawview->setHidden(true);
    // Station mode is passed to the grid before setupUI builds its subviews.
    m_drawview->setRobotCheck(robotCheck());
    m_drawview->setupUI();
    // The grid is pinned to the root and shrunk by the safe-area top and bottom when gridInsets
    // returns them, and by zero otherwise. pointOf adds the same top inset back when it reports
    // centres.
    const EdgeInsets insets = VrkSignatureView::gridInsets();
    makeConstraints(*m_drawview, [&](ConstraintMaker& make) {
        make.left().right().equalTo(&root);
        make.top().equalTo(&root).offset(insets.top);
        make.bottom().equalTo(&root).offset(-insets.bottom);
    });
    startTest();
}

void TouchScreenTestViewController::initUI()
{
    setTitle(ZQLocalized("触摸功能"));
    ViewController::setTitle(ZQLocalized("触摸功能"));
    setHintTitle(ZQLocalized("沿画面中格子划线"));
    setCheckingHint(ZQLocalized("颜色填充格子表示屏幕正常，反之异常"));
    setContentImage("touchscreen");
    std::weak_ptr<host::Object> weak = weak_from_this();
    customizeDefaultBtn([&](ZQButton& button) {
        // A start button instead of "异常" (not seen in normal use: the test starts at once).
        button.setBgColor("5772FF", "4B64EB");
        // The default button's earlier targets are removed, so a tap does only what the two
        // targets added below do.
        ButtonCategory::setUpperTitle(button, ZQLocalized("点击检测"));
        button.removeAllTargets(ControlEvent::TouchUpInside);
        button.addTarget(ControlEvent::TouchUpInside, [&button](Control&) { button.pressTouchUpInside(); });
        // The second target holds the screen weakly and restarts the test through startTest.
        button.addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto self = std::dynamic_pointer_cast<TouchScreenTestViewController>(weak.lock()))
                self->startTest();
        });
        // The button is as wide as the screen less 30, e.g. 345 on a 375-point screen.
        updateConstraints(button, [&](ConstraintMaker& make) { make.width().equalTo(Screen::main().width() - 30); });
    });
}

void TouchScreenTestViewController::startTest()
{
    // Hides the navigation bar, the guide and the base content area, leaving the grid alone on
    // screen.
    navView()->setHidden(true);
    m_mainContainer->setHidden(true);
    containerView()->setHidden(true);
    m_drawview->setHidden(false);
    // Outside station mode only the countdown runs; when it ends, the grid fails the item.
    if (!robotCheck()) {
        m_drawview->startTimeDown();
        return;
    }
    std::weak_ptr<host::Object> weak = weak_from_this();
    // Station mode has no countdown. The block goes to the grid, which calls it once from its next
    // layoutSubviews with every cell centre; setNeedsLayout below asks for that layout.
    m_drawview->setResPCblock([weak](const nlohmann::json& points) {
        auto self = std::dynamic_pointer_cast<TouchScreenTestViewController>(weak.lock());
        if (!self)
            return;
        const auto& screen = Screen::main();
        // The main screen's size is sent with the centres as whole numbers, e.g. a width of 375.0
        // is sent as 375.
        self->announceToStation({{"coordinates", points},
                                 {"width", static_cast<std::int64_t>(screen.width())},
                                 {"height", static_cast<std::int64_t>(screen.height())}});
    });
    m_drawview->setNeedsLayout();
}

void TouchScreenTestViewController::viewWillAppear(bool animated)
{
    AppTestViewController::viewWillAppear(animated);
    host::device::Handset::current().setProximityMonitoringEnabled(false);
}

void TouchScreenTestViewController::testDone(std::optional<int> outcome)
{
    // A nullopt outcome (the grid's outcome was 0) is dropped and takes no snapshot.
    if (!outcome)
        return;
    if (*outcome == VrkSignatureView::kFailed) {
        testFailedWithType(TestResultType::Operator);
    } else if (*outcome == VrkSignatureView::kAllTouched) {
        // In station mode an all-touched grid records no verdict here, because operation 1007
        // gives the verdict. The pass toast shows in both modes.
        if (!robotCheck())
            testPass();
        ZQToast::showPassIn(*view());
    } else {
        // Any outcome other than 1 or 2 stops here, so only those two lead to a snapshot.
        return;
    }
    // success is true only for kAllTouched, so a failure is archived as unsuccessful.
    snapshot(*outcome == VrkSignatureView::kAllTouched);
}

std::optional<std::vector<std::uint8_t>> TouchScreenTestViewController::snapshotData()
{
    // Captures the screen's view together with the status bar; if that fails, the result is
    // nothing.
    auto image = ViewCategory::snapshotWithStatusBar(*view());
    if (!image)
        return std::nullopt;
    auto data = host::ui::jpegData(*image, 1.0);
    // Recompression starts at 122880 bytes: a 150000-byte JPEG goes through compressImage, while a
    // 122879-byte one is kept as it is.
    if (data.size() >= kSnapshotLimit)
        data = ImageCategory::compressImage(*image, 100);
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

void TouchScreenTestViewController::snapshot(bool success)
{
    auto data = snapshotData();
    // A screenshot that cannot be drawn skips both the archive and the upload, and the verdict
    // already given stands.
    if (!data) {
        LOG_WARN("触摸屏截图失败");
        return;
    }
    // The archive is written from the same bytes before the upload starts.
    backupSnapShot(success, *data);
    std::weak_ptr<host::Object> weak = weak_from_this();
    OSSUploadManager::create()->uploadToALiData(
        std::move(*data), StringCategoryAdditions::uploadImageName(), "TouchScreen",
        [](const std::string& reply) {
            // The storage client answers on its own thread; the results list is written on main only,
            // one reply after the other in the order they arrived.
            host::DispatchQueue::main().async([reply] { handleTouchUploadReply(reply); });
        },
        nullptr);
}

void TouchScreenTestViewController::backupSnapShot(bool success, const std::vector<std::uint8_t>& data)
{
    auto record = std::make_shared<ZQCertifyTouchItemModel>();
    record->setImei(Util::deStringValueForKey("IMEI"));
    record->setTime(certifyTimeNow());
    record->setIsSuccess(success);
    // The file path is derived from the record's time, so the record and its file share one
    // timestamp.
    const std::string path = certifyScreenTouchFilePath(*record->time());
    // If createFile gives a path, it is stored on the record even when empty, and the bytes are
    // written only to a non-empty path, replacing any earlier file. If it gives nothing, the
    // record goes out without a file path.
    if (auto created = KelvoFileManager::createFile(path, false)) {
        record->setScreenShotFilePath(*created);
        if (!created->empty()) {
            std::ofstream out(*created, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        }
    }
    auto action = std::make_shared<KelvoRequestAction>();
    action->setPayload(KelvoPayload(record));
    // This screen, through its KelvoReceiveActionProtocol side, receives the answer to the archive
    // request.
    KelvoRedux::requestForUrl(std::dynamic_pointer_cast<KelvoReceiveActionProtocol>(shared_from_this()),
                              kCertifyBackupScreenTouchRoute, action);
}

void TouchScreenTestViewController::handlePCOperation(const host::Notification& notification)
{
    const auto operationId = host::value::intOf(notification.userInfo, kOperationIdKey);
    // 1014 replies with result 1 and the centres of the cells not yet touched, which is an empty
    // array once every cell is touched.
    if (operationId == kOperationUntouched) {
        const auto untouched = m_drawview->getUntouchedCoor();
        LOG_INFO("getUntouchedCoor = {}", untouched.dump());
        replyToOperation(notification.userInfo, 1, {{"coordinates", untouched}});
    } else if (operationId == kOperationFinish) {
        // url stays empty when the snapshot cannot be drawn or saved, and the reply still goes out
        // with that empty filePath.
        std::string url;
        if (auto jpeg = snapshotData()) {
            auto saved = ZQFileManager::saveFile(std::string_view(reinterpret_cast<const char*>(jpeg->data()), jpeg->size()), "jpg");
            if (saved)
                url = ZQFileManager::stationFileURL(*saved);
        }
        // The station's verdict comes from the grid as it stands, not from testDone, and nothing
        // is archived or uploaded here. The reply is 1 when every cell is touched and 2 otherwise.
        const bool all = m_drawview->isAllBlockTouched();
        if (all)
            testPassWithType(TestResultType::Station);
        else
            testFailedWithType(TestResultType::Station);
        replyToOperation(notification.userInfo, all ? 1 : 2, {{"filePath", url}});
    } else {
        // Any other operation fails the item through testDone, which records an operator failure
        // and uploads a screenshot; then the reply is 2.
        testDone(VrkSignatureView::kFailed);
        replyToOperation(notification.userInfo, 2);
    }
}
