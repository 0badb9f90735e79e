/*
 * The not-supported start-up screen: an image, a message chosen by the error code, a "重新检测型号"
 * button and a more-menu behind the bar's right button. The button reruns the whole start-up chain
 * from this screen. Its hooks dismiss the overlay and then either open the main screen or show a
 * failure toast.
 */
#include "app/shell/NotSupportViewController.h"

#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/FailedToast.h"
#include "app/sharedui/OutlineButton.h"
#include "app/shell/ShellNotifications.h"
#include "app/shell/StartupFailureScreen.h"
#include "host/graphics/Font.h"
#include "host/ui/HUD.h"

using namespace host::ui;

NotSupportViewController::NotSupportViewController() { setClassName("NotSupportViewController"); }

const std::shared_ptr<ImageView>& NotSupportViewController::noNetworkImageView()
{
    if (!m_noNetworkImageView) {
        m_noNetworkImageView = ImageView::create();
        m_noNetworkImageView->setImage(ColorfulImage::kvbBundleImageNamed("not_support"));
    }
    return m_noNetworkImageView;
}

const std::shared_ptr<Label>& NotSupportViewController::refreshLabel()
{
    if (!m_refreshLabel) {
        m_refreshLabel = Label::create();
        startup_failure::styleLabel(*m_refreshLabel);
    }
    return m_refreshLabel;
}

const std::shared_ptr<Button>& NotSupportViewController::recheckBtn()
{
    if (!m_recheckBtn) {
        // Both colours given are the pressed green.
        auto button = OutlineButton::initOutlineButton(OutlineButton::kPressedGreen, OutlineButton::kPressedGreen);
        ButtonCategory::setUpperTitle(*button, localizedText("重新检测型号"), ControlStates::Normal);
        button->titleLabel()->setFont(Font::system(17));
        m_recheckBtn = button;
    }
    return m_recheckBtn;
}

void NotSupportViewController::viewDidLoad()
{
    InitDataBaseViewController::viewDidLoad();
    // The code is read only here, so setErrorCode must come before the view loads. Code 100011
    // gives the counterfeit text; any other code, 100009 or 0 alike, gives the unsupported-model
    // text.
    refreshLabel()->setText(m_errorCode == 100011 ? localizedText("该手机检测鉴定为山寨机\n无法回收")
                                                  : localizedText("抱歉，当前机型不支持标准检测"));
    std::weak_ptr<NotSupportViewController> weak = sharedAs<NotSupportViewController>();
    // Weak capture: the button this screen owns does not keep the screen alive.
    recheckBtn()->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->recheckModel();
    });
    startup_failure::layOut(*this, {noNetworkImageView(), refreshLabel(), recheckBtn(), 0});
    rightBtn()->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            startup_failure::showMoreMenu(*self, std::weak_ptr<PopupMenuDelegate>(self));
    });
}

void NotSupportViewController::recheckModel()
{
    HUD::showWithStatus(localizedText("正在获取数据..."));
    HUD::setDefaultMaskType(HUDMaskType::Clear);
    // loadInitData then shows its own "正在加载..." overlay.
    loadInitData();
}

void NotSupportViewController::loadInitDataSuccess()
{
    // Marks the initial data as loaded, then makes the screen makeMainController picks the only
    // one on the stack.
    Util::saveForKeyWithBoolValue(kIsInitDataLoadedKey, true);
    HUD::dismiss();
    replaceStackWith(makeMainController(), true);
}

void NotSupportViewController::loadInitDataFailed(std::int64_t code, const std::string& reason)
{
    HUD::dismiss();
    // The code is narrowed to 32 bits for the toast.
    showFailedToast(static_cast<std::int32_t>(code), reason);
}

void NotSupportViewController::popupMenuDidSelect(PopupMenu&, int index)
{
    startup_failure::openMenuEntry(*this, index);
}
