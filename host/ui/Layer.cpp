/*
 * Keeps a layer's geometry and look as model values, a tree of sublayers held by owning pointers
 * down and a raw pointer up, and a list of running animations. Setters of animatable properties
 * bracket their change with willChange and didChange. When the layer has a view and an
 * AnimationTransaction is current, the value shown before the change and the new model value
 * become an Animation under the property's key. addAnimation stamps each animation with a start on
 * the main loop's clock and posts timers for its callbacks; the presentation getters evaluate the
 * matching animations at the clock's now and lay the results over the model values. Without a main
 * loop no animation is added and presentation equals the model.
 */
#include "host/ui/Layer.h"

#include "host/foundation/AppEnvironment.h"
#include "host/ui/AnimationTransaction.h"
#include "host/ui/View.h"

#include <algorithm>
#include <cmath>

namespace host::ui {

namespace {

// Shared by every layer: each animation gets a distinct id, and keyless animations get a key built
// from it.
std::uint64_t s_nextAnimationId = 1;

// Null when no AppEnvironment is current; the animation paths then do nothing or return model
// values.
host::RunLoop* mainLoop()
{
    auto* env = host::AppEnvironment::currentOrNull();
    return env ? &env->mainLoop() : nullptr;
}

// Elapsed time as a floating count of seconds; negative when to is earlier than from.
double seconds(host::Clock::Instant from, host::Clock::Instant to)
{
    return std::chrono::duration_cast<host::Seconds>(to - from).count();
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

} // namespace

Layer::Layer() = default;

Layer::~Layer()
{
    // Children keep only a raw pointer to their parent, so it is cleared here before it would
    // dangle.
    for (auto& sub : m_sublayers)
        sub->m_superlayer = nullptr;
}

// --- geometry ---

void Layer::setBounds(const Rect& bounds)
{
    if (bounds == m_bounds)
        return;
    // The old bounds go to the view so it can compare them with the new ones.
    Rect old = m_bounds;
    willChange("bounds");
    m_bounds = bounds;
    didChange("bounds");
    geometryChanged(old);
}

void Layer::setPosition(const Point& position)
{
    if (position == m_position)
        return;
    willChange("position");
    m_position = position;
    didChange("position");
    geometryChanged(m_bounds);
}

void Layer::setAnchorPoint(const Point& anchor)
{
    // Skips willChange/didChange, so the anchor is never animated implicitly, and has no equality
    // check.
    m_anchorPoint = anchor;
    geometryChanged(m_bounds);
}

void Layer::setAffineTransform(const AffineTransform& t)
{
    if (t == m_transform)
        return;
    willChange("transform");
    m_transform = t;
    didChange("transform");
    geometryChanged(m_bounds);
}

Rect Layer::frame() const
{
    // The frame is derived, not stored: the bounds rectangle mapped through transformToSuperlayer.
    Rect local{m_bounds.origin, m_bounds.size};
    return transformToSuperlayer().apply(local);
}

void Layer::setFrame(const Rect& frame)
{
    // Keeps the bounds origin, takes the size, and puts the position where the anchor falls in the
    // new frame: frame (10, 20, 100, 50) with anchor (0.5, 0.5) gives position (60, 45).
    Rect f = frame.standardized();
    setBounds({m_bounds.origin, f.size});
    setPosition({f.x() + m_anchorPoint.x * f.width(), f.y() + m_anchorPoint.y * f.height()});
}

AffineTransform Layer::transformToSuperlayer(bool presentation) const
{
    // With presentation set, the animated bounds, position and transform replace the model ones.
    Rect b = presentation ? presentationBounds() : m_bounds;
    Point pos = presentation ? presentationPosition() : m_position;
    AffineTransform t = presentation ? presentationTransform() : m_transform;
    // Bounds (0, 0, 100, 50) with anchor (0.5, 0.5) give ax 50 and ay 25, so with an identity
    // transform bounds point (0, 0) lands at the position minus (50, 25).
    double ax = b.x() + m_anchorPoint.x * b.width();
    double ay = b.y() + m_anchorPoint.y * b.height();
    // bounds point -> relative to the anchor -> transformed -> placed at the position.
    return AffineTransform::translation(-ax, -ay).concat(t).concat(AffineTransform::translation(pos.x, pos.y));
}

void Layer::geometryChanged(const Rect& oldBounds)
{
    if (m_view)
        m_view->layerGeometryDidChange(oldBounds);
}

// --- look ---

void Layer::setOpacity(double opacity)
{
    // Clamped before the comparison, so setting 1.5 on an opaque layer changes nothing and starts
    // no animation.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    willChange("opacity");
    m_opacity = opacity;
    didChange("opacity");
}

void Layer::setBackgroundColor(std::optional<Color> color)
{
    if (color == m_backgroundColor)
        return;
    willChange("backgroundColor");
    m_backgroundColor = color;
    didChange("backgroundColor");
}

void Layer::setCornerRadius(double radius)
{
    // No equality check here; didChange still adds no animation when the shown value already
    // equals the new one.
    willChange("cornerRadius");
    m_cornerRadius = radius;
    didChange("cornerRadius");
}

void Layer::setBorderWidth(double width)
{
    willChange("borderWidth");
    m_borderWidth = width;
    didChange("borderWidth");
}

void Layer::setBorderColor(const Color& color)
{
    willChange("borderColor");
    m_borderColor = color;
    didChange("borderColor");
}

void Layer::setShadowOpacity(double opacity)
{
    willChange("shadowOpacity");
    // Clamped between willChange and didChange, so an implicit animation runs to the clamped
    // value.
    m_shadowOpacity = std::clamp(opacity, 0.0, 1.0);
    didChange("shadowOpacity");
}

// --- tree ---

void Layer::addSublayer(std::shared_ptr<Layer> layer) { insertSublayer(std::move(layer), m_sublayers.size()); }

void Layer::insertSublayer(std::shared_ptr<Layer> layer, std::size_t index)
{
    // Null and self are refused. A layer already in this list is moved: erasing it first shifts
    // later slots down, so with [A, B, C], moving A to index 3 erases slot 0 and inserts at 2, the
    // end. A layer from another parent is detached first.
    if (!layer || layer.get() == this)
        return;
    // Holds a reference so the layer survives being erased from this or another parent's list
    // before it is inserted again.
    auto keep = layer;
    if (layer->m_superlayer == this) {
        auto it = std::find(m_sublayers.begin(), m_sublayers.end(), layer);
        std::size_t old = static_cast<std::size_t>(it - m_sublayers.begin());
        m_sublayers.erase(it);
        if (index > old)
            --index;
    } else {
        layer->removeFromSuperlayer();
    }
    // Any index past the end appends.
    index = std::min(index, m_sublayers.size());
    m_sublayers.insert(m_sublayers.begin() + static_cast<long>(index), layer);
    layer->m_superlayer = this;
}

void Layer::insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling)
{
    auto it = std::find_if(m_sublayers.begin(), m_sublayers.end(), [&](auto& l) { return l.get() == sibling; });
    if (it == m_sublayers.end()) {
        // An unknown sibling puts the layer at the bottom, slot 0.
        insertSublayer(std::move(layer), 0);
        return;
    }
    std::size_t index = static_cast<std::size_t>(it - m_sublayers.begin());
    insertSublayer(std::move(layer), index);
}

void Layer::insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling)
{
    auto it = std::find_if(m_sublayers.begin(), m_sublayers.end(), [&](auto& l) { return l.get() == sibling; });
    if (it == m_sublayers.end()) {
        // An unknown sibling puts the layer on top.
        addSublayer(std::move(layer));
        return;
    }
    std::size_t index = static_cast<std::size_t>(it - m_sublayers.begin()) + 1;
    insertSublayer(std::move(layer), index);
}

void Layer::replaceSublayer(const Layer* old, std::shared_ptr<Layer> replacement)
{
    auto it = std::find_if(m_sublayers.begin(), m_sublayers.end(), [&](auto& l) { return l.get() == old; });
    if (it == m_sublayers.end())
        return;
    // Removing first and then inserting at the freed index puts the replacement where the old
    // layer was; an unknown old layer leaves the list as it is.
    std::size_t index = static_cast<std::size_t>(it - m_sublayers.begin());
    (*it)->removeFromSuperlayer();
    insertSublayer(std::move(replacement), index);
}

void Layer::removeFromSuperlayer()
{
    Layer* parent = m_superlayer;
    if (!parent)
        return;
    // The parent's list may hold the last owner of this layer; the lock keeps it alive through the
    // erase.
    auto self = weak_from_this().lock(); // keep alive while unlinking
    auto it = std::find_if(parent->m_sublayers.begin(), parent->m_sublayers.end(), [&](auto& l) { return l.get() == this; });
    m_superlayer = nullptr;
    if (it != parent->m_sublayers.end())
        parent->m_sublayers.erase(it);
}

// --- animations ---

bool Layer::isAnimatableKey(const std::string& k) const
{
    return k == "opacity" || k == "position" || k == "bounds" || k == "transform" || k == "backgroundColor" ||
           k == "cornerRadius" || k == "borderWidth" || k == "borderColor" || k == "shadowOpacity" || k == "shadowRadius";
}

void Layer::willChange(const std::string& keyPath)
{
    if (!m_view || !AnimationTransaction::current())
        return;
    // Records the value that shows now, not the model value, so a change during a running
    // animation starts from where the layer appears. Only one key is pending at a time, and
    // didChange acts only on the key recorded last.
    m_pendingKey = keyPath;
    m_pendingFrom = presentationValue(keyPath);
}

void Layer::didChange(const std::string& keyPath)
{
    const auto* params = AnimationTransaction::current();
    // Nothing is animated without a view or a current transaction, or when the key does not match
    // the pending one.
    if (!m_view || !params || m_pendingKey != keyPath)
        return;
    m_pendingKey.clear();
    AnimationValue to = modelValue(keyPath);
    // An unchanged shown value adds no animation.
    if (m_pendingFrom == to)
        return;
    Animation a(keyPath);
    a.fromValue = m_pendingFrom;
    a.toValue = to;
    a.duration = params->duration;
    a.beginDelay = params->delay;
    a.timingFunction = params->timing;
    if (params->repeat)
        a.repeatCount = Animation::kRepeatForever;
    a.autoreverses = params->autoreverse;
    // During the delay the old value still shows.
    a.fillMode = FillMode::Backwards;
    // The group counts this animation as started now and as stopped when its didStop runs.
    if (params->group) {
        auto group = params->group;
        group->started();
        a.didStop = [group](bool finished) { group->stopped(finished); };
    }
    addAnimation(a, keyPath);
    AnimationTransaction::noteAnimationAdded();
}

void Layer::addAnimation(const Animation& animation, const std::string& key)
{
    // Without a main loop the animation is dropped. The start is now plus beginDelay.
    host::RunLoop* loop = mainLoop();
    if (!loop)
        return;
    // A keyless animation's key comes from the id it is about to receive, so keyless animations
    // never replace each other.
    std::string k = key.empty() ? "__animation" + std::to_string(s_nextAnimationId) : key;
    // A new animation under a key replaces the old one, which stops unfinished.
    std::function<void(bool)> replacedStop;
    auto it = std::find_if(m_animations.begin(), m_animations.end(), [&](auto& r) { return r.key == k; });
    Running r;
    r.key = k;
    r.animation = animation;
    r.id = s_nextAnimationId++;
    r.start = loop->clock().now() + std::chrono::duration_cast<host::Clock::Instant::duration>(host::Seconds(animation.beginDelay));
    // Without a fromValue the animation begins at the value shown now, which can include the
    // animation it replaces, since that one is erased only below.
    r.from = hasValue(animation.fromValue) ? animation.fromValue : presentationValue(animation.keyPath);
    r.to = animation.toValue;
    if (it != m_animations.end()) {
        replacedStop = it->animation.didStop;
        m_animations.erase(it);
    }
    m_animations.push_back(r);
    scheduleEnd(m_animations.back());
    // The replaced animation's didStop(false) runs only after the new one is stored and scheduled,
    // so the callback sees the new state.
    if (replacedStop)
        replacedStop(false);
}

void Layer::scheduleEnd(const Running& r)
{
    host::RunLoop* loop = mainLoop();
    if (!loop)
        return;
    // Both timers hold only a weak pointer and the id: a destroyed layer, or an animation removed
    // or replaced meanwhile, makes them do nothing. didStart fires at most once, after the delay.
    std::weak_ptr<Layer> weak = weak_from_this();
    std::uint64_t id = r.id;
    if (r.animation.didStart) {
        loop->postAfter(host::Seconds(std::max(0.0, r.animation.beginDelay)), [weak, id] {
            auto self = weak.lock();
            if (!self)
                return;
            for (auto& run : self->m_animations)
                if (run.id == id && !run.started) {
                    run.started = true;
                    auto start = run.animation.didStart;
                    if (start)
                        start();
                    return;
                }
        });
    }
    double total = r.animation.activeDuration();
    // An infinite active duration, such as one repeating forever, gets no end timer; such an
    // animation ends only through removeAnimation.
    if (!std::isfinite(total))
        return;
    loop->postAfter(host::Seconds(std::max(0.0, r.animation.beginDelay) + total), [weak, id] {
        if (auto self = weak.lock())
            self->finishAnimation(id);
    });
}

void Layer::finishAnimation(std::uint64_t id)
{
    auto it = std::find_if(m_animations.begin(), m_animations.end(), [&](auto& r) { return r.id == id; });
    if (it == m_animations.end())
        return;
    auto stop = it->animation.didStop;
    // With removedOnCompletion false the animation stays in the list, so a forwards fill keeps
    // applying after the end.
    if (it->animation.removedOnCompletion)
        m_animations.erase(it);
    // Keeps the layer alive while didStop(true) runs, in case the callback drops the last owner.
    auto self = weak_from_this().lock();
    if (stop)
        stop(true);
}

void Layer::removeAnimation(const std::string& key)
{
    auto it = std::find_if(m_animations.begin(), m_animations.end(), [&](auto& r) { return r.key == key; });
    if (it == m_animations.end())
        return;
    auto stop = it->animation.didStop;
    // didStop(false) runs only when the animation has not yet run its active duration. One already
    // past it is erased without a callback here, and the entry is gone before the callback runs.
    bool ended = false;
    if (auto* loop = mainLoop()) {
        double elapsed = seconds(it->start, loop->clock().now());
        ended = elapsed >= it->animation.activeDuration();
    }
    m_animations.erase(it);
    if (stop && !ended)
        stop(false);
}

void Layer::removeAllAnimations()
{
    // Keys are copied first because removeAnimation erases from the list and runs callbacks that
    // may change it.
    std::vector<std::string> keys;
    for (auto& r : m_animations)
        keys.push_back(r.key);
    for (auto& k : keys)
        removeAnimation(k);
}

const Animation* Layer::animationForKey(const std::string& key) const
{
    for (auto& r : m_animations)
        if (r.key == key)
            return &r.animation;
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const
{
    std::vector<std::string> keys;
    for (auto& r : m_animations)
        keys.push_back(r.key);
    return keys;
}

AnimationValue Layer::modelValue(const std::string& k) const
{
    // Sub-keys read one component of a stored value, such as transform.scale reading the
    // transform's x scale. A missing background reads as clear so it can be interpolated, and an
    // unknown key gives an empty value.
    if (k == "opacity")
        return m_opacity;
    if (k == "position")
        return m_position;
    if (k == "position.x")
        return m_position.x;
    if (k == "position.y")
        return m_position.y;
    if (k == "bounds")
        return m_bounds;
    if (k == "bounds.size")
        return m_bounds.size;
    if (k == "bounds.origin")
        return m_bounds.origin;
    if (k == "transform")
        return m_transform;
    if (k == "transform.scale" || k == "transform.scale.x")
        return m_transform.scaleX();
    if (k == "transform.scale.y")
        return m_transform.scaleY();
    if (k == "transform.rotation" || k == "transform.rotation.z")
        return m_transform.rotationAngle();
    if (k == "transform.translation.x")
        return m_transform.tx;
    if (k == "transform.translation.y")
        return m_transform.ty;
    if (k == "backgroundColor")
        return m_backgroundColor.value_or(Color::clear());
    if (k == "cornerRadius")
        return m_cornerRadius;
    if (k == "borderWidth")
        return m_borderWidth;
    if (k == "borderColor")
        return m_borderColor;
    if (k == "shadowOpacity")
        return m_shadowOpacity;
    if (k == "shadowRadius")
        return m_shadowRadius;
    return {};
}

AnimationValue Layer::evaluate(const Running& r, host::Clock::Instant now, bool& applies) const
{
    applies = false;
    double elapsed = seconds(r.start, now);
    const Animation& a = r.animation;
    // Without a toValue the animation heads to the current model value.
    AnimationValue to = hasValue(r.to) ? r.to : modelValue(a.keyPath);
    // Negative elapsed time is the delay: the from value applies only with a Backwards or Both
    // fill.
    if (elapsed < 0) {
        if (a.fillMode == FillMode::Backwards || a.fillMode == FillMode::Both) {
            applies = true;
            return r.from;
        }
        return {};
    }
    // Past the active duration the animation applies only with a Forwards or Both fill, at the
    // progress it reports for that time.
    if (elapsed >= a.activeDuration()) {
        if (a.fillMode == FillMode::Forwards || a.fillMode == FillMode::Both) {
            applies = true;
            return interpolate(r.from, to, a.progressAt(elapsed));
        }
        return {};
    }
    applies = true;
    return interpolate(r.from, to, a.progressAt(elapsed));
}

AnimationValue Layer::applyAnimations(const std::string& keyPath, AnimationValue value) const
{
    host::RunLoop* loop = mainLoop();
    if (!loop || m_animations.empty())
        return value;
    auto now = loop->clock().now();
    // Animations are visited in list order, so for one key the last applicable one wins. A result
    // replaces the value only when it holds the same kind of value, or when the value is empty.
    for (const auto& r : m_animations) {
        if (r.animation.keyPath != keyPath)
            continue;
        bool applies = false;
        AnimationValue v = evaluate(r, now, applies);
        if (applies && v.index() == value.index())
            value = v;
        else if (applies && !hasValue(value))
            value = v;
    }
    return value;
}

AnimationValue Layer::presentationValue(const std::string& keyPath) const
{
    // Composite keys go to the combiners below, so a whole-value animation and component
    // animations on one property merge. Every other key is the model value with its own animations
    // laid over it.
    if (keyPath == "transform")
        return presentationTransform();
    if (keyPath == "position")
        return presentationPosition();
    if (keyPath == "bounds")
        return presentationBounds();
    if (startsWith(keyPath, "transform.")) {
        AffineTransform t = presentationTransform();
        if (keyPath == "transform.scale" || keyPath == "transform.scale.x")
            return t.scaleX();
        if (keyPath == "transform.scale.y")
            return t.scaleY();
        if (keyPath == "transform.rotation" || keyPath == "transform.rotation.z")
            return t.rotationAngle();
        if (keyPath == "transform.translation.x")
            return t.tx;
        if (keyPath == "transform.translation.y")
            return t.ty;
    }
    if (keyPath == "position.x")
        return presentationPosition().x;
    if (keyPath == "position.y")
        return presentationPosition().y;
    return applyAnimations(keyPath, modelValue(keyPath));
}

double Layer::presentationDouble(const std::string& keyPath) const
{
    auto v = presentationValue(keyPath);
    // Anything that is not a double, including an empty value, reads as 0.
    if (auto d = std::get_if<double>(&v))
        return *d;
    return 0;
}

double Layer::presentationOpacity() const { return std::clamp(presentationDouble("opacity"), 0.0, 1.0); }

Point Layer::presentationPosition() const
{
    // A Point animation replaces the position, and a position.x or position.y animation sets one
    // coordinate; later animations in the list override earlier ones.
    Point p = m_position;
    if (m_animations.empty())
        return p;
    host::RunLoop* loop = mainLoop();
    if (!loop)
        return p;
    auto now = loop->clock().now();
    for (const auto& r : m_animations) {
        const auto& k = r.animation.keyPath;
        if (k != "position" && k != "position.x" && k != "position.y")
            continue;
        bool applies = false;
        AnimationValue v = evaluate(r, now, applies);
        if (!applies)
            continue;
        if (auto pt = std::get_if<Point>(&v))
            p = *pt;
        else if (auto d = std::get_if<double>(&v))
            (k == "position.x" ? p.x : p.y) = *d;
    }
    return p;
}

Rect Layer::presentationBounds() const
{
    // A Rect animation replaces the bounds, while a Size or Point animation sets only the size or
    // the origin.
    Rect b = m_bounds;
    if (m_animations.empty())
        return b;
    host::RunLoop* loop = mainLoop();
    if (!loop)
        return b;
    auto now = loop->clock().now();
    for (const auto& r : m_animations) {
        const auto& k = r.animation.keyPath;
        if (k != "bounds" && k != "bounds.size" && k != "bounds.origin")
            continue;
        bool applies = false;
        AnimationValue v = evaluate(r, now, applies);
        if (!applies)
            continue;
        if (auto rc = std::get_if<Rect>(&v))
            b = *rc;
        else if (auto s = std::get_if<Size>(&v))
            b.size = *s;
        else if (auto o = std::get_if<Point>(&v))
            b.origin = *o;
    }
    return b;
}

AffineTransform Layer::presentationTransform() const
{
    if (m_animations.empty())
        return m_transform;
    host::RunLoop* loop = mainLoop();
    if (!loop)
        return m_transform;
    auto now = loop->clock().now();
    // A full transform animation resets all five components, and a component animation sets one.
    // The transform is rebuilt only when a component applied: model scale 1 with transform.scale
    // at 2 gives sx = sy = 2 with the model's rotation and translation. Otherwise the last full
    // transform is returned as it is.
    AffineTransform t = m_transform;
    double sx = t.scaleX(), sy = t.scaleY(), rot = t.rotationAngle(), tx = t.tx, ty = t.ty;
    bool component = false;
    for (const auto& r : m_animations) {
        const auto& k = r.animation.keyPath;
        if (k != "transform" && !startsWith(k, "transform."))
            continue;
        bool applies = false;
        AnimationValue v = evaluate(r, now, applies);
        if (!applies)
            continue;
        if (auto at = std::get_if<AffineTransform>(&v)) {
            t = *at;
            sx = t.scaleX();
            sy = t.scaleY();
            rot = t.rotationAngle();
            tx = t.tx;
            ty = t.ty;
            continue;
        }
        double d = 0;
        if (auto pd = std::get_if<double>(&v))
            d = *pd;
        else
            continue;
        component = true;
        if (k == "transform.scale") {
            sx = sy = d;
        } else if (k == "transform.scale.x") {
            sx = d;
        } else if (k == "transform.scale.y") {
            sy = d;
        } else if (k == "transform.rotation" || k == "transform.rotation.z") {
            rot = d;
        } else if (k == "transform.translation.x") {
            tx = d;
        } else if (k == "transform.translation.y") {
            ty = d;
        }
    }
    if (component)
        t = AffineTransform::compose(sx, sy, rot, tx, ty);
    return t;
}

std::optional<Color> Layer::presentationBackgroundColor() const
{
    if (m_animations.empty())
        return m_backgroundColor;
    // A missing colour animates from clear; a result that is not a Color falls back to the model
    // value.
    auto v = applyAnimations("backgroundColor", m_backgroundColor ? AnimationValue(*m_backgroundColor) : AnimationValue(Color::clear()));
    if (auto c = std::get_if<Color>(&v))
        return *c;
    return m_backgroundColor;
}

void Layer::drawInContext(GraphicsContext&) const {}

} // namespace host::ui
