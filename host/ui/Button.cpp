/*
 * Keeps per-state maps of titles, attributed titles, title colours, images and background images,
 * and mirrors the values for the control's current state into a child label and a child image
 * view. Every setter, and each state or tint change, runs updateContent, which picks values
 * through lookup, writes them into the subviews and invalidates the intrinsic size and layout.
 * computeRects derives the title and image frames from the bounds, the three inset sets and the
 * control's content alignments; layoutSubviews applies those frames, and draw paints only the
 * background image. m_updating keeps the subviews' own change notices from triggering size work
 * while the button is writing to them.
 */
#include "host/ui/Button.h"

#include "host/graphics/GraphicsContext.h"

#include <algorithm>

namespace host::ui {

Button::Button(ButtonType type) : Button(type, Rect{}) {}

Button::Button(ButtonType type, const Rect& frame) : Control(frame), m_type(type)
{
    setOpaque(false);
    m_imageView = std::make_shared<ImageView>();
    m_imageView->setContentMode(ContentMode::Center);
    m_titleLabel = std::make_shared<Label>();
    m_titleLabel->setFont(Font::system(type == ButtonType::System ? 15 : 18));
    m_titleLabel->setLineBreakMode(LineBreakMode::TruncatingMiddle);
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    addSubview(m_imageView);
    addSubview(m_titleLabel);
    // Gives the label its first text and colour; with no values set yet, that is an empty title
    // and the type's default colour.
    updateContent();
}

// An exact entry wins, then Selected for a selected-and-highlighted state, then Normal, else
// nullopt. With {Normal: "A", Selected: "B"}, Selected|Highlighted finds no exact entry and gets
// "B", while Highlighted alone gets "A".
template <class T>
std::optional<T> Button::lookup(const std::map<ControlState, T>& values, ControlState state)
{
    auto it = values.find(state);
    if (it != values.end())
        return it->second;
    // Pressed while selected: the selected look; anything else: the normal look.
    if ((state & ControlStates::Selected) && (state & ControlStates::Highlighted)) {
        it = values.find(ControlStates::Selected);
        if (it != values.end())
            return it->second;
    }
    it = values.find(ControlStates::Normal);
    if (it != values.end())
        return it->second;
    return std::nullopt;
}

// Passing nullopt erases the state's entry, so that state falls back through lookup again instead
// of showing an empty title.
void Button::setTitle(std::optional<std::string> title, ControlState state)
{
    if (title)
        m_titles[state] = *title;
    else
        m_titles.erase(state);
    updateContent();
}

// Returns only an entry set for exactly this state; the fallback to other states happens in
// currentTitle.
std::optional<std::string> Button::title(ControlState state) const
{
    auto it = m_titles.find(state);
    return it == m_titles.end() ? std::nullopt : std::optional<std::string>(it->second);
}

void Button::setAttributedTitle(std::optional<AttributedString> title, ControlState state)
{
    if (title)
        m_attributedTitles[state] = *title;
    else
        m_attributedTitles.erase(state);
    updateContent();
}

std::optional<AttributedString> Button::attributedTitle(ControlState state) const
{
    auto it = m_attributedTitles.find(state);
    return it == m_attributedTitles.end() ? std::nullopt : std::optional<AttributedString>(it->second);
}

void Button::setTitleColor(std::optional<Color> color, ControlState state)
{
    if (color)
        m_titleColors[state] = *color;
    else
        m_titleColors.erase(state);
    updateContent();
}

std::optional<Color> Button::titleColor(ControlState state) const
{
    auto it = m_titleColors.find(state);
    return it == m_titleColors.end() ? std::nullopt : std::optional<Color>(it->second);
}

void Button::setImage(ImagePtr image, ControlState state)
{
    // A null image erases the entry rather than storing null, so the state shows Normal's image
    // instead of none.
    if (image)
        m_images[state] = std::move(image);
    else
        m_images.erase(state);
    updateContent();
}

ImagePtr Button::image(ControlState state) const
{
    auto it = m_images.find(state);
    return it == m_images.end() ? nullptr : it->second;
}

void Button::setBackgroundImage(ImagePtr image, ControlState state)
{
    if (image)
        m_backgroundImages[state] = std::move(image);
    else
        m_backgroundImages.erase(state);
    updateContent();
}

ImagePtr Button::backgroundImage(ControlState state) const
{
    auto it = m_backgroundImages.find(state);
    return it == m_backgroundImages.end() ? nullptr : it->second;
}

std::string Button::currentTitle() const
{
    // An attributed title found through fallback still beats a plain title set for the exact
    // state.
    if (auto a = lookup(m_attributedTitles, state()))
        return a->string();
    return lookup(m_titles, state()).value_or(std::string());
}

Color Button::currentTitleColor() const
{
    ControlState s = state();
    // An exact entry always wins, so even a system button shows an explicitly set disabled or
    // highlighted colour unchanged.
    auto it = m_titleColors.find(s);
    if (it != m_titleColors.end())
        return it->second;
    if (m_type == ButtonType::System) {
        // The base falls back to Selected or Normal, then the tint. Disabled ignores it for a
        // fixed grey; highlighted keeps the hue at a fifth of its alpha, so an opaque tint drops
        // to alpha 0.2.
        Color base = lookup(m_titleColors, s).value_or(tintColor());
        if (s & ControlStates::Disabled)
            return Color(0.6, 0.6, 0.6, 1);
        if (s & ControlStates::Highlighted)
            return base.withAlpha(base.a * 0.2);
        return base;
    }
    // Custom buttons with no colour for the state or its fallbacks get white.
    return lookup(m_titleColors, s).value_or(Color::white());
}

ImagePtr Button::currentImage() const { return lookup(m_images, state()).value_or(nullptr); }
ImagePtr Button::currentBackgroundImage() const { return lookup(m_backgroundImages, state()).value_or(nullptr); }

void Button::setContentEdgeInsets(const EdgeInsets& insets)
{
    m_contentInsets = insets;
    // Content insets change the intrinsic size as well as layout; title and image insets only move
    // frames, so their setters just relayout.
    contentSizeChanged();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets)
{
    m_titleInsets = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets)
{
    m_imageInsets = insets;
    setNeedsLayout();
}

void Button::stateDidChange() { updateContent(); }

void Button::updateContent()
{
    // Returns at once if re-entered while the subviews are being written.
    if (m_updating)
        return;
    m_updating = true;
    if (auto a = lookup(m_attributedTitles, state()))
        m_titleLabel->setAttributedText(*a);
    else
        m_titleLabel->setText(lookup(m_titles, state()).value_or(std::string()));
    m_titleLabel->setTextColor(currentTitleColor());
    m_imageView->setImage(currentImage());
    m_updating = false;
    // Runs after the flag is cleared, so the size is invalidated once per update however many
    // subview notices arrived.
    contentSizeChanged();
}

void Button::subviewContentDidChange(View* subview)
{
    // Changes the button did not make itself, such as a font set directly on the label, still
    // invalidate its size.
    if (!m_updating && (subview == m_titleLabel.get() || subview == m_imageView.get()))
        contentSizeChanged();
}

void Button::contentSizeChanged()
{
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

Size Button::titleSize() const
{
    // An empty label counts as no title, so it adds neither width nor a line height.
    if (m_titleLabel->text().empty())
        return {0, 0};
    return m_titleLabel->intrinsicContentSize();
}

Size Button::imageSize() const
{
    ImagePtr img = currentImage();
    if (!img)
        return {0, 0};
    return {img->pointWidth(), img->pointHeight()};
}

Size Button::intrinsicContentSize() const
{
    Size t = titleSize(), i = imageSize();
    // Title and image sit side by side: widths add and the taller sets the height. A 40x18 title,
    // a 20x20 image and insets of 4 on each side give 68x28.
    double w = t.width + i.width + m_contentInsets.horizontal();
    double h = std::max(t.height, i.height) + m_contentInsets.vertical();
    // A background image can only enlarge the size, never shrink it.
    if (auto bg = currentBackgroundImage()) {
        w = std::max(w, bg->pointWidth());
        h = std::max(h, bg->pointHeight());
    }
    // An empty system button is still a touch target of the platform's minimum height.
    if (t.width == 0 && i.width == 0 && m_type == ButtonType::System)
        h = std::max(h, 30.0);
    return {w, h};
}

// The offered size is ignored.
Size Button::sizeThatFits(Size) const { return intrinsicContentSize(); }

void Button::computeRects(Rect& titleRect, Rect& imageRect) const
{
    Rect content = bounds().inset(m_contentInsets);
    Size ts = titleSize(), is = imageSize();
    // An image larger than the content shrinks into it, as the platform's buttons do: it is never drawn
    // over the views beside the button.
    is.width = std::min(is.width, std::max(0.0, content.width() - m_imageInsets.horizontal()));
    is.height = std::min(is.height, std::max(0.0, content.height() - m_imageInsets.vertical()));
    // The title gives way when both do not fit.
    double room = std::max(0.0, content.width() - is.width - m_titleInsets.horizontal());
    // With content 100 wide, a 30-wide image and no title insets, room is 70, so a 90-wide title
    // gets a 70-wide frame.
    if (ts.width > room)
        ts.width = room;
    // Fill with no image stretches the title across the whole content width less its insets.
    if (contentHorizontalAlignment() == ContentHorizontalAlignment::Fill && is.width == 0)
        ts.width = std::max(0.0, content.width() - m_titleInsets.horizontal());
    // Title and image are aligned as one block and x is its left edge; centred, a 60-wide block in
    // content spanning 0 to 100 starts at 20.
    double total = ts.width + is.width;
    double x;
    switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::Left:
    case ContentHorizontalAlignment::Leading:
    case ContentHorizontalAlignment::Fill:
        x = content.x();
        break;
    case ContentHorizontalAlignment::Right:
    case ContentHorizontalAlignment::Trailing:
        x = content.maxX() - total;
        break;
    default:
        x = content.midX() - total / 2;
        break;
    }
    // Places one element: y comes from the vertical alignment, with Fill also stretching the
    // height to the content's. The insets then shift the element rather than shrink it: the
    // near-side inset for left or right alignment, half the difference when centred, so left 10
    // and right 0 moves it 5.
    auto place = [&](Size s, double atX, const EdgeInsets& in) {
        double y;
        switch (contentVerticalAlignment()) {
        case ContentVerticalAlignment::Top: y = content.y(); break;
        case ContentVerticalAlignment::Bottom: y = content.maxY() - s.height; break;
        case ContentVerticalAlignment::Fill: y = content.y(); s.height = content.height(); break;
        default: y = content.midY() - s.height / 2; break;
        }
        double dx, dy;
        switch (contentHorizontalAlignment()) {
        case ContentHorizontalAlignment::Left:
        case ContentHorizontalAlignment::Leading:
        case ContentHorizontalAlignment::Fill:
            dx = in.left;
            break;
        case ContentHorizontalAlignment::Right:
        case ContentHorizontalAlignment::Trailing:
            dx = -in.right;
            break;
        default:
            dx = (in.left - in.right) / 2;
            break;
        }
        switch (contentVerticalAlignment()) {
        case ContentVerticalAlignment::Top: dy = in.top; break;
        case ContentVerticalAlignment::Bottom: dy = -in.bottom; break;
        default: dy = (in.top - in.bottom) / 2; break;
        }
        return Rect{atX + dx, y + dy, s.width, s.height};
    };
    imageRect = place(is, x, m_imageInsets);
    // The title starts after the image's width before the image's insets shift it, so moving one
    // element leaves the other in place.
    titleRect = place(ts, x + is.width, m_titleInsets);
}

// Both rects are computed on each call, and the unused one is discarded.
Rect Button::titleRect() const
{
    Rect t, i;
    computeRects(t, i);
    return t;
}

Rect Button::imageRect() const
{
    Rect t, i;
    computeRects(t, i);
    return i;
}

void Button::layoutSubviews()
{
    Control::layoutSubviews();
    Rect t, i;
    computeRects(t, i);
    // Only subviews still placed by frames are moved; one pinned with constraints keeps its own
    // placement.
    if (m_titleLabel->translatesAutoresizingMaskIntoConstraints())
        m_titleLabel->setFrame(t);
    if (m_imageView->translatesAutoresizingMaskIntoConstraints())
        m_imageView->setFrame(i);
    // Visibility follows the content, so an empty title or missing image draws nothing.
    m_titleLabel->setHidden(m_titleLabel->text().empty());
    m_imageView->setHidden(!m_imageView->image());
}

void Button::draw(GraphicsContext& gc, const Rect&) const
{
    // Only the background image is painted here, stretched over the bounds; the title and image
    // draw through their own subviews.
    if (auto bg = currentBackgroundImage())
        gc.drawImage(*bg, bounds());
}

} // namespace host::ui
