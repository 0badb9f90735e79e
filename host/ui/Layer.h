#pragma once
// A layer: geometry (bounds, position, anchor point, transform), the look (background, corner radius,
// border, shadow, opacity, contents image) and sublayers. Every view is backed by one; shape and
// gradient layers are added to views' layers by screens. Property changes take effect at once in the
// model; animations change only what is presented (and drawn) until they end.
#include "host/foundation/Clock.h"
#include "host/graphics/Color.h"
#include "host/graphics/Geometry.h"
#include "host/graphics/Image.h"
#include "host/ui/Animation.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::ui {

class GraphicsContext;
class View;

class Layer : public std::enable_shared_from_this<Layer> {
public:
    Layer();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    static std::shared_ptr<Layer> create() { return std::make_shared<Layer>(); }

    // --- geometry (in the superlayer's coordinates, except bounds) ---
    const Rect& bounds() const { return m_bounds; }
    void setBounds(const Rect& bounds);
    const Point& position() const { return m_position; }
    void setPosition(const Point& position);
    const Point& anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(const Point& anchor);
    const AffineTransform& affineTransform() const { return m_transform; }
    void setAffineTransform(const AffineTransform& t);
    // The bounding box of the transformed bounds in the superlayer.
    Rect frame() const;
    // With an identity transform: bounds size and position from the rectangle.
    void setFrame(const Rect& frame);
    double zPosition() const { return m_zPosition; }
    void setZPosition(double z) { m_zPosition = z; }

    // --- look ---
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks) { m_masksToBounds = masks; }
    const std::optional<Color>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color> color);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    const Color& borderColor() const { return m_borderColor; }
    void setBorderColor(const Color& color);
    const Color& shadowColor() const { return m_shadowColor; }
    void setShadowColor(const Color& color) { m_shadowColor = color; }
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double opacity);
    const Size& shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(const Size& offset) { m_shadowOffset = offset; }
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double radius) { m_shadowRadius = radius; }
    const std::optional<BezierPath>& shadowPath() const { return m_shadowPath; }
    void setShadowPath(std::optional<BezierPath> path) { m_shadowPath = std::move(path); }
    // An image drawn over the bounds (scaled to fill) beneath anything the layer draws itself.
    const ImagePtr& contents() const { return m_contents; }
    void setContents(ImagePtr image) { m_contents = std::move(image); }
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    // Drawing at this layer's own scale is fixed by the render target; kept for the application's code.
    double contentsScale() const { return m_contentsScale; }
    void setContentsScale(double scale) { m_contentsScale = scale; }
    void setNeedsDisplay() {}

    // --- tree ---
    Layer* superlayer() const { return m_superlayer; }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return m_sublayers; }
    void addSublayer(std::shared_ptr<Layer> layer);
    void insertSublayer(std::shared_ptr<Layer> layer, std::size_t index);
    void insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling);
    void insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling);
    void replaceSublayer(const Layer* old, std::shared_ptr<Layer> replacement);
    void removeFromSuperlayer();
    // The view this layer backs, or null for a layer made on its own.
    View* view() const { return m_view; }

    // --- animations ---
    void addAnimation(const Animation& animation, const std::string& key = "");
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    const Animation* animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    bool hasAnimations() const { return !m_animations.empty(); }

    // The model value of an animatable key path (monostate for an unknown one).
    virtual AnimationValue modelValue(const std::string& keyPath) const;
    // The value shown now: the model value with the running animations applied.
    AnimationValue presentationValue(const std::string& keyPath) const;
    double presentationOpacity() const;
    Point presentationPosition() const;
    Rect presentationBounds() const;
    AffineTransform presentationTransform() const;
    std::optional<Color> presentationBackgroundColor() const;
    double presentationDouble(const std::string& keyPath) const;

    // --- coordinates ---
    // Maps a point of this layer's bounds into its superlayer (model or presentation geometry).
    AffineTransform transformToSuperlayer(bool presentation = false) const;
    Point convertPointToSuperlayer(Point p) const { return transformToSuperlayer().apply(p); }
    Point convertPointFromSuperlayer(Point p) const { return transformToSuperlayer().inverted().apply(p); }
    bool containsPoint(Point p) const { return m_bounds.contains(p); }

    // --- drawing ---
    // Draws what the layer shows itself (after background and contents, before sublayers), in bounds coordinates.
    virtual void drawInContext(GraphicsContext& context) const;

protected:
    // Records an animated change when a view animation is being set up (view-backed layers only).
    void willChange(const std::string& keyPath);
    void didChange(const std::string& keyPath);
    // Subclasses answer their own key paths for presentation.
    virtual bool isAnimatableKey(const std::string& keyPath) const;

private:
    friend class View;
    struct Running {
        std::string key;
        Animation animation;
        host::Clock::Instant start;
        AnimationValue from; // resolved at add time
        AnimationValue to;
        std::uint64_t id = 0;
        bool started = false;
    };
    void scheduleEnd(const Running& r);
    void finishAnimation(std::uint64_t id);
    AnimationValue evaluate(const Running& r, host::Clock::Instant now, bool& applies) const;
    AnimationValue applyAnimations(const std::string& keyPath, AnimationValue value) const;
    void geometryChanged(const Rect& oldBounds);

    Rect m_bounds;
    Point m_position;
    Point m_anchorPoint{0.5, 0.5};
    AffineTransform m_transform;
    double m_zPosition = 0;
    double m_opacity = 1;
    bool m_hidden = false;
    bool m_masksToBounds = false;
    std::optional<Color> m_backgroundColor;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    Color m_borderColor = Color::black();
    Color m_shadowColor = Color::black();
    double m_shadowOpacity = 0;
    Size m_shadowOffset{0, -3};
    double m_shadowRadius = 3;
    std::optional<BezierPath> m_shadowPath;
    ImagePtr m_contents;
    std::string m_name;
    double m_contentsScale = 1;

    Layer* m_superlayer = nullptr;
    std::vector<std::shared_ptr<Layer>> m_sublayers;
    View* m_view = nullptr;

    std::vector<Running> m_animations;
    std::string m_pendingKey;
    AnimationValue m_pendingFrom;
};

} // namespace host::ui
