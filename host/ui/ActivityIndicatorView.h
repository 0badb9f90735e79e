/*
 * Declares the indicator's styles and the view that holds its appearance state. The style picks
 * both the size and the default color, an optional color overrides the default, and the animating
 * and hidesWhenStopped flags decide visibility together.
 */
#pragma once
// A spinning activity indicator: twelve spokes turning once a second while animating; hidden when
// stopped if hidesWhenStopped.
#include "host/ui/View.h"

namespace host::ui {

// WhiteLarge and Large are the 37-point styles; White and WhiteLarge default to white.
enum class ActivityIndicatorStyle { WhiteLarge = 0, White = 1, Gray = 2, Medium = 100, Large = 101 };

class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::Medium);

    ActivityIndicatorStyle style() const { return m_style; }
    void setStyle(ActivityIndicatorStyle style);
    Color color() const;
    // Passing nullopt makes color() fall back to the style's default.
    void setColor(std::optional<Color> color) { m_color = color; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    Size intrinsicContentSize() const override;
    // The proposed size is ignored; the indicator always fits to its style's fixed size.
    Size sizeThatFits(Size) const override { return intrinsicContentSize(); }
    void draw(GraphicsContext& context, const Rect& rect) const override;

private:
    ActivityIndicatorStyle m_style;
    std::optional<Color> m_color;
    bool m_hidesWhenStopped = true;
    bool m_animating = false;
};

} // namespace host::ui
