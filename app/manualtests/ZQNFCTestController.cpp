/*
 * Runs the NFC item: viewDidLoad adds a "检测" button and starts a tag-reading session, and the
 * button starts another. On iOS 13 or later with reading available, the first non-empty detection
 * keeps the first tag, plays two system sounds, ends the session and passes the item. Older
 * systems get an alert whose confirm button leaves the screen. m_tagSession is kept so that the
 * detection can end it.
 */
#include "app/manualtests/ZQNFCTestController.h"

#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "host/device/Handset.h"
#include "host/graphics/Font.h"
#include "host/ui/AlertController.h"
#include "host/ui/NavigationController.h"

using namespace host::ui;

namespace {
int majorVersion()
{
    // std::stoi reads the leading number, so "13.4" gives 13; a version it cannot parse gives 0,
    // which fails every version check here.
    try {
        return std::stoi(host::device::Handset::current().systemVersion());
    } catch (...) {
        return 0;
    }
}
} // namespace

bool ZQNFCTestController::isSupportNFC()
{
    // The threshold here is 11, while doTagCheck starts a session only from 13 on.
    return majorVersion() >= 11 && host::device::Handset::current().nfcReadingAvailable();
}

void ZQNFCTestController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    setupUI();
    doTagCheck();
}

void ZQNFCTestController::setupUI()
{
    ViewController::setTitle(ZQLocalized("苹果NFC检测"));
    setTitle(ZQLocalized("苹果NFC检测"));
    setCheckingHint(ZQLocalized("请把手机靠近标签"));
    setContentImage("nfc_check");
    m_checkButton = std::make_shared<Button>(ButtonType::Custom, Rect{0, 0, 68, 40});
    m_checkButton->setTitle(std::string("检测"), ControlStates::Normal);
    m_checkButton->setTitleColor(ColorCategory::zq_colorWithHexString("#64739C", 1), ControlStates::Normal);
    m_checkButton->titleLabel()->setFont(Font::system(16));
    m_checkButton->layer()->setBorderWidth(1);
    m_checkButton->layer()->setBorderColor(ColorCategory::zq_colorWithHexString("#A0A5C1", 1));
    m_checkButton->layer()->setCornerRadius(4);
    m_checkButton->setTitleEdgeInsets(EdgeInsets{12, 16, 12, 16});
    // The button is centred horizontally at a fixed height of 500 points.
    m_checkButton->setCenter({view()->bounds().width() / 2, 480 + 20});
    std::weak_ptr<host::Object> weak = weak_from_this();
    // Each tap starts a fresh check, replacing m_tagSession.
    m_checkButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = std::dynamic_pointer_cast<ZQNFCTestController>(weak.lock()))
            self->doTagCheck();
    });
    view()->addSubview(m_checkButton);
}

void ZQNFCTestController::doTagCheck()
{
    auto& phone = host::device::Handset::current();
    if (majorVersion() >= 13) {
        if (!phone.nfcReadingAvailable())
            return; // the operator judges with the abnormal button
        std::weak_ptr<host::Object> weak = weak_from_this();
        // ISO 14443 and ISO 15693 tags; the callbacks come on the main queue.
        m_tagSession = phone.beginNfcSession(
            [weak](const std::vector<host::device::NfcTag>& tags) {
                if (auto self = std::dynamic_pointer_cast<ZQNFCTestController>(weak.lock()))
                    self->tagReaderSessionDidDetectTags(tags);
            },
            [](int) {});
        // The alert message is set only when a session was actually made.
        if (m_tagSession)
            m_tagSession->setAlertMessage("读取卡片，请将卡片靠近手机");
        return;
    }
    auto alert = AlertController::create(ZQLocalized("不支持的设备"), ZQLocalized("NFC检测只适用于iPhone7及iOS13以上的手机"));
    std::weak_ptr<host::Object> weak = weak_from_this();
    alert->addAction(AlertAction::create(ZQLocalized("确认"), AlertActionStyle::Default, [weak](AlertAction&) {
        auto self = std::dynamic_pointer_cast<ZQNFCTestController>(weak.lock());
        // Confirm leaves the screen only when it sits in a navigation controller.
        if (self && self->navigationController())
            self->navigationController()->popViewController(true);
    }));
    presentViewController(alert, true);
}

void ZQNFCTestController::tagReaderSessionDidDetectTags(const std::vector<host::device::NfcTag>& tags)
{
    // An empty detection changes nothing and leaves the session reading.
    if (tags.empty())
        return;
    m_currentTag = tags.front();
    auto& phone = host::device::Handset::current();
    // 4095 is the vibration; both sounds are only feedback for the operator.
    phone.playSystemSound(4095); // the vibration
    phone.playSystemSound(1007);
    // The session is ended after the first read, so the item passes only once.
    if (m_tagSession)
        m_tagSession->invalidate();
    testPassWithType(TestResultType::Operator);
}
