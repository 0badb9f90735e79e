#pragma once
// Operator number capture: the scanner reads the operator's badge (a barcode or a 2-D code) with the
// back camera; the manual entry screen, opened from it, lets the operator type the number. Both store
// the number as read, without the blanks around it, under the encrypted "EmployeeNo" and post
// "EmployeeNo_INPUT_OK" with the station flag as its object; blanks only are no number. In the
// station flow the number is checked with the servers first; a refused number is read again 2 s
// later, but only while the scanner is still the visible screen.
#include "app/sharedui/ZQBaseViewController.h"
#include "host/foundation/Timer.h"
#include "host/media/CaptureDevice.h"
#include "host/media/CaptureDeviceInput.h"
#include "host/media/CaptureMetadataOutput.h"
#include "host/media/CaptureSession.h"
#include "host/ui/CaptureVideoPreviewLayer.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/request/VeltraBaseApi.h"

namespace employee_number {

inline constexpr std::string_view kStoreKey = "EmployeeNo";
// Stores the number as read and announces it with the station flag.
void storeAndAnnounce(const std::string& number, bool stationFlow);
// A typed or scanned number without the blanks around it (spaces, tabs, line breaks, the full-width
// space); blanks only leave nothing.
std::string trimmedNumber(std::string_view text);
// "code:%@\nreason:%@" of a reply body: its "code" and its "resultMessage" (else "message") after a
// refused check; nothing when it has neither text.
std::optional<std::string> refusalText(const nlohmann::json& body);
// The same of a failed request's body: its "status" and "message", when both are there.
std::optional<std::string> failureText(const nlohmann::json& body);
// The reply's body as JSON, also when the request failed on its HTTP status (discarded when not JSON).
nlohmann::json replyBody(const VeltraBaseApi& request);
// YES for 11 digits beginning with 1 (a mobile number); the capture flows do not use it.
bool isValidPhone(const std::string& text);

} // namespace employee_number

class ScanCodeViewController : public ZQBaseViewController, public host::media::CaptureMetadataOutputObjectsDelegate {
public:
    ScanCodeViewController();
    ~ScanCodeViewController() override;

    // The 13 symbologies asked for, in order.
    static const std::vector<std::string>& allMetadataObjTypes();
    // The symbologies of allMetadataObjTypes, in that order, that the output offers; each one it does
    // not offer is logged.
    static std::vector<std::string> offeredMetadataObjTypes(const host::media::CaptureMetadataOutput& output);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void capture();
    void initUI();
    void startCodeReading();
    void stopCodeReading();
    void animationLine();
    void manualInputClick();
    void backButtonEvent(host::ui::Control& sender) override;
    // The two-step set-up of the same session; the screen's load does not use it.
    void setupSessionInput();
    void setupSessionOutput();
    static bool isValidPhone(const std::string& text) { return employee_number::isValidPhone(text); }

    void captureOutputDidOutputMetadataObjects(host::media::CaptureMetadataOutput& output,
                                               const std::vector<host::media::MetadataObject>& objects,
                                               const host::media::CaptureConnectionPtr& connection) override;

    bool isTarvoNewFlow() const { return m_isTarvoNewFlow; }
    void setIsTarvoNewFlow(bool flag) { m_isTarvoNewFlow = flag; }
    // The report context the quality-check screen hands over (never read here).
    std::string mStringUUID, isConverted, errorString, touch3DVerification;
    std::optional<double> price;

    const std::vector<std::string>& metadataObjTypes() const { return m_metadataObjTypes; }
    const std::shared_ptr<host::media::CaptureSession>& qrSession() const { return m_qrSession; }
    const std::shared_ptr<host::media::CaptureMetadataOutput>& metadataOutput() const { return m_output; }
    const std::shared_ptr<host::ui::ImageView>& line() const { return m_line; }
    bool isReading() const { return m_lineTimer != nullptr; }
    const std::shared_ptr<host::ui::Label>& reminderLabel() const { return m_reminderLabel; }

private:
    std::weak_ptr<ScanCodeViewController> weakSelf();
    void setOverlayPickerView();
    void setupTitleBar();
    void verify(const std::string& number);
    // A rescan 2 s after a refusal, while the scanner is the visible screen.
    void restartLater();

    bool m_isTarvoNewFlow = false;
    bool m_visible = false;
    std::vector<std::string> m_metadataObjTypes;
    std::shared_ptr<host::media::CaptureDevice> m_captureDevice;
    std::shared_ptr<host::media::CaptureSession> m_qrSession;
    std::shared_ptr<host::media::CaptureMetadataOutput> m_output;
    std::shared_ptr<host::ui::CaptureVideoPreviewLayer> m_qrVideoPreviewLayer;
    std::shared_ptr<host::ui::ImageView> m_line;
    std::unique_ptr<host::Timer> m_lineTimer;
    std::shared_ptr<host::ui::Label> m_reminderLabel;
    double m_windowTop = 0;
    std::uint64_t m_restartGeneration = 0;
};
