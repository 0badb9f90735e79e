/*
 * Builds the bar's view tree once in the constructor: a background view holding the bar colour and
 * an optional background image, a content view holding the title label, back button and current
 * item views, and a hairline line below. showItem swaps the item views, sets the title and
 * back-button visibility and requests layout. layoutSubviews then places the items 8 points from
 * the edges and the title between equal margins. Items without a custom view get a button; image
 * items get a TemplateImageButton recoloured to the tint.
 */
#include "host/ui/NavigationBar.h"

#include "host/graphics/GraphicsContext.h"

#include <algorithm>

namespace host::ui {

namespace {

// An item's image is drawn as a template in the bar's tint colour, as bar items are: its shape and
// transparency in one colour that follows the tint.
class TemplateImageButton : public Button {
public:
    // Draws the tinted copy immediately, so the button has an image from the start.
    explicit TemplateImageButton(ImagePtr templateImage) : Button(ButtonType::System), m_template(std::move(templateImage))
    {
        refresh();
    }
    // Re-tints when the tint changes and after a move, when the tint read may differ; refresh
    // returns early if it matches the cached one.
    void tintColorDidChange() override
    {
        Button::tintColorDidChange();
        refresh();
    }
    void didMoveToSuperview() override
    {
        Button::didMoveToSuperview();
        refresh();
    }

private:
    void refresh()
    {
        // A missing or empty template is shown as it is, with nothing to tint.
        if (!m_template || m_template->isNull()) {
            setImage(m_template);
            return;
        }
        const Color tint = tintColor();
        // The tinted image is redrawn only when the tint differs from the one it was drawn with.
        if (m_tinted && m_tint == tint)
            return;
        const Size size{m_template->pointWidth(), m_template->pointHeight()};
        // Rendered at the template's scale, or 1 when it reports none.
        ImageContext ic(size, m_template->scale() > 0 ? m_template->scale() : 1.0, false);
        ic.context().drawImage(*m_template, {0, 0, size.width, size.height});
        // A SourceIn fill keeps the drawn alpha and replaces the colour with the tint.
        ic.context().setBlendMode(BlendMode::SourceIn);
        ic.context().setFillColor(tint);
        ic.context().fillRect({0, 0, size.width, size.height});
        auto image = std::make_shared<Image>(ic.image());
        image->setName(m_template->name());
        m_tinted = image;
        m_tint = tint;
        setImage(image);
    }

    ImagePtr m_template;
    ImagePtr m_tinted;
    Color m_tint;
};

} // namespace

namespace {
// Defaults that setBarTintColor and setShadowImage return to when given nothing.
constexpr Color kDefaultBarColor(0.97, 0.97, 0.97, 1);
const Color kDefaultShadowColor(0, 0, 0, 0.3);
}

NavigationBar::NavigationBar() : View(Rect{0, 0, 375, kHeight})
{
    m_backgroundView = std::make_shared<View>();
    m_backgroundView->setBackgroundColor(kDefaultBarColor);
    m_backgroundView->setUserInteractionEnabled(false);
    addSubview(m_backgroundView);
    m_backgroundImageView = std::make_shared<ImageView>();
    m_backgroundImageView->setContentMode(ContentMode::ScaleToFill);
    m_backgroundImageView->setHidden(true);
    m_backgroundView->addSubview(m_backgroundImageView);
    m_contentView = std::make_shared<View>();
    addSubview(m_contentView);
    m_titleLabel = std::make_shared<Label>();
    m_titleLabel->setFont(m_titleFont);
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_contentView->addSubview(m_titleLabel);
    m_backButton = std::make_shared<Button>(ButtonType::System);
    m_backButton->setTitle("‹ 返回");
    m_backButton->titleLabel()->setFont(Font::system(17));
    m_backButton->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    m_backButton->setHidden(true);
    // The button only forwards to onBack; the bar does not pop anything itself.
    m_backButton->addTarget(ControlEvent::TouchUpInside, [this](Control&) {
        if (onBack)
            onBack();
    });
    m_contentView->addSubview(m_backButton);
    m_hairline = std::make_shared<ImageView>();
    m_hairline->setContentMode(ContentMode::ScaleToFill);
    m_hairline->setBackgroundColor(kDefaultShadowColor);
    m_hairline->setUserInteractionEnabled(false);
    addSubview(m_hairline);
}

void NavigationBar::setBarTintColor(std::optional<Color> color)
{
    m_barTint = color;
    m_backgroundView->setBackgroundColor(color ? *color : kDefaultBarColor);
}

void NavigationBar::setBackgroundImage(ImagePtr image)
{
    m_backgroundImage = std::move(image);
    // An image without pixels counts as none here, so the bar colour shows through.
    bool drawn = m_backgroundImage && !m_backgroundImage->isNull();
    m_backgroundImageView->setImage(drawn ? m_backgroundImage : nullptr);
    m_backgroundImageView->setHidden(!drawn);
}

void NavigationBar::setShadowImage(ImagePtr image)
{
    m_shadowImage = std::move(image);
    // No image gives the default line colour; an empty image hides the line, and any other image
    // replaces the colour.
    if (!m_shadowImage) {
        m_hairline->setImage(nullptr);
        m_hairline->setBackgroundColor(kDefaultShadowColor);
        m_hairline->setHidden(false);
    } else {
        m_hairline->setBackgroundColor(std::nullopt);
        m_hairline->setImage(m_shadowImage->isNull() ? nullptr : m_shadowImage);
        m_hairline->setHidden(m_shadowImage->isNull());
    }
    setNeedsLayout();
}

void NavigationBar::setTitleFont(const Font& font)
{
    m_titleFont = font;
    m_titleLabel->setFont(font);
}

void NavigationBar::setTitleColor(const Color& color)
{
    m_titleColor = color;
    m_titleLabel->setTextColor(color);
}

// A custom view is used as is; otherwise a new button is built on every call.
std::shared_ptr<View> NavigationBar::viewFor(const std::shared_ptr<BarButtonItem>& item)
{
    if (!item)
        return nullptr;
    if (item->customView())
        return item->customView();
    std::shared_ptr<Button> button;
    if (item->image())
        button = std::make_shared<TemplateImageButton>(item->image());
    else {
        button = std::make_shared<Button>(ButtonType::System);
        button->setTitle(item->title());
    }
    button->titleLabel()->setFont(Font::system(17));
    if (item->tintColor())
        button->setTintColor(item->tintColor());
    button->setEnabled(item->isEnabled());
    // Weak, so the button does not keep the item alive; a tap after the item is gone does nothing.
    std::weak_ptr<BarButtonItem> weak = item;
    button->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto i = weak.lock())
            i->trigger();
    });
    return button;
}

void NavigationBar::showItem(const NavigationItem& item, bool canGoBack, std::string backTitle)
{
    // The previous views are removed only if they are still in the content view, since a custom
    // view may have been moved elsewhere meanwhile.
    if (m_leftView && m_leftView->superview() == m_contentView.get())
        m_leftView->removeFromSuperview();
    if (m_rightView && m_rightView->superview() == m_contentView.get())
        m_rightView->removeFromSuperview();
    if (m_titleView && m_titleView->superview() == m_contentView.get())
        m_titleView->removeFromSuperview();
    m_leftView = viewFor(item.leftBarButtonItem);
    m_rightView = viewFor(item.rightBarButtonItem);
    m_titleView = item.titleView;
    if (m_leftView)
        m_contentView->addSubview(m_leftView);
    if (m_rightView)
        m_contentView->addSubview(m_rightView);
    if (m_titleView)
        m_contentView->addSubview(m_titleView);
    m_titleLabel->setText(item.title);
    m_titleLabel->setHidden(m_titleView != nullptr);
    // A left item or hidesBackButton suppresses the back button.
    bool showBack = canGoBack && !item.hidesBackButton && !m_leftView;
    m_backButton->setHidden(!showBack);
    // An empty back title falls back to the default text.
    m_backButton->setTitle("‹ " + (backTitle.empty() ? std::string("返回") : backTitle));
    setNeedsLayout();
}

void NavigationBar::layoutSubviews()
{
    View::layoutSubviews();
    Rect b = bounds();
    m_backgroundView->setFrame(b);
    m_backgroundImageView->setFrame({0, 0, b.width(), b.height()});
    m_contentView->setFrame(b);
    // Uses the frame size, or the intrinsic size (44 on an axis without one) when the frame is
    // empty. It caps the height to the bar, centres the view vertically 8 points from its edge and
    // returns its width plus 8. A 30-wide right item on a 375 bar lands at x 337 and uses 38.
    auto place = [&](View* v, bool left) {
        if (!v)
            return 0.0;
        Size s = v->frame().size;
        if (s.width <= 0 || s.height <= 0) {
            s = v->intrinsicContentSize();
            if (s.width < 0)
                s.width = 44;
            if (s.height < 0)
                s.height = 44;
        }
        s.height = std::min(s.height, b.height());
        double x = left ? 8 : b.width() - 8 - s.width;
        v->setFrame({x, (b.height() - s.height) / 2, s.width, s.height});
        return s.width + 8;
    };
    double leftUsed = 0;
    if (m_leftView)
        leftUsed = place(m_leftView.get(), true);
    else if (!m_backButton->isHidden()) {
        Size s = m_backButton->intrinsicContentSize();
        m_backButton->setFrame({8, 0, std::min(s.width, b.width() / 3), b.height()});
        leftUsed = m_backButton->frame().maxX();
    }
    double rightUsed = place(m_rightView.get(), false);
    // Both sides get the larger margin plus 8, so the title stays centred: left 60 and right 38
    // give a margin of 68 and a width of 375 - 136 = 239.
    double side = std::max(leftUsed, rightUsed) + 8;
    Rect titleRect{side, 0, std::max(0.0, b.width() - 2 * side), b.height()};
    // A title view keeps its size and is centred in the bar; only one with no width yet is given
    // the title rect.
    if (m_titleView) {
        Size s = m_titleView->frame().size;
        m_titleView->setCenter({b.midX(), b.midY()});
        if (s.width <= 0)
            m_titleView->setFrame(titleRect);
    } else {
        m_titleLabel->setFrame(titleRect);
    }
    // The line sits just below the bounds: half a point high by default, or as tall as the shadow
    // image.
    double lineHeight = m_shadowImage ? m_shadowImage->pointHeight() : 0.5;
    m_hairline->setFrame({0, b.height(), b.width(), lineHeight});
}

} // namespace host::ui
