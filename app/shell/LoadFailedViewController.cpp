/*
 * The load-failed start-up screen: an image, a label reading "获取质检项失败", the code line and a green
 * "刷新", plus a more-menu behind the bar's right button. A tap anywhere on the label starts the
 * flow over with a new splash screen. The hooks dismiss the overlay and then either open the main
 * screen or show a failure toast.
 */
#include "app/shell/LoadFailedViewController.h"

#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/FailedToast.h"
#include "app/shell/ShellNotifications.h"
#include "app/shell/SplashViewController.h"
#include "app/shell/StartupFailureScreen.h"
#include "host/graphics/AttributedString.h"
#include "host/graphics/Font.h"
#include "host/ui/HUD.h"
#include "host/ui/LongPressGestureRecognizer.h"
#include "host/ui/TapGestureRecognizer.h"

#include <fmt/format.h>

using namespace host::ui;

namespace {
constexpr Color kLinkGreen{45.0 / 255, 190.0 / 255, 96.0 / 255, 1.0}; // #2DBE60

// With a reason, the code and reason are joined: code 500 and reason "超时" give "错误码：500，超时". An
// empty reason still takes this form. With no reason at all, the network hint is shown.
std::string detailLine(std::int64_t code, const std::optional<std::string>& reason)
{
    if (reason)
        return fmt::format("错误码：{}，{}", code, *reason);
    return localizedText("请查看网络连接后");
}
} // namespace

LoadFailedViewController::LoadFailedViewController() { setClassName("LoadFailedViewController"); }

const std::shared_ptr<ImageView>& LoadFailedViewController::noNetworkImageView()
{
    if (!m_noNetworkImageView) {
        m_noNetworkImageView = ImageView::create();
        m_noNetworkImageView->setImage(ColorfulImage::kvbBundleImageNamed("no_network"));
    }
    return m_noNetworkImageView;
}

const std::shared_ptr<Label>& LoadFailedViewController::refreshLabel()
{
    if (!m_refreshLabel) {
        m_refreshLabel = Label::create();
        startup_failure::styleLabel(*m_refreshLabel);
        // Needed so the tap recognizer added in viewDidLoad receives touches on the label.
        m_refreshLabel->setUserInteractionEnabled(true);
    }
    return m_refreshLabel;
}

std::string LoadFailedViewController::refreshLabelHtml() const
{
    // The same words as viewDidLoad's attributed text, written as markup; this method does not put
    // the string on the label.
    return fmt::format("<a><font color='#000000'>{}\n{}</font><font color='#2DBE60'>{}</font></a>",
                       localizedText("获取质检项失败"), detailLine(m_errorCode, m_reason), localizedText("刷新"));
}

void LoadFailedViewController::viewDidLoad()
{
    InitDataBaseViewController::viewDidLoad();
    auto& label = *refreshLabel();
    TextAttributes black;
    black.font = Font::system(18);
    black.foregroundColor = Color::black();
    ParagraphStyle paragraph;
    paragraph.alignment = TextAlignment::Center;
    // 18-point text with a fifth of its size as line spacing: 3.6 points.
    paragraph.lineSpacing = 18 * 0.2;
    black.paragraphStyle = paragraph;
    TextAttributes green = black;
    green.foregroundColor = kLinkGreen;
    AttributedString text(localizedText("获取质检项失败") + "\n" + detailLine(m_errorCode, m_reason), black);
    text.append(localizedText("刷新"), green);
    label.setAttributedText(text);

    // The whole text is one link; a long press on it does nothing.
    std::weak_ptr<LoadFailedViewController> weak = sharedAs<LoadFailedViewController>();
    label.addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock())
            self->refreshTapped();
    }));
    label.addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([](GestureRecognizer&) {}));

    startup_failure::layOut(*this, {noNetworkImageView(), refreshLabel(), nullptr, 30});
    rightBtn()->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            startup_failure::showMoreMenu(*self, std::weak_ptr<PopupMenuDelegate>(self));
    });
}

void LoadFailedViewController::refreshTapped()
{
    HUD::showWithStatus(localizedText("正在获取数据..."));
    HUD::setDefaultMaskType(HUDMaskType::Clear);
    // Not animated: the splash screen becomes the only screen on the stack and starts the flow
    // again.
    replaceStackWith(std::make_shared<SplashViewController>(), false);
}

void LoadFailedViewController::loadInitDataSuccess()
{
    // Marks the initial data as loaded, then leaves the start-up path for the screen
    // makeMainController picks.
    Util::saveForKeyWithBoolValue(kIsInitDataLoadedKey, true);
    HUD::dismiss();
    replaceStackWith(makeMainController(), true);
}

void LoadFailedViewController::loadInitDataFailed(std::int64_t code, const std::string& reason)
{
    HUD::dismiss();
    // The code is narrowed to 32 bits for the toast.
    showFailedToast(static_cast<std::int32_t>(code), reason);
}

void LoadFailedViewController::popupMenuDidSelect(PopupMenu&, int index)
{
    // Menu entries go to the shared start-up failure code, as on the not-supported screen.
    startup_failure::openMenuEntry(*this, index);
}
