/*
 * Builds a white 120×108 shadowed card with an icon and a caption for a pass or fail result, and
 * shows it centred in a view through host::ui::Toast. Any other type yields the bare card.
 */
#include "app/sharedui/ZQToast.h"

#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/ZQBundle.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/Toast.h"

using namespace host::ui;

std::shared_ptr<View> ZQToast::customViewWith(long type, std::optional<std::string> message)
{
    auto card = View::create({0, 0, 120, 108});
    card->setBackgroundColor(Color::white());
    card->layer()->setCornerRadius(5);
    card->layer()->setShadowColor(ColorCategory::zq_colorWithHexString("000000", 0.2));
    card->layer()->setShadowOffset({0, 0});
    card->layer()->setShadowRadius(10);
    card->layer()->setShadowOpacity(1.0);
    card->setAccessibilityIdentifier("ZQToast");
    if (type != kPass && type != kFail)
        return card;

    auto icon = ImageView::create({41, 20, 40, 40});
    icon->setImage(ColorfulImage::kvbBundleImageNamed(type == kPass ? "item_normal" : "item_abnormal"));
    card->addSubview(icon);

    // The text spans x 14 to 106, leaving 14 points on each side of the 120-point card, below the
    // icon's 20–60 band.
    auto text = Label::create({14, 70, 92, 18});
    text->setTextAlignment(TextAlignment::Center);
    text->setFont(Font::system(15));
    // A given message replaces the default caption, which depends on the type.
    text->setText(message ? *message : ZQLocalized(type == kPass ? "功能正常" : "功能异常"));
    card->addSubview(text);
    return card;
}

void ZQToast::showPassIn(View& view, double duration)
{
    Toast::show(customViewWith(kPass, std::nullopt), view, duration, view.center());
}

void ZQToast::showFailIn(View& view, double duration)
{
    Toast::show(customViewWith(kFail, std::nullopt), view, duration, view.center());
}

void ZQToast::showToastWithType(long type, std::optional<std::string> msg, View& view)
{
    // Turns off the toast queue before showing; the 1-second duration is fixed here.
    Toast::setQueueEnabled(false);
    Toast::show(customViewWith(type, std::move(msg)), view, 1.0, view.center());
}
