#pragma once
// The last screen of an inspection: the report number as a QR code (channel switch "isQRCode") or as
// a Code 128 barcode with the operator's number, for the site's scanners. It takes the look of the
// station's finish notice when the station asks for the shunt (colour, model line, full brightness),
// sends the number to the certify archive on the barcode path, and keeps the number under the plain
// keys the quality-check screen restores it from after a restart and the home screen re-shows.
#include "app/baselib/KelvoReceiveActionProtocol.h"
#include "app/baselib/ZQCertifyEvidence.h"
#include "app/identity/ViewControllerPreviewing.h"
#include "app/sharedui/ZQBaseViewController.h"
#include "app/station/ZQRobotNotiModel.h"
#include "host/foundation/NotificationCenter.h"
#include "host/graphics/Image.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

class GeneralAlertView;
class ZQAssistButton;
class ZQBrightnessRamp;

// Restoration keys (written when the application leaves the foreground with this screen on top).
inline constexpr std::string_view kVCUUIdKey = "VCUUId";
inline constexpr std::string_view kVCIsConvertedKey = "VCISCONVERTED";
inline constexpr std::string_view kVCErrorStringKey = "VCERRORSTRING";
inline constexpr std::string_view kVCTouchVerKey = "VCTOUCHVER";
// The last result (home screen).
inline constexpr std::string_view kLastVCUUIdKey = "LAST_VCUUId";
inline constexpr std::string_view kLastVCIsConvertedKey = "LAST_VCISCONVERTED";
inline constexpr std::string_view kLastVCErrorStringKey = "LAST_VCERRORSTRING";
inline constexpr std::string_view kLastVCTouchVerKey = "LAST_VCTOUCHVER";
// The certify archive's route for the report number.
inline constexpr std::string_view kCertifyReportRoute = kCertifyBackupReportRoute;
// Plain integer: 0 once a force press has been committed on this screen.
inline constexpr std::string_view kNeedVerificationTouch3DKey = "needVerificationTouch3D";
// AppSettings.plist: the store page of the phone-data backup application the backup prompt offers.
inline constexpr std::string_view kBackupAppStoreURLSetting = "BackupAppStoreURL";
inline constexpr std::string_view kDefaultBackupAppStoreURL = "https://apps.example/app/backup-assistant";
// The picture of the force-press preview; the tag its image view keeps when the page is committed.
inline constexpr std::string_view kTouchHintImageName = "按压提示2";
inline constexpr int kTouchHintImageTag = 1001;

class TestReportResultViewController : public ZQBaseViewController, public KelvoReceiveActionProtocol {
public:
    TestReportResultViewController();
    ~TestReportResultViewController() override;

    const std::optional<std::string>& mStringUUID() const { return m_uuid; }
    void setMStringUUID(std::optional<std::string> uuid) { m_uuid = std::move(uuid); }
    const std::optional<std::string>& isConverted() const { return m_isConverted; }
    void setIsConverted(std::optional<std::string> value) { m_isConverted = std::move(value); }
    const std::optional<std::string>& errorString() const { return m_errorString; }
    void setErrorString(std::optional<std::string> value) { m_errorString = std::move(value); }
    const std::optional<std::string>& touch3DVerification() const { return m_touch3D; }
    void setTouch3DVerification(std::optional<std::string> value) { m_touch3D = std::move(value); }
    const ZQRobotNotiModelPtr& robotNotiModel() const { return m_notice; }
    // Keeps a copy.
    void setRobotNotiModel(const ZQRobotNotiModelPtr& notice);
    bool isLast() const { return m_isLast; }
    void setIsLast(bool last) { m_isLast = last; }

    void saveData();
    void saveLastData();
    void clearData();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void backButtonEvent(host::ui::Control& sender) override;
    void checkEmployeeNo();
    void adjustBrightness();

    // Force press (only while touch3DVerification is "YES"): eight changes of force verify it.
    void touchesMoved(const host::ui::TouchSet& touches, const host::ui::Event& event) override;
    std::int64_t checkTouchCount() const { return m_checkTouchCount; }
    double touchForce() const { return m_touchForce; }
    bool touchFlag() const { return m_touchFlag; }
    // The previewing delegate's callbacks. The screen does not register itself for previewing; they act
    // only when a caller makes it the delegate. No preview until the force press is verified.
    std::shared_ptr<host::ui::ViewController> previewingContextViewControllerForLocation(
        ViewControllerPreviewing& previewingContext, host::ui::Point location);
    void previewingContextCommitViewController(ViewControllerPreviewing& previewingContext,
                                               const std::shared_ptr<host::ui::ViewController>& viewControllerToCommit);

    // Offered pieces that no flow of the application shows: the backup prompt (platform alert and the
    // notice view), the account reminder under the backup button, and a status-bar backdrop.
    void backupAction(host::ui::Control* sender = nullptr);
    const std::shared_ptr<GeneralAlertView>& alertView();
    void addReminder();
    const std::shared_ptr<host::ui::View>& stateBarBgView();
    const std::shared_ptr<ZQAssistButton>& backupButton() const { return m_backupButton; }
    void setBackupButton(std::shared_ptr<ZQAssistButton> button) { m_backupButton = std::move(button); }
    const std::shared_ptr<host::ui::Label>& reminderLabel() const { return m_reminderLabel; }
    const std::shared_ptr<host::ui::Label>& reminderBadge() const { return m_reminderBadge; }
    // The configured store page of the backup application.
    static std::string backupAppStoreURL();

    // The analytics client's screen tracking: {"properties_ext": JSON text of {"imei": [IMEI, ""], "uuid"}}.
    nlohmann::json getTrackProperties() const;

    // "苹果 － <marketing name>" and "内存： <RAM> | 容量：<storage>".
    static std::string getProductInfo();
    static std::string getMemoryInfo();

    // The QR code of a text, 200 x 200 points, drawn without smoothing; nothing for no text.
    static std::optional<host::ui::Image> createImageWithString(const std::optional<std::string>& text);
    // The Code 128 barcode of a text sized from the main screen and turned a quarter counter-clockwise;
    // nothing for no text or a text the symbology cannot carry.
    static std::optional<host::ui::Image> getBarCodeImage(const std::optional<std::string>& text);
    // The length factor of the barcode for a screen.
    static double barcodeLengthFactor(double width, double height, bool phone);

    // Whether the QR variant is shown (after loading).
    bool showsQRCode() const { return m_qr; }
    const std::shared_ptr<host::ui::ImageView>& codeImageView() const { return m_imageView; }
    const std::shared_ptr<host::ui::Label>& promptLabel() const { return m_promptLabel; }
    const std::shared_ptr<host::ui::Label>& orderLabel() const { return m_orderLabel; }
    const std::shared_ptr<host::ui::Label>& barCodeLabel() const { return m_barCodeLabel; }

private:
    void initUI();
    void graduallySetBrightness(double target);

    std::optional<std::string> m_uuid;
    std::optional<std::string> m_isConverted;
    std::optional<std::string> m_errorString;
    std::optional<std::string> m_touch3D;
    ZQRobotNotiModelPtr m_notice;
    bool m_isLast = false;
    bool m_qr = false;
    std::int64_t m_checkTouchCount = 0;
    double m_touchForce = 0;
    bool m_touchFlag = false;
    double m_appBrightness = 0;
    std::shared_ptr<ZQBrightnessRamp> m_ramp;
    host::ObserverToken m_activeObserver;

    std::shared_ptr<host::ui::View> m_card;
    std::shared_ptr<host::ui::View> m_promptContainer;
    std::shared_ptr<host::ui::Label> m_orderLabel;
    std::shared_ptr<host::ui::Label> m_promptLabel;
    std::shared_ptr<host::ui::Label> m_deviceNameLabel;
    std::shared_ptr<host::ui::Label> m_deviceInfoLabel;
    std::shared_ptr<host::ui::Label> m_barCodeLabel;
    std::shared_ptr<host::ui::ImageView> m_imageView;
    std::shared_ptr<ZQAssistButton> m_backupButton;
    std::shared_ptr<GeneralAlertView> m_alertView;
    std::shared_ptr<host::ui::View> m_stateBarBgView;
    std::shared_ptr<host::ui::Label> m_reminderLabel;
    std::shared_ptr<host::ui::Label> m_reminderBadge;
};
