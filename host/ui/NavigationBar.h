#pragma once
// The bar of a navigation stack: the top screen's title (or title view), its left and right items, and
// a back button when there is a screen to go back to. 44 points high, below the status bar.
//
// Two layers, each with an alpha of its own: the background view (the bar colour, or the background
// image over it) and the content view (title and items). A one-point line under the bar is the
// default shadow; a shadow image replaces it (an empty image shows no line).
#include "host/ui/BarButtonItem.h"
#include "host/ui/Button.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/View.h"

#include <functional>

namespace host::ui {

class NavigationBar : public View {
public:
    static constexpr double kHeight = 44;

    NavigationBar();

    const std::optional<Color>& barTintColor() const { return m_barTint; }
    void setBarTintColor(std::optional<Color> color);
    // The background image for the default bar metrics: an image with pixels covers the bar colour, an
    // empty one leaves the colour showing; null removes it.
    const ImagePtr& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(ImagePtr image);
    const ImagePtr& shadowImage() const { return m_shadowImage; }
    void setShadowImage(ImagePtr image);
    // The layers whose alphas screens change (the bar's private background and content views).
    const std::shared_ptr<View>& backgroundView() const { return m_backgroundView; }
    const std::shared_ptr<View>& contentView() const { return m_contentView; }
    // The line under the bar as shown (hidden when an empty shadow image replaces it).
    const std::shared_ptr<ImageView>& shadowView() const { return m_hairline; }
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }
    const Font& titleFont() const { return m_titleFont; }
    void setTitleFont(const Font& font);
    const Color& titleColor() const { return m_titleColor; }
    void setTitleColor(const Color& color);

    // Shows an item (the top screen's) and whether a back button applies.
    void showItem(const NavigationItem& item, bool canGoBack, std::string backTitle);
    // What a tap on the back button does (the navigation controller pops).
    std::function<void()> onBack;

    const std::shared_ptr<Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<Button>& backButton() const { return m_backButton; }
    // The views of the left and right items as shown (null when none).
    View* leftItemView() const { return m_leftView.get(); }
    View* rightItemView() const { return m_rightView.get(); }

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override { return {size.width, kHeight}; }

private:
    std::shared_ptr<View> viewFor(const std::shared_ptr<BarButtonItem>& item);

    std::optional<Color> m_barTint;
    bool m_translucent = true;
    Font m_titleFont = Font::system(17, FontWeight::Semibold);
    Color m_titleColor = Color::black();
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<View> m_titleView;
    std::shared_ptr<Button> m_backButton;
    std::shared_ptr<View> m_leftView;
    std::shared_ptr<View> m_rightView;
    std::shared_ptr<View> m_backgroundView;
    std::shared_ptr<ImageView> m_backgroundImageView;
    std::shared_ptr<View> m_contentView;
    ImagePtr m_backgroundImage;
    ImagePtr m_shadowImage;
    std::shared_ptr<ImageView> m_hairline;
};

} // namespace host::ui
