#pragma once
// The view: a rectangle in a retained tree that lays out its subviews, draws itself, and takes touches.
// Views are owned by std::shared_ptr (the superview holds its subviews); the superview link is a plain
// pointer that the tree keeps valid. Everything runs on the main thread.
//
// Geometry follows the platform: frame in the superview's coordinates, bounds in the view's own,
// centre and transform (about the centre) on top. Property changes made inside View::animate blocks
// animate; the model values change at once and tests read them directly, while rendering and the
// presentation accessors show the animation's progress on the run loop's clock.
#include "host/foundation/Signal.h"
#include "host/graphics/Color.h"
#include "host/graphics/Geometry.h"
#include "host/ui/Layer.h"
#include "host/ui/LayoutAnchor.h"
#include "host/ui/LayoutConstraint.h"
#include "host/ui/Responder.h"
#include "host/ui/TimingFunction.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::ui {

class GestureRecognizer;
class GraphicsContext;
class ViewController;
class Window;

enum class ContentMode {
    ScaleToFill = 0,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

enum class LayoutAxis { Horizontal = 0, Vertical = 1 };

namespace AutoresizingMask {
inline constexpr unsigned None = 0;
inline constexpr unsigned FlexibleLeftMargin = 1 << 0;
inline constexpr unsigned FlexibleWidth = 1 << 1;
inline constexpr unsigned FlexibleRightMargin = 1 << 2;
inline constexpr unsigned FlexibleTopMargin = 1 << 3;
inline constexpr unsigned FlexibleHeight = 1 << 4;
inline constexpr unsigned FlexibleBottomMargin = 1 << 5;
} // namespace AutoresizingMask

// Options of view animations (a subset of the platform's).
struct AnimationOptions {
    TimingFunction::Name curve = TimingFunction::Name::EaseInEaseOut;
    bool repeat = false;
    bool autoreverse = false;
    bool allowUserInteraction = false;
    bool beginFromCurrentState = false;
};

class View : public Responder {
public:
    View();
    explicit View(const Rect& frame);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    static std::shared_ptr<View> create(const Rect& frame = {}) { return std::make_shared<View>(frame); }

    const std::shared_ptr<Layer>& layer() const { return m_layer; }

    // --- geometry ---
    Rect frame() const { return m_layer->frame(); }
    void setFrame(const Rect& frame);
    Rect bounds() const { return m_layer->bounds(); }
    void setBounds(const Rect& bounds) { m_layer->setBounds(bounds); }
    Point center() const { return m_layer->position(); }
    void setCenter(const Point& center) { m_layer->setPosition(center); }
    AffineTransform transform() const { return m_layer->affineTransform(); }
    void setTransform(const AffineTransform& t) { m_layer->setAffineTransform(t); }
    // The frame as shown now (animations in progress applied), in the superview's coordinates.
    Rect presentationFrame() const;
    double presentationAlpha() const { return m_layer->presentationOpacity(); }

    // --- look ---
    std::optional<Color> backgroundColor() const { return m_layer->backgroundColor(); }
    virtual void setBackgroundColor(std::optional<Color> color) { m_layer->setBackgroundColor(color); }
    double alpha() const { return m_layer->opacity(); }
    void setAlpha(double alpha) { m_layer->setOpacity(alpha); }
    bool isHidden() const { return m_layer->isHidden(); }
    virtual void setHidden(bool hidden);
    // Observes the hidden flag: the block hears every change (not the current value), on the main
    // thread, until the disposable ends. Panels that re-lay themselves out when a part is hidden use it.
    [[nodiscard]] Disposable observeHidden(std::function<void(bool hidden)> block);
    bool clipsToBounds() const { return m_layer->masksToBounds(); }
    void setClipsToBounds(bool clips) { m_layer->setMasksToBounds(clips); }
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    ContentMode contentMode() const { return m_contentMode; }
    virtual void setContentMode(ContentMode mode) { m_contentMode = mode; }
    // The tint colour: this view's own, else the superview's, else the system blue.
    Color tintColor() const;
    void setTintColor(std::optional<Color> color);
    virtual void tintColorDidChange() {}

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // This view or the first descendant (depth first) with the tag.
    View* viewWithTag(int tag) const;
    const std::string& accessibilityIdentifier() const { return m_accessibilityIdentifier; }
    void setAccessibilityIdentifier(std::string id) { m_accessibilityIdentifier = std::move(id); }
    const std::string& accessibilityLabel() const { return m_accessibilityLabel; }
    void setAccessibilityLabel(std::string label) { m_accessibilityLabel = std::move(label); }

    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return m_multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouchEnabled = enabled; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool exclusive) { m_exclusiveTouch = exclusive; }

    // --- hierarchy ---
    View* superview() const { return m_superview; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, std::size_t index);
    void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
    void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void exchangeSubviews(std::size_t index1, std::size_t index2);
    void removeFromSuperview();
    bool isDescendantOf(const View* view) const;
    virtual Window* window() const;
    std::shared_ptr<View> sharedView() { return std::static_pointer_cast<View>(shared_from_this()); }

    virtual void willMoveToSuperview(View* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* newWindow) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) {}
    // A subview's content (text, image) changed in a way that may change its size.
    virtual void subviewContentDidChange(View* subview) {}
    virtual void willRemoveSubview(View* subview) {}

    // --- responder chain ---
    Responder* nextResponder() const override;
    // The view controller whose root view this is, if any.
    ViewController* owningViewController() const { return m_viewController; }
    // Resigns the first responder inside this view. Returns true when nothing inside is editing any more.
    bool endEditing(bool force);

    // --- layout ---
    // Subclasses that override this call View::layoutSubviews() first: it places the subviews whose
    // frames come from constraints.
    virtual void layoutSubviews();
    void setNeedsLayout();
    // Lays out now whatever needs it in this view's tree (from its root).
    void layoutIfNeeded();
    bool needsLayout() const { return m_needsLayout; }
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    virtual Size intrinsicContentSize() const { return {kNoIntrinsicMetric, kNoIntrinsicMetric}; }
    // The intrinsic size for layout when the view is given width; by default intrinsicContentSize().
    // Multi-line text answers its height for that width.
    virtual Size intrinsicContentSizeForWidth(double width) const { return intrinsicContentSize(); }
    void invalidateIntrinsicContentSize();
    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool value) { m_autoresizesSubviews = value; }
    bool translatesAutoresizingMaskIntoConstraints() const { return m_translatesAutoresizing; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool value);

    EdgeInsets layoutMargins() const { return m_layoutMargins; }
    void setLayoutMargins(const EdgeInsets& margins);
    // The part of the view that bars and the screen's housing do not cover (from the screen's insets).
    virtual EdgeInsets safeAreaInsets() const;

    LayoutAnchor leftAnchor() { return {this, LayoutAttribute::Left}; }
    LayoutAnchor rightAnchor() { return {this, LayoutAttribute::Right}; }
    LayoutAnchor leadingAnchor() { return {this, LayoutAttribute::Leading}; }
    LayoutAnchor trailingAnchor() { return {this, LayoutAttribute::Trailing}; }
    LayoutAnchor topAnchor() { return {this, LayoutAttribute::Top}; }
    LayoutAnchor bottomAnchor() { return {this, LayoutAttribute::Bottom}; }
    LayoutAnchor widthAnchor() { return {this, LayoutAttribute::Width}; }
    LayoutAnchor heightAnchor() { return {this, LayoutAttribute::Height}; }
    LayoutAnchor centerXAnchor() { return {this, LayoutAttribute::CenterX}; }
    LayoutAnchor centerYAnchor() { return {this, LayoutAttribute::CenterY}; }
    LayoutAnchor firstBaselineAnchor() { return {this, LayoutAttribute::FirstBaseline}; }
    LayoutAnchor lastBaselineAnchor() { return {this, LayoutAttribute::LastBaseline}; }
    LayoutGuide safeAreaLayoutGuide() { return {this, LayoutGuideKind::SafeArea}; }
    LayoutGuide layoutMarginsGuide() { return {this, LayoutGuideKind::Margins}; }

    // Active constraints whose first item is this view.
    std::vector<ConstraintPtr> constraints() const { return m_ownedConstraints; }
    // Active constraints that mention this view (as first or second item).
    std::vector<ConstraintPtr> constraintsAffectingLayout() const;
    void addConstraint(ConstraintPtr c) { if (c) c->setActive(true); }
    void addConstraints(const std::vector<ConstraintPtr>& cs) { LayoutConstraint::activate(cs); }
    void removeConstraint(const ConstraintPtr& c) { if (c) c->setActive(false); }
    void removeConstraints(const std::vector<ConstraintPtr>& cs) { LayoutConstraint::deactivate(cs); }

    double contentHuggingPriority(LayoutAxis axis) const { return m_hugging[static_cast<int>(axis)]; }
    void setContentHuggingPriority(double priority, LayoutAxis axis);
    double contentCompressionResistancePriority(LayoutAxis axis) const { return m_compression[static_cast<int>(axis)]; }
    void setContentCompressionResistancePriority(double priority, LayoutAxis axis);
    // The size the view needs by its constraints and its content's intrinsic sizes, as near to target as
    // the priorities allow (FittingSizeLevel: as small as possible).
    Size systemLayoutSizeFitting(Size target, double horizontalPriority = LayoutPriority::FittingSizeLevel,
                                 double verticalPriority = LayoutPriority::FittingSizeLevel);
    static constexpr Size kLayoutFittingCompressedSize{0, 0};

    // --- drawing ---
    // Draws the view's own content in its bounds coordinates (after the background, before subviews).
    virtual void draw(GraphicsContext& context, const Rect& rect) const {}
    // Content is drawn at render time; kept for the application's code.
    void setNeedsDisplay() {}

    // --- touches ---
    // The deepest visible, interactive view under the point (in this view's coordinates), or null.
    virtual View* hitTest(Point point, const Event* event);
    virtual bool pointInside(Point point, const Event* event) const;
    Point convertPoint(Point point, const View* toView) const;
    Point convertPointFrom(Point point, const View* fromView) const;
    Rect convertRect(const Rect& rect, const View* toView) const;
    Rect convertRectFrom(const Rect& rect, const View* fromView) const;

    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_gestureRecognizers; }
    // Whether a recognizer attached to this view or an ancestor may start on a touch in this view.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) { return true; }

    // --- animation ---
    static void animate(double duration, std::function<void()> animations, std::function<void(bool finished)> completion = {});
    static void animate(double duration, double delay, AnimationOptions options, std::function<void()> animations,
                        std::function<void(bool finished)> completion = {});
    // Spring: damping ratio (1 settles without overshoot) and initial velocity (whole distance per second).
    static void animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                                  AnimationOptions options, std::function<void()> animations,
                                  std::function<void(bool finished)> completion = {});
    static void performWithoutAnimation(const std::function<void()>& changes);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);

protected:
    // Called when the bounds or position changed (model), e.g. to relayout content.
    virtual void boundsDidChange(const Rect& oldBounds) {}

private:
    friend class Layer;
    friend class LayoutConstraint;
    friend class LayoutEngine;
    friend class ViewController;
    friend class Window;

    void layerGeometryDidChange(const Rect& oldBounds);
    // insertSubviewBelow and insertSubviewAbove: a view already among the subviews moves (its layer
    // with it); an unknown sibling adds the view on top.
    void insertSubviewBeside(std::shared_ptr<View> view, const View* sibling, bool above);
    void resizeSubviewsWithOldSize(const Size& oldSize);
    void layoutTree();
    void markDescendantNeedsLayout();
    void moveToWindow(Window* oldWindow, Window* newWindow);
    void detachConstraintsLeavingSubtree();
    void registerConstraint(LayoutConstraint* c);
    void unregisterConstraint(LayoutConstraint* c);
    void scheduleLayoutPass();

    std::shared_ptr<Layer> m_layer;
    View* m_superview = nullptr;
    std::vector<std::shared_ptr<View>> m_subviews;
    ViewController* m_viewController = nullptr;

    bool m_opaque = true;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    std::optional<Color> m_tintColor;
    int m_tag = 0;
    std::string m_accessibilityIdentifier;
    std::string m_accessibilityLabel;
    bool m_userInteractionEnabled = true;
    bool m_multipleTouchEnabled = false;
    bool m_exclusiveTouch = false;

    bool m_needsLayout = true;
    bool m_descendantNeedsLayout = true;
    bool m_inLayout = false;
    unsigned m_autoresizingMask = AutoresizingMask::None;
    bool m_autoresizesSubviews = true;
    bool m_translatesAutoresizing = true;
    EdgeInsets m_layoutMargins{8, 8, 8, 8};
    double m_hugging[2] = {LayoutPriority::DefaultLow, LayoutPriority::DefaultLow};
    double m_compression[2] = {LayoutPriority::DefaultHigh, LayoutPriority::DefaultHigh};

    std::vector<ConstraintPtr> m_ownedConstraints;
    std::vector<LayoutConstraint*> m_referencingConstraints;

    std::vector<std::shared_ptr<GestureRecognizer>> m_gestureRecognizers;
    // Made by the first observer: most views are never observed.
    std::unique_ptr<Subject<bool>> m_hiddenChanges;
};

using ViewPtr = std::shared_ptr<View>;

} // namespace host::ui
