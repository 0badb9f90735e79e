/*
 * A view wraps a Layer that stores its geometry, and keeps the view tree in step with the layer
 * tree. Subviews are owned through shared pointers, while the superview is a raw back-pointer that
 * each side clears when the other goes. The layer reports geometry changes through
 * layerGeometryDidChange. That method marks layout, applies autoresizing and invalidates the
 * constraints that read this view. Layout is flagged upward by setNeedsLayout and run top-down
 * from the root by layoutTree. Hierarchy edits send will/did-move notifications around the change
 * and deactivate constraints that would span the cut. Hit testing, coordinate conversion,
 * recognizer ownership and animation wrappers complete the class.
 */
#include "host/ui/View.h"

#include "host/foundation/AppEnvironment.h"
#include "host/ui/AnimationTransaction.h"
#include "host/ui/Application.h"
#include "host/ui/GestureRecognizer.h"
#include "host/ui/LayoutEngine.h"
#include "host/ui/Screen.h"
#include "host/ui/ViewController.h"
#include "host/ui/Window.h"

#include <algorithm>

namespace host::ui {

View::View() : View(Rect{}) {}

View::View(const Rect& frame) : m_layer(std::make_shared<Layer>())
{
    // The back-pointer lets the layer reach its view; the destructor clears it.
    m_layer->m_view = this;
    m_layer->setFrame(frame);
}

View::~View()
{
    // Constraints that mention this view cannot outlive it.
    auto referencing = m_referencingConstraints;
    // Iterates a copy because itemDestroyed may unregister the constraint and so edit the list.
    for (auto* c : referencing)
        c->itemDestroyed(this);
    m_ownedConstraints.clear();
    // Recognizers and subviews outlive this view only with null back-pointers, never dangling
    // ones.
    for (auto& g : m_gestureRecognizers)
        g->m_view = nullptr;
    for (auto& sub : m_subviews)
        sub->m_superview = nullptr;
    m_layer->m_view = nullptr;
}

// --- geometry ---

void View::setFrame(const Rect& frame) { m_layer->setFrame(frame); }

Rect View::presentationFrame() const
{
    Rect b = m_layer->presentationBounds();
    return m_layer->transformToSuperlayer(true).apply(Rect{b.origin, b.size});
}

void View::layerGeometryDidChange(const Rect& oldBounds)
{
    Rect nb = bounds();
    // Only a size change marks layout and autoresizes subviews; a pure move does not.
    bool sizeChanged = nb.size != oldBounds.size;
    if (sizeChanged) {
        setNeedsLayout();
        if (m_autoresizesSubviews)
            resizeSubviewsWithOldSize(oldBounds.size);
    }
    // Views whose frames other views' constraints read: those views need placing again.
    if (!LayoutEngine::isApplying()) {
        for (auto* c : m_referencingConstraints)
            c->invalidateLayout();
    }
    // boundsDidChange fires when either the size or the bounds origin changed.
    if (sizeChanged || nb.origin != oldBounds.origin)
        boundsDidChange(oldBounds);
}

// Adjusts each autoresizing subview for a change in this view's size. Example: a subview at x=10
// with width 100 in a view 200 wide has a right margin of 90. If the view grows to 300 with
// FlexibleWidth and FlexibleRightMargin set, the total is 190 and the width gains 100*100/190 ≈
// 52.6. The left edge stays at 10.
void View::resizeSubviewsWithOldSize(const Size& oldSize)
{
    Size ns = bounds().size;
    double dw = ns.width - oldSize.width, dh = ns.height - oldSize.height;
    if (dw == 0 && dh == 0)
        return;
    for (auto& sub : m_subviews) {
        unsigned m = sub->m_autoresizingMask;
        // Subviews without a mask, or placed by constraints, are left alone.
        if (m == AutoresizingMask::None || !sub->m_translatesAutoresizing)
            continue;
        Rect f = sub->frame();
        auto distribute = [](double delta, double& a, double& size, double& b, bool flexA, bool flexSize, bool flexB) {
            int parts = (flexA ? 1 : 0) + (flexSize ? 1 : 0) + (flexB ? 1 : 0);
            if (parts == 0)
                return;
            // The platform shares the change among the flexible parts in proportion to their lengths.
            double total = (flexA ? a : 0) + (flexSize ? size : 0) + (flexB ? b : 0);
            // When all flexible lengths are zero, the change is split evenly. Example: a delta of
            // 30 with all three parts flexible adds 10 to the left and 10 to the size.
            if (total <= 0) {
                double share = delta / parts;
                if (flexA)
                    a += share;
                if (flexSize)
                    size += share;
                return;
            }
            double da = flexA ? delta * a / total : 0;
            double ds = flexSize ? delta * size / total : 0;
            a += da;
            size += ds;
            (void)b;
        };
        // The trailing margin is measured against the old size, before the change.
        double left = f.x(), width = f.width(), right = oldSize.width - f.maxX();
        distribute(dw, left, width, right, m & AutoresizingMask::FlexibleLeftMargin, m & AutoresizingMask::FlexibleWidth,
                   m & AutoresizingMask::FlexibleRightMargin);
        double top = f.y(), height = f.height(), bottom = oldSize.height - f.maxY();
        distribute(dh, top, height, bottom, m & AutoresizingMask::FlexibleTopMargin, m & AutoresizingMask::FlexibleHeight,
                   m & AutoresizingMask::FlexibleBottomMargin);
        sub->setFrame({left, top, width, height});
    }
}

// --- look ---

void View::setHidden(bool hidden)
{
    // Setting the same value does nothing, so observers hear only real changes.
    if (hidden == isHidden())
        return;
    m_layer->setHidden(hidden);
    // Hiding a view also makes any first responder inside it resign, forcibly.
    if (hidden)
        endEditing(true);
    if (m_hiddenChanges)
        m_hiddenChanges->sendNext(hidden);
}

Disposable View::observeHidden(std::function<void(bool hidden)> block)
{
    // The subject is created on first subscription; until then hiding has nothing to notify.
    if (!m_hiddenChanges)
        m_hiddenChanges = std::make_unique<Subject<bool>>();
    return m_hiddenChanges->subscribe(std::move(block));
}

Color View::tintColor() const
{
    // The nearest view up the chain with an explicit tint wins; system blue applies when none has
    // one.
    for (const View* v = this; v; v = v->m_superview)
        if (v->m_tintColor)
            return *v->m_tintColor;
    return Color::systemBlue();
}

void View::setTintColor(std::optional<Color> color)
{
    m_tintColor = color;
    // Recursion stops at subviews with their own tint, since the change cannot affect them or
    // their descendants.
    std::function<void(View*)> notify = [&](View* v) {
        v->tintColorDidChange();
        for (auto& s : v->m_subviews)
            if (!s->m_tintColor)
                notify(s.get());
    };
    notify(this);
}

View* View::viewWithTag(int tag) const
{
    // Pre-order, depth-first: this view first, then each subview's subtree in order; returns the
    // first match.
    if (m_tag == tag)
        return const_cast<View*>(this);
    for (auto& s : m_subviews)
        if (View* v = s->viewWithTag(tag))
            return v;
    return nullptr;
}

// --- hierarchy ---

Window* View::window() const
{
    const View* v = this;
    while (v->m_superview)
        v = v->m_superview;
    // A view with no superview gives null here; otherwise the root view's own window() gives the
    // answer.
    return v == this ? nullptr : v->window();
}

bool View::isDescendantOf(const View* view) const
{
    for (const View* v = this; v; v = v->m_superview)
        if (v == view)
            return true;
    return false;
}

static void notifyWillMoveToWindow(View* v, Window* w)
{
    v->willMoveToWindow(w);
    // Recurses over copies of the subview lists, since the callbacks may edit the hierarchy.
    for (auto& s : std::vector<std::shared_ptr<View>>(v->subviews()))
        notifyWillMoveToWindow(s.get(), w);
}

static void notifyDidMoveToWindow(View* v)
{
    v->didMoveToWindow();
    for (auto& s : std::vector<std::shared_ptr<View>>(v->subviews()))
        notifyDidMoveToWindow(s.get());
}

void View::addSubview(std::shared_ptr<View> view) { insertSubview(std::move(view), m_subviews.size()); }

void View::insertSubview(std::shared_ptr<View> view, std::size_t index)
{
    // Refuses null, the view itself, or any ancestor of this view, any of which would form a
    // cycle.
    if (!view || view.get() == this || isDescendantOf(view.get()))
        return;
    auto keep = view;
    // Reorders within the same parent. Example: moving A of [A,B,C] to index 3 erases it, giving
    // [B,C], and lowers the index to 2, giving [B,C,A]. The layer goes below the next subview's
    // layer, or on top when it is last.
    if (view->m_superview == this) {
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        std::size_t old = static_cast<std::size_t>(it - m_subviews.begin());
        m_subviews.erase(it);
        if (index > old)
            --index;
        index = std::min(index, m_subviews.size());
        m_subviews.insert(m_subviews.begin() + static_cast<long>(index), view);
        if (index + 1 < m_subviews.size())
            m_layer->insertSublayerBelow(view->m_layer, m_subviews[index + 1]->m_layer.get());
        else
            m_layer->addSublayer(view->m_layer);
        return;
    }
    if (view->m_superview)
        view->removeFromSuperview();
    Window* newWindow = window();
    // When this view is itself a Window, it is the new window even though it has no superview.
    if (auto* self = dynamic_cast<Window*>(this))
        newWindow = self;
    // Notification order: will-move-to-superview, will-move-to-window, insert view and layer,
    // did-move-to-superview, did-move-to-window, didAddSubview.
    view->willMoveToSuperview(this);
    if (newWindow)
        notifyWillMoveToWindow(view.get(), newWindow);
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + static_cast<long>(index), view);
    view->m_superview = this;
    if (index + 1 < m_subviews.size())
        m_layer->insertSublayerBelow(view->m_layer, m_subviews[index + 1]->m_layer.get());
    else
        m_layer->addSublayer(view->m_layer);
    view->didMoveToSuperview();
    if (newWindow)
        notifyDidMoveToWindow(view.get());
    didAddSubview(view.get());
    // Both views are marked, since the parent may place the child and the child may lay out its
    // own subviews.
    setNeedsLayout();
    view->setNeedsLayout();
}

void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling)
{
    insertSubviewBeside(std::move(view), sibling, false);
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling)
{
    insertSubviewBeside(std::move(view), sibling, true);
}

void View::insertSubviewBeside(std::shared_ptr<View> view, const View* sibling, bool above)
{
    // An unknown sibling falls back to appending on top.
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == sibling; });
    if (it == m_subviews.end()) {
        addSubview(std::move(view));
        return;
    }
    std::size_t index = static_cast<std::size_t>(it - m_subviews.begin()) + (above ? 1 : 0);
    if (view && view->m_superview == this) {
        auto cur = std::find(m_subviews.begin(), m_subviews.end(), view);
        // Example: moving B of [A,B,C] above C gives index 3. B sits before it, so erasing B
        // lowers the index to 2, giving [A,C,B].
        if (static_cast<std::size_t>(cur - m_subviews.begin()) < index)
            --index;
        auto keep = view;
        m_subviews.erase(cur);
        m_subviews.insert(m_subviews.begin() + static_cast<long>(index), keep);
        if (above)
            m_layer->insertSublayerAbove(keep->m_layer, sibling->m_layer.get());
        else
            m_layer->insertSublayerBelow(keep->m_layer, sibling->m_layer.get());
        return;
    }
    insertSubview(std::move(view), index);
}

void View::bringSubviewToFront(const View* view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == view; });
    if (it == m_subviews.end())
        return;
    auto keep = *it;
    m_subviews.erase(it);
    m_subviews.push_back(keep);
    m_layer->addSublayer(keep->m_layer);
}

void View::sendSubviewToBack(const View* view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == view; });
    if (it == m_subviews.end())
        return;
    auto keep = *it;
    m_subviews.erase(it);
    m_subviews.insert(m_subviews.begin(), keep);
    m_layer->insertSublayer(keep->m_layer, 0);
}

// Out-of-range or equal indices do nothing.
void View::exchangeSubviews(std::size_t i, std::size_t j)
{
    if (i >= m_subviews.size() || j >= m_subviews.size() || i == j)
        return;
    std::swap(m_subviews[i], m_subviews[j]);
    // Rebuild the order of the subviews' layers, keeping other sublayers where they are.
    std::vector<std::shared_ptr<Layer>> order;
    std::size_t k = 0;
    for (auto& l : m_layer->sublayers()) {
        // Each layer slot that belongs to one of this view's subviews takes the next subview's
        // layer in the new order. Layers of other kinds keep their slots. Re-adding them all in
        // sequence then rebuilds the layer order.
        if (l->view() && l->view()->m_superview == this)
            order.push_back(m_subviews[k++]->m_layer);
        else
            order.push_back(l);
    }
    for (auto& l : order)
        m_layer->addSublayer(l);
}

void View::removeFromSuperview()
{
    View* parent = m_superview;
    if (!parent)
        return;
    // Keeps this view alive even if the parent held its last strong reference.
    auto keep = weak_from_this().lock();
    Window* oldWindow = window();
    parent->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    if (oldWindow)
        notifyWillMoveToWindow(this, nullptr);
    // Editing ends, and constraints crossing the cut are deactivated, before the view leaves the
    // parent. Both steps still need the old ancestors.
    endEditing(true);
    detachConstraintsLeavingSubtree();
    auto it = std::find_if(parent->m_subviews.begin(), parent->m_subviews.end(), [&](auto& v) { return v.get() == this; });
    if (it != parent->m_subviews.end())
        parent->m_subviews.erase(it);
    m_layer->removeFromSuperlayer();
    m_superview = nullptr;
    didMoveToSuperview();
    if (oldWindow)
        notifyDidMoveToWindow(this);
    parent->setNeedsLayout();
}

void View::detachConstraintsLeavingSubtree()
{
    // Collects the constraints first and deactivates them afterwards, since deactivation edits the
    // lists being walked. The shared pointers keep each constraint alive through its own
    // deactivation.
    std::vector<LayoutConstraint*> leaving;
    std::function<void(View*)> walk = [&](View* v) {
        for (auto* c : v->m_referencingConstraints) {
            View* other = c->firstItem() == v ? c->secondItem() : c->firstItem();
            // A constraint whose other item is null or inside this subtree stays active.
            if (other && !other->isDescendantOf(this))
                leaving.push_back(c);
        }
        for (auto& s : v->m_subviews)
            walk(s.get());
    };
    walk(this);
    std::vector<ConstraintPtr> keep;
    for (auto* c : leaving)
        keep.push_back(c->shared_from_this());
    for (auto& c : keep)
        c->setActive(false);
}

// --- responder chain ---

Responder* View::nextResponder() const
{
    // A view's controller comes before its superview in the responder chain.
    if (m_viewController)
        return m_viewController;
    return m_superview;
}

bool View::endEditing(bool force)
{
    // Returns true when there is no first responder inside this subtree. Otherwise it returns the
    // result of resigning, or true when forced even if the resign was refused.
    Responder* first = Application::currentFirstResponder();
    if (!first)
        return true;
    auto* view = dynamic_cast<View*>(first);
    if (!view || !view->isDescendantOf(this))
        return true;
    return first->resignFirstResponder() || force;
}

// --- layout ---

void View::scheduleLayoutPass()
{
    // Views outside a window only keep their flags until a later pass or layoutIfNeeded.
    if (window())
        Application::scheduleLayoutPass();
}

void View::setNeedsLayout()
{
    m_needsLayout = true;
    markDescendantNeedsLayout();
}

void View::markDescendantNeedsLayout()
{
    // Stops at the first ancestor already flagged, since every ancestor above it is flagged too.
    for (View* v = m_superview; v && !v->m_descendantNeedsLayout; v = v->m_superview)
        v->m_descendantNeedsLayout = true;
    scheduleLayoutPass();
}

void View::layoutIfNeeded()
{
    View* root = this;
    // Layout always runs from the root, so ancestors place this view before it lays out its own
    // subviews.
    while (root->m_superview)
        root = root->m_superview;
    root->layoutTree();
}

void View::layoutTree()
{
    auto keep = weak_from_this().lock();
    // Runs up to 8 passes, because a layoutSubviews call may dirty this view or its subtree again.
    // Each pass iterates a copy of the subviews and skips any that were moved away meanwhile.
    for (int pass = 0; pass < 8 && (m_needsLayout || m_descendantNeedsLayout); ++pass) {
        if (m_needsLayout) {
            m_needsLayout = false;
            m_inLayout = true;
            if (m_viewController)
                m_viewController->viewWillLayoutSubviews();
            layoutSubviews();
            if (m_viewController)
                m_viewController->viewDidLayoutSubviews();
            m_inLayout = false;
        }
        m_descendantNeedsLayout = false;
        auto subs = m_subviews;
        for (auto& s : subs)
            if (s->m_superview == this && (s->m_needsLayout || s->m_descendantNeedsLayout))
                s->layoutTree();
    }
}

void View::layoutSubviews() { LayoutEngine::layoutSubviewsOf(this); }

Size View::sizeThatFits(Size) const { return bounds().size; }

// Keeps the origin and takes the size that sizeThatFits returns; in the base class that is the
// current size.
void View::sizeToFit()
{
    Rect f = frame();
    Size s = sizeThatFits(bounds().size);
    setFrame({f.origin, s});
}

void View::invalidateIntrinsicContentSize()
{
    // Acts only when constraints place or reference the view. A view placed purely by its frame is
    // unaffected.
    if (!m_translatesAutoresizing || !m_referencingConstraints.empty()) {
        setNeedsLayout();
        if (m_superview)
            m_superview->setNeedsLayout();
        // Views sized by their content may change other views' places.
        for (auto* c : m_referencingConstraints)
            c->invalidateLayout();
    }
}

void View::setTranslatesAutoresizingMaskIntoConstraints(bool value)
{
    if (m_translatesAutoresizing == value)
        return;
    m_translatesAutoresizing = value;
    if (m_superview)
        m_superview->setNeedsLayout();
}

void View::setLayoutMargins(const EdgeInsets& margins)
{
    m_layoutMargins = margins;
    setNeedsLayout();
}

// Example: with a screen top inset of 44, a view whose top sits at y=20 in the window gets a top
// inset of 24. Top and bottom are capped at the view's height.
EdgeInsets View::safeAreaInsets() const
{
    // The screen's insets, as far as they overlap this view.
    Window* w = window();
    if (!w || !AppEnvironment::currentOrNull())
        return {};
    EdgeInsets s = Screen::main().safeAreaInsets();
    Rect inWindow = convertRect(bounds(), nullptr);
    Rect wb = w->bounds();
    EdgeInsets out;
    out.top = std::max(0.0, s.top - inWindow.minY());
    out.left = std::max(0.0, s.left - inWindow.minX());
    out.bottom = std::max(0.0, inWindow.maxY() - (wb.height() - s.bottom));
    out.right = std::max(0.0, inWindow.maxX() - (wb.width() - s.right));
    out.top = std::min(out.top, bounds().height());
    out.bottom = std::min(out.bottom, bounds().height());
    return out;
}

std::vector<ConstraintPtr> View::constraintsAffectingLayout() const
{
    std::vector<ConstraintPtr> out;
    for (auto* c : m_referencingConstraints)
        out.push_back(c->shared_from_this());
    return out;
}

void View::registerConstraint(LayoutConstraint* c)
{
    // Registering the same constraint twice keeps one entry.
    if (std::find(m_referencingConstraints.begin(), m_referencingConstraints.end(), c) == m_referencingConstraints.end())
        m_referencingConstraints.push_back(c);
}

void View::unregisterConstraint(LayoutConstraint* c) { std::erase(m_referencingConstraints, c); }

void View::setContentHuggingPriority(double priority, LayoutAxis axis)
{
    m_hugging[static_cast<int>(axis)] = priority;
    invalidateIntrinsicContentSize();
}

void View::setContentCompressionResistancePriority(double priority, LayoutAxis axis)
{
    m_compression[static_cast<int>(axis)] = priority;
    invalidateIntrinsicContentSize();
}

Size View::systemLayoutSizeFitting(Size target, double hp, double vp)
{
    return LayoutEngine::fittingSize(this, target, hp, vp);
}

// --- touches ---

View* View::hitTest(Point point, const Event* event)
{
    // Hidden views, views with interaction off and nearly transparent ones (alpha below 0.01) are
    // not hit, and neither is anything inside them.
    if (isHidden() || !m_userInteractionEnabled || alpha() < 0.01)
        return nullptr;
    if (!pointInside(point, event))
        return nullptr;
    // The front-most subview, last in the list, is tried first, with the point converted into that
    // subview's coordinates.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        View* sub = it->get();
        Point local = sub->m_layer->convertPointFromSuperlayer(point);
        if (View* hit = sub->hitTest(local, event))
            return hit;
    }
    return this;
}

bool View::pointInside(Point point, const Event*) const { return bounds().contains(point); }

// Builds the transform up to the root. The climb stops at a root Window, so window coordinates
// exclude the window's own transform. A root that is not a Window includes its own.
static AffineTransform toRoot(const View* v)
{
    AffineTransform t;
    for (; v; v = v->superview()) {
        if (!v->superview() && dynamic_cast<const Window*>(v))
            break; // window coordinates
        t = t.concat(v->layer()->transformToSuperlayer());
    }
    return t;
}

Point View::convertPoint(Point point, const View* toView) const
{
    Point inRoot = toRoot(this).apply(point);
    // A null target means window coordinates.
    return toView ? toRoot(toView).inverted().apply(inRoot) : inRoot;
}

Point View::convertPointFrom(Point point, const View* fromView) const
{
    Point inRoot = fromView ? toRoot(fromView).apply(point) : point;
    return toRoot(this).inverted().apply(inRoot);
}

Rect View::convertRect(const Rect& rect, const View* toView) const
{
    AffineTransform t = toRoot(this);
    if (toView)
        t = t.concat(toRoot(toView).inverted());
    return t.apply(rect);
}

Rect View::convertRectFrom(const Rect& rect, const View* fromView) const
{
    AffineTransform t = fromView ? toRoot(fromView) : AffineTransform{};
    t = t.concat(toRoot(this).inverted());
    return t.apply(rect);
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer)
{
    if (!recognizer)
        return;
    // Adding a recognizer that belongs to another view first removes it there.
    if (recognizer->m_view && recognizer->m_view != this)
        recognizer->m_view->removeGestureRecognizer(recognizer.get());
    // Adding one already attached here is a no-op.
    if (std::find(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), recognizer) != m_gestureRecognizers.end())
        return;
    recognizer->m_view = this;
    m_gestureRecognizers.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer)
{
    auto it = std::find_if(m_gestureRecognizers.begin(), m_gestureRecognizers.end(),
                           [&](auto& g) { return g.get() == recognizer; });
    if (it == m_gestureRecognizers.end())
        return;
    (*it)->m_view = nullptr;
    (*it)->reset();
    m_gestureRecognizers.erase(it);
}

// --- animation ---

void View::animate(double duration, std::function<void()> animations, std::function<void(bool)> completion)
{
    animate(duration, 0, AnimationOptions{}, std::move(animations), std::move(completion));
}

// Opens a transaction around the block and always ends it, rethrowing any exception. If nothing in
// the block animated, the completion is posted with true. It waits for the delay when animations
// are enabled and fires immediately otherwise.
static void runAnimationBlock(AnimationTransaction::Params params, const std::function<void()>& animations,
                              std::function<void(bool)> completion)
{
    auto group = std::make_shared<AnimationTransaction::Group>();
    group->completion = std::move(completion);
    params.group = group;
    AnimationTransaction::begin(params);
    try {
        if (animations)
            animations();
    } catch (...) {
        AnimationTransaction::end();
        throw;
    }
    AnimationTransaction::end();
    group->closed = true;
    if (group->pending == 0 && group->completion) {
        // Nothing changed that animates: the completion still comes later, never synchronously.
        auto c = std::move(group->completion);
        group->completion = nullptr;
        if (auto* env = AppEnvironment::currentOrNull()) {
            // Example: a delay of 0.5 s with animations enabled posts the completion 0.5 s later.
            // With no current environment, the completion is never called.
            double wait = AnimationTransaction::enabled() ? std::max(0.0, params.delay) : 0.0;
            env->mainLoop().postAfter(host::Seconds(wait), [c] { c(true); });
        }
    }
}

void View::animate(double duration, double delay, AnimationOptions options, std::function<void()> animations,
                   std::function<void(bool)> completion)
{
    AnimationTransaction::Params p;
    p.duration = std::max(0.0, duration);
    p.delay = std::max(0.0, delay);
    p.timing = TimingFunction(options.curve);
    p.repeat = options.repeat;
    p.autoreverse = options.autoreverse;
    // Zero duration and zero delay apply the changes immediately, without animation.
    p.disabled = duration <= 0 && delay <= 0;
    runAnimationBlock(p, animations, std::move(completion));
}

void View::animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                             AnimationOptions options, std::function<void()> animations,
                             std::function<void(bool)> completion)
{
    AnimationTransaction::Params p;
    p.duration = std::max(0.0, duration);
    p.delay = std::max(0.0, delay);
    p.timing = TimingFunction::spring(dampingRatio, initialVelocity);
    p.repeat = options.repeat;
    p.autoreverse = options.autoreverse;
    p.disabled = duration <= 0 && delay <= 0;
    runAnimationBlock(p, animations, std::move(completion));
}

// Runs the changes in a transaction with animation disabled; there is no completion.
void View::performWithoutAnimation(const std::function<void()>& changes)
{
    AnimationTransaction::Params p;
    p.disabled = true;
    AnimationTransaction::begin(p);
    changes();
    AnimationTransaction::end();
}

bool View::areAnimationsEnabled() { return AnimationTransaction::enabled(); }
void View::setAnimationsEnabled(bool enabled) { AnimationTransaction::setEnabled(enabled); }

} // namespace host::ui
