/*
 * Builds a problem-report screen in code: a custom navigation bar with a back button and title, a
 * bordered text view with an overlaid placeholder, and an upload button below it. The controller
 * is the text view's delegate, so every edit runs textChanged, which toggles the placeholder and
 * the button. A tap on upload passes the text to the injected uploader, or else to the log
 * manager's uploadWithHint. The answer comes back through finishUpload on the main queue, which
 * either pops the screen or shows the error. viewDidLoad must build the navigation bar before
 * baseUI, which reads its frame and title label.
 */
#include "app/telemetry/ZQErrorReportViewController.h"

#include "app/core/DataManager.h"
#include "app/core/LocalizedText.h"
#include "app/telemetry/ZQLogManager.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/graphics/Color.h"
#include "host/graphics/Font.h"
#include "host/ui/Application.h"
#include "host/ui/HUD.h"
#include "host/ui/NavigationBar.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

#include <fmt/format.h>

using namespace host::ui;

namespace {

Color hexColor(std::uint32_t rgb) { return Color::fromRgb(rgb); }

} // namespace

ZQErrorReportViewController::ZQErrorReportViewController() = default;

void ZQErrorReportViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::white());
    buildNavigationBar();
    baseUI();
}

void ZQErrorReportViewController::buildNavigationBar()
{
    const double width = Screen::main().width();
    const double status = Application::shared().statusBarFrame().height();
    // The bar height falls back to 44 when there is no navigation controller or its bar reports a
    // height of 0; with a 20-point status bar the custom bar is then 64 points tall.
    double barHeight = 44;
    if (auto* nav = navigationController())
        barHeight = nav->navigationBar().frame().height() > 0 ? nav->navigationBar().frame().height() : 44;
    const double navHeight = status + barHeight;

    m_navView = View::create({0, 0, width, navHeight});
    m_navView->setBackgroundColor(Color::white());
    m_navView->setAccessibilityIdentifier("navView");

    m_backButton = std::make_shared<Button>(ButtonType::Custom, Rect{15, status, 80, barHeight});
    m_backButton->setTitle("‹", ControlStates::Normal);
    m_backButton->titleLabel()->setFont(Font::system(28));
    m_backButton->setTitleColor(hexColor(0x333333), ControlStates::Normal);
    m_backButton->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    m_backButton->setAccessibilityIdentifier("backButton");
    // The button keeps the closure and the controller keeps the button, so the closure holds only
    // a weak reference; once the controller is gone a tap does nothing.
    std::weak_ptr<ZQErrorReportViewController> weak = sharedAs<ZQErrorReportViewController>();
    m_backButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        auto self = weak.lock();
        if (!self)
            return;
        LOG_INFO("手动退出页面");
        if (auto* nav = self->navigationController())
            nav->popViewController(true);
    });

    // Centred on the bar below the status area with 65 points free on each side; the font scales
    // with screen width, 18 at 375 points wide and about 19.9 at 414.
    m_navTitleLabel = Label::create({65, status + (barHeight - 36) / 2, width - 130, 36});
    m_navTitleLabel->setFont(Font::named("PingFangSC-Medium", 18 * width / 375));
    m_navTitleLabel->setTextAlignment(TextAlignment::Center);
    m_navTitleLabel->setTextColor(hexColor(0x333333));

    // One device pixel thick, along the bottom of the bar; at scale 2 it is 0.5 points.
    const double pixel = 1.0 / Screen::main().scale();
    auto line = View::create({0, navHeight - pixel, width, pixel});
    line->setBackgroundColor(hexColor(0xEEEEEE));

    m_navView->addSubview(m_navTitleLabel);
    m_navView->addSubview(m_backButton);
    m_navView->addSubview(line);
    view()->addSubview(m_navView);
}

void ZQErrorReportViewController::baseUI()
{
    const double width = Screen::main().width();
    m_navTitleLabel->setText(localizedText("问题上报"));

    // The text view starts 20 points below the custom bar, which must already exist.
    m_textView = TextView::create({15, m_navView->frame().height() + 20, width - 30, 130});
    m_textView->setFont(Font::named("PingFangSC-Regular", 14 * width / 375));
    m_textView->layer()->setBorderWidth(0.5);
    m_textView->layer()->setBorderColor(Color::fromRgb(0xDBDBDB));
    m_textView->layer()->setCornerRadius(2);
    m_textView->setClipsToBounds(true);
    m_textView->setAccessibilityIdentifier("problemTextView");
    // Makes textViewDidChange reach this controller, which is how the placeholder and button
    // follow the text.
    m_textView->setDelegate(std::static_pointer_cast<TextViewDelegate>(sharedAs<ZQErrorReportViewController>()));
    view()->addSubview(m_textView);

    // Pinned to the text view's content edges, the hint takes its own height at the top (8, 10).
    const double hintWidth = m_textView->frame().width() - 20;
    const auto hint = localizedText("请描述出现的问题，不少于1个字");
    const auto hintFont = Font::named("PingFangSC-Regular", 14);
    m_placeholderLabel = Label::create({10, 8, hintWidth, DataManager::getTextSizeHeight(hint, hintFont, hintWidth)});
    m_placeholderLabel->setNumberOfLines(0);
    m_placeholderLabel->setText(hint);
    m_placeholderLabel->setFont(hintFont);
    m_placeholderLabel->setTextColor(hexColor(0x949CA2));
    m_placeholderLabel->setTextAlignment(TextAlignment::Left);
    m_textView->addSubview(m_placeholderLabel);

    const auto& textFrame = m_textView->frame();
    m_uploadButton = std::make_shared<Button>(ButtonType::Custom,
                                              Rect{textFrame.minX(), textFrame.maxY() + 30, textFrame.width(), 44});
    m_uploadButton->setBackgroundColor(hexColor(0x5772FF));
    m_uploadButton->setTitle(localizedText("确认上传"), ControlStates::Normal);
    m_uploadButton->setTitleColor(Color::white(), ControlStates::Normal);
    m_uploadButton->setTitleColor(Color::white(), ControlStates::Highlighted);
    m_uploadButton->layer()->setCornerRadius(4);
    m_uploadButton->setAccessibilityIdentifier("uploadButton");
    std::weak_ptr<ZQErrorReportViewController> weak = sharedAs<ZQErrorReportViewController>();
    // Touch-down darkens the button; leaving or cancelling the touch restores the base colour, and
    // a completed tap restores it before uploading the current text.
    m_uploadButton->addTarget(ControlEvent::TouchDown, [](Control& sender) { sender.setBackgroundColor(Color::fromRgb(0x4B64EB)); });
    m_uploadButton->addTarget(ControlEvent::TouchDragExit | ControlEvent::TouchCancel | ControlEvent::TouchUpOutside,
                              [](Control& sender) { sender.setBackgroundColor(Color::fromRgb(0x5772FF)); });
    m_uploadButton->addTarget(ControlEvent::TouchUpInside, [weak](Control& sender) {
        sender.setBackgroundColor(Color::fromRgb(0x5772FF));
        if (auto self = weak.lock())
            self->uploadLog(self->m_textView->text());
    });
    view()->addSubview(m_uploadButton);

    // The first value comes now, so the button starts disabled.
    textChanged(m_textView->text());
}

void ZQErrorReportViewController::textViewDidChange(TextView& textView) { textChanged(textView.text()); }

void ZQErrorReportViewController::textChanged(const std::string& text)
{
    // Any non-empty text, even only spaces, enables the button at full opacity; empty text shows
    // the placeholder and a disabled button at 0.6.
    const bool hasText = !text.empty();
    m_placeholderLabel->setHidden(hasText);
    m_uploadButton->setEnabled(hasText);
    m_uploadButton->setAlpha(hasText ? 1.0 : 0.6);
}

void ZQErrorReportViewController::uploadLog(const std::string& text)
{
    HUD::showWithStatus(localizedText("正在上传..."));
    HUD::setDefaultMaskType(HUDMaskType::None);
    std::weak_ptr<ZQErrorReportViewController> weak = sharedAs<ZQErrorReportViewController>();
    auto done = [weak](std::optional<std::string> url, std::optional<std::string> message) {
        // The log manager answers on the main thread; hop anyway so that a caller on another thread
        // never touches the overlay or the navigation stack from there.
        host::DispatchQueue::main().async([weak, url, message] {
            // If the screen was closed during the upload, only the progress overlay is removed.
            if (auto self = weak.lock())
                self->finishUpload(url, message);
            else
                HUD::dismiss();
        });
    };
    // The injected uploader takes precedence over the shared log manager.
    if (m_uploader)
        m_uploader(text, done);
    else
        ZQLogManager::sharedManager().uploadWithHint(text, done);
}

void ZQErrorReportViewController::finishUpload(const std::optional<std::string>& url, const std::optional<std::string>& message)
{
    HUD::dismiss();
    // A returned URL means success: the overlay shows success for two seconds and the screen pops.
    // Without one, the error shows the message, or "~" when there is none, and the text stays.
    if (url) {
        HUD::showSuccessWithStatus(localizedText("上传成功~"));
        HUD::dismissWithDelay(2.0);
        if (auto* nav = navigationController())
            nav->popViewController(true);
        return;
    }
    HUD::showErrorWithStatus(fmt::format("上传失败:{}", message.value_or("~")));
    HUD::dismissWithDelay(2.0);
}
