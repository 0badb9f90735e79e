#pragma once
// A button: per-state title, title colour, image and background image (a state without its own value
// shows the normal state's), a title label and an image view laid out side by side within the content
// insets, moved by their own insets; an image larger than the content shrinks into it. Custom buttons have white 18-point titles; system buttons have
// 15-point titles in the tint colour that fade while pressed.
#include "host/ui/Control.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"

#include <map>
#include <optional>

namespace host::ui {

enum class ButtonType { Custom = 0, System = 1 };

class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom);
    Button(ButtonType type, const Rect& frame);

    static std::shared_ptr<Button> create(ButtonType type = ButtonType::Custom) { return std::make_shared<Button>(type); }

    ButtonType buttonType() const { return m_type; }

    void setTitle(std::optional<std::string> title, ControlState state = ControlStates::Normal);
    std::optional<std::string> title(ControlState state = ControlStates::Normal) const;
    void setAttributedTitle(std::optional<AttributedString> title, ControlState state = ControlStates::Normal);
    std::optional<AttributedString> attributedTitle(ControlState state = ControlStates::Normal) const;
    void setTitleColor(std::optional<Color> color, ControlState state = ControlStates::Normal);
    std::optional<Color> titleColor(ControlState state = ControlStates::Normal) const;
    void setImage(ImagePtr image, ControlState state = ControlStates::Normal);
    ImagePtr image(ControlState state = ControlStates::Normal) const;
    void setBackgroundImage(ImagePtr image, ControlState state = ControlStates::Normal);
    ImagePtr backgroundImage(ControlState state = ControlStates::Normal) const;

    // What the button shows in its current state.
    std::string currentTitle() const;
    Color currentTitleColor() const;
    ImagePtr currentImage() const;
    ImagePtr currentBackgroundImage() const;

    const std::shared_ptr<Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ImageView>& imageView() const { return m_imageView; }

    EdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    EdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(const EdgeInsets& insets);
    bool adjustsImageWhenHighlighted() const { return m_adjustsImageWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool value) { m_adjustsImageWhenHighlighted = value; }
    bool adjustsImageWhenDisabled() const { return m_adjustsImageWhenDisabled; }
    void setAdjustsImageWhenDisabled(bool value) { m_adjustsImageWhenDisabled = value; }

    // Where title and image go for the current content.
    Rect titleRect() const;
    Rect imageRect() const;

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) const override;
    void tintColorDidChange() override { updateContent(); }
    void subviewContentDidChange(View* subview) override;

protected:
    void stateDidChange() override;

private:
    template <class T>
    static std::optional<T> lookup(const std::map<ControlState, T>& values, ControlState state);
    void updateContent();
    void contentSizeChanged();
    Size titleSize() const;
    Size imageSize() const;
    void computeRects(Rect& title, Rect& image) const;

    ButtonType m_type;
    std::map<ControlState, std::string> m_titles;
    std::map<ControlState, AttributedString> m_attributedTitles;
    std::map<ControlState, Color> m_titleColors;
    std::map<ControlState, ImagePtr> m_images;
    std::map<ControlState, ImagePtr> m_backgroundImages;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<ImageView> m_imageView;
    EdgeInsets m_contentInsets;
    EdgeInsets m_titleInsets;
    EdgeInsets m_imageInsets;
    bool m_adjustsImageWhenHighlighted = true;
    bool m_adjustsImageWhenDisabled = true;
    bool m_updating = false;
};

using ButtonPtr = std::shared_ptr<Button>;

} // namespace host::ui
