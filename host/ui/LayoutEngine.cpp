/*
 * Turns the active constraints around a set of views into linear rows over four unknowns per view,
 * solves them by priority and writes the results back as frames. collect walks from seed views
 * along their constraints to gather what to solve. Problem maps each view to its unknowns and
 * expresses attributes, folding views outside the problem in as constants from their current
 * geometry. solve adds intrinsic-size and keep-frame rows, sorts all rows by priority, feeds the
 * active rows to Solver in that order, and activates violated inequalities one per pass.
 * s_applying is set only while layoutSubviewsOf writes frames.
 */
#include "host/ui/LayoutEngine.h"

#include "host/ui/LayoutConstraint.h"
#include "host/ui/View.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace host::ui {

namespace {

// Read by isApplying; layoutSubviewsOf restores the previous value afterwards rather than clearing
// it.
bool s_applying = false;

// Weight of the keep-current-frame rows: small enough that they sort after rows with ordinary
// priorities, so they mostly settle unknowns nothing else fixes.
constexpr double kStayPriority = 0.001;
// Below this a coefficient counts as zero during elimination, and a multiplier this close to 1
// counts as 1.
constexpr double kEps = 1e-9;

// A linear expression over the unknowns plus a constant.
struct Expr {
    // Pairs of unknown index and coefficient; when built through add, each index appears at most
    // once.
    std::vector<std::pair<int, double>> terms;
    double constant = 0;

    // Merges into an existing term for var or appends one; a coefficient that sums to zero stays
    // as a zero term.
    void add(int var, double coef)
    {
        for (auto& t : terms)
            if (t.first == var) {
                t.second += coef;
                return;
            }
        terms.emplace_back(var, coef);
    }
    // Adds o scaled by factor, constant included; e.g. {x:1, constant 5} with factor -2 adds x:-2
    // and -10.
    void addExpr(const Expr& o, double factor)
    {
        for (auto& t : o.terms)
            add(t.first, t.second * factor);
        constant += o.constant * factor;
    }
};

// expr (relation) 0
struct Row {
    Expr expr;
    LayoutRelation relation = LayoutRelation::Equal;
    double priority = LayoutPriority::Required;
    // Tie-breaker among equal priorities: rows built earlier are given to the solver first.
    int order = 0;
    bool active = true; // inequalities start inactive
};

// Horizontal attributes map to axis 0; everything else, including baselines and NotAnAttribute,
// maps to axis 1.
int axisOf(LayoutAttribute a)
{
    switch (a) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Right:
    case LayoutAttribute::Leading:
    case LayoutAttribute::Trailing:
    case LayoutAttribute::Width:
    case LayoutAttribute::CenterX:
        return 0;
    default:
        return 1;
    }
}

bool isDimension(LayoutAttribute a) { return a == LayoutAttribute::Width || a == LayoutAttribute::Height; }

class Problem {
public:
    std::vector<View*> views;
    std::unordered_map<const View*, int> index;
    std::vector<LayoutConstraint*> constraints; // in the order they were found
    std::set<LayoutConstraint*> seen;
    View* forcedVariable = nullptr; // the view a fitting size is asked of

    // Each view owns four consecutive unknowns, index*4 + axis*2 + (size ? 1 : 0); view 2's height
    // is 2*4 + 2 + 1 = 11. index.at throws for a view never added.
    int var(const View* v, int axis, bool size) const { return index.at(v) * 4 + axis * 2 + (size ? 1 : 0); }
    int count() const { return static_cast<int>(views.size()) * 4; }
    bool isVariable(const View* v) const { return index.count(v) > 0; }

    // A view already present is ignored, so indices stay stable.
    void addView(View* v)
    {
        if (index.count(v))
            return;
        index[v] = static_cast<int>(views.size());
        views.push_back(v);
    }

    // The view's origin in its superview's coordinates, taken as centre minus anchor times size;
    // centre.x 100, anchor 0.5, width 40 gives 80.
    static double layoutOrigin(const View* v, int axis)
    {
        Rect b = v->bounds();
        Point c = v->center();
        Point a = v->layer()->anchorPoint();
        return axis == 0 ? c.x - a.x * b.width() : c.y - a.y * b.height();
    }

    // Walks up the superview chain, adding each fixed view's origin, until it reaches a solved
    // view, whose unknown then carries the rest. Without a solved ancestor the sum stops at the
    // root, whose own origin is not added.
    Expr absolute(const View* v, int axis) const
    {
        Expr e;
        while (v) {
            if (isVariable(v)) {
                e.add(var(v, axis, false), 1);
                return e;
            }
            if (!v->superview())
                return e;
            e.constant += layoutOrigin(v, axis);
            v = v->superview();
        }
        return e;
    }

    // A solved view's size is its unknown; any other view contributes its current bounds as a
    // constant.
    Expr size(const View* v, int axis) const
    {
        Expr e;
        if (isVariable(v))
            e.add(var(v, axis, true), 1);
        else
            e.constant = axis == 0 ? v->bounds().width() : v->bounds().height();
        return e;
    }

    // Only the safe-area and margins guides move an attribute inward; the view itself has zero
    // insets.
    static EdgeInsets insets(View* v, LayoutGuideKind guide)
    {
        switch (guide) {
        case LayoutGuideKind::SafeArea: return v->safeAreaInsets();
        case LayoutGuideKind::Margins: return v->layoutMargins();
        case LayoutGuideKind::View: break;
        }
        return {};
    }

    // Moves the attribute inward by the guide's insets: leading edges add the leading inset,
    // trailing edges subtract the trailing one, sizes lose both, and centres shift by half their
    // difference. Baselines are treated as top and bottom edges.
    Expr attribute(View* v, LayoutAttribute a, LayoutGuideKind guide) const
    {
        int axis = axisOf(a);
        EdgeInsets in = insets(v, guide);
        double lead = axis == 0 ? in.left : in.top;
        double trail = axis == 0 ? in.right : in.bottom;
        Expr pos = absolute(v, axis);
        Expr sz = size(v, axis);
        Expr e;
        switch (a) {
        case LayoutAttribute::Left:
        case LayoutAttribute::Leading:
        case LayoutAttribute::Top:
        case LayoutAttribute::FirstBaseline:
            e = pos;
            e.constant += lead;
            break;
        case LayoutAttribute::Right:
        case LayoutAttribute::Trailing:
        case LayoutAttribute::Bottom:
        case LayoutAttribute::LastBaseline:
            e = pos;
            e.addExpr(sz, 1);
            e.constant -= trail;
            break;
        case LayoutAttribute::Width:
        case LayoutAttribute::Height:
            e = sz;
            e.constant -= lead + trail;
            break;
        case LayoutAttribute::CenterX:
        case LayoutAttribute::CenterY:
            e = pos;
            e.addExpr(sz, 0.5);
            e.constant += (lead - trail) / 2;
            break;
        // Leaves the expression empty, i.e. zero.
        case LayoutAttribute::NotAnAttribute:
            break;
        }
        return e;
    }

    // First view on a's superview chain, starting at a itself, for which b->isDescendantOf returns
    // true; null when none does.
    static const View* commonAncestor(const View* a, const View* b)
    {
        for (const View* x = a; x; x = x->superview())
            if (b->isDescendantOf(x))
                return x;
        return nullptr;
    }

    // first - m * second - (1 - m) * ancestor - constant  (relation)  0
    Row rowFor(LayoutConstraint* c, int order) const
    {
        // Inequalities start inactive, so the first solve pass ignores them.
        Row r;
        r.relation = c->relation();
        r.priority = c->priority();
        r.order = order;
        r.active = c->relation() == LayoutRelation::Equal;
        Expr e = attribute(c->firstItem(), c->firstAttribute(), c->firstGuide());
        double m = c->multiplier();
        // With no second item, or NotAnAttribute, the first attribute is compared with the
        // constant alone.
        if (c->secondItem() && c->secondAttribute() != LayoutAttribute::NotAnAttribute) {
            Expr s = attribute(c->secondItem(), c->secondAttribute(), c->secondGuide());
            e.addExpr(s, -m);
            // Positions scaled by a multiplier are measured from the common ancestor's origin.
            if (!isDimension(c->secondAttribute()) && std::abs(m - 1) > kEps) {
                // E.g. first.x = 0.5 * second.x with the ancestor at 100: the extra -(1-0.5)*100
                // gives first - 0.5*second - 50, i.e. first - 100 = 0.5*(second - 100).
                if (const View* anc = commonAncestor(c->firstItem(), c->secondItem()))
                    e.addExpr(absolute(anc, axisOf(c->secondAttribute())), -(1 - m));
            }
        }
        // Moves the constant to the left so the row reads expr relation 0.
        e.constant -= c->constant();
        r.expr = e;
        return r;
    }
};

// Incremental Gauss-Jordan elimination: every accepted equation becomes a row whose pivot unknown
// appears in no other row. values() can therefore read each pivot straight from its rhs, and
// unknowns left unpivoted come out as 0.
class Solver {
public:
    explicit Solver(int n) : m_n(n) {}

    // Adds expr == 0; false when it contradicts what is there (then it is left out).
    bool add(const Expr& expr)
    {
        // Dense copy of the equation; b is its right-hand side, since expr == 0 means terms =
        // -constant.
        std::vector<double> a(m_n, 0.0);
        for (auto& t : expr.terms)
            a[t.first] += t.second;
        double b = -expr.constant;
        // Eliminates every existing pivot from the new equation.
        for (const auto& row : m_rows) {
            double f = a[row.pivot];
            if (std::abs(f) < kEps)
                continue;
            for (int j = 0; j < m_n; ++j)
                a[j] -= f * row.coef[j];
            b -= f * row.rhs;
        }
        // The largest remaining coefficient becomes the pivot, for numerical stability.
        int pivot = -1;
        double best = 0;
        for (int j = 0; j < m_n; ++j)
            if (std::abs(a[j]) > best) {
                best = std::abs(a[j]);
                pivot = j;
            }
        // Nothing is left, so the equation either follows from the rows already taken (true) or
        // contradicts them (false). Either way no row is added, so of two contradicting equations
        // the one added later is dropped.
        if (best < 1e-7)
            return std::abs(b) < 1e-6; // redundant or contradictory
        double p = a[pivot];
        for (int j = 0; j < m_n; ++j)
            a[j] /= p;
        b /= p;
        // Clears the new pivot column from the older rows, so every pivot stays unique.
        for (auto& row : m_rows) {
            double f = row.coef[pivot];
            if (std::abs(f) < kEps)
                continue;
            for (int j = 0; j < m_n; ++j)
                row.coef[j] -= f * a[j];
            row.rhs -= f * b;
        }
        m_rows.push_back({pivot, std::move(a), b});
        return true;
    }

    std::vector<double> values() const
    {
        std::vector<double> v(m_n, 0.0);
        for (const auto& row : m_rows)
            v[row.pivot] = row.rhs;
        return v;
    }

private:
    // coef has 1 at pivot and 0 at every other row's pivot; rhs is the pivot's value when the free
    // unknowns are 0.
    struct Pivot {
        int pivot;
        std::vector<double> coef;
        double rhs;
    };
    int m_n;
    std::vector<Pivot> m_rows;
};

double evaluate(const Expr& e, const std::vector<double>& v)
{
    double s = e.constant;
    for (auto& t : e.terms)
        s += t.second * v[t.first];
    return s;
}

struct Solution {
    std::vector<double> values;
};

// Builds the rows for the problem and solves them, measuring width-dependent content again as needed.
Solution solve(Problem& p, const std::function<void(std::vector<Row>&, int&)>& extraRows)
{
    // Width at which each view's intrinsic size is measured; it starts from the current bounds and
    // is replaced by the solved width between rounds.
    std::vector<double> widths(p.views.size(), -1);
    for (std::size_t i = 0; i < p.views.size(); ++i)
        widths[i] = p.views[i]->bounds().width();

    Solution sol;
    // At most three rounds of re-measuring, so heights that keep changing with width still
    // terminate.
    for (int round = 0; round < 3; ++round) {
        std::vector<Row> rows;
        int order = 0;
        for (auto* c : p.constraints)
            rows.push_back(p.rowFor(c, order++));
        if (extraRows)
            extraRows(rows, order);
        // Intrinsic content sizes.
        for (std::size_t i = 0; i < p.views.size(); ++i) {
            View* v = p.views[i];
            Size is = v->intrinsicContentSizeForWidth(widths[i]);
            // A negative intrinsic value means there is none on that axis, so no rows are added
            // for it.
            for (int axis = 0; axis < 2; ++axis) {
                double value = axis == 0 ? is.width : is.height;
                if (value < 0)
                    continue;
                LayoutAxis la = axis == 0 ? LayoutAxis::Horizontal : LayoutAxis::Vertical;
                double hug = v->contentHuggingPriority(la);
                double comp = v->contentCompressionResistancePriority(la);
                // Three rows per axis: size equal to the intrinsic value at the weaker of hugging
                // and compression resistance, plus inactive >= and <= rows at those priorities
                // that act once the equality breaks. Width 80 with hug 250 and comp 750 gives = 80
                // at 250, >= 80 at 750 and <= 80 at 250.
                Row want;
                want.expr.add(p.var(v, axis, true), 1);
                want.expr.constant = -value;
                want.priority = std::min(hug, comp);
                want.order = order++;
                rows.push_back(want);
                Row minimum = want;
                minimum.relation = LayoutRelation::GreaterThanOrEqual;
                minimum.priority = comp;
                minimum.active = false;
                minimum.order = order++;
                rows.push_back(minimum);
                Row maximum = want;
                maximum.relation = LayoutRelation::LessThanOrEqual;
                maximum.priority = hug;
                maximum.active = false;
                maximum.order = order++;
                rows.push_back(maximum);
            }
        }
        // With nothing else to go by, a view keeps its frame.
        for (View* v : p.views) {
            // The view being fitted is exempt, so its size comes only from its content and the
            // target rows.
            if (v == p.forcedVariable)
                continue;
            for (int axis = 0; axis < 2; ++axis) {
                Row pos;
                // Keep the offset from the superview (which may be solved too).
                pos.expr = p.absolute(v, axis);
                // Subtracting the superview's absolute position makes the row relative, so a
                // solved superview that moves carries the view along.
                if (View* sup = v->superview())
                    pos.expr.addExpr(p.absolute(sup, axis), -1);
                pos.expr.constant -= Problem::layoutOrigin(v, axis);
                pos.priority = kStayPriority;
                pos.order = order++;
                rows.push_back(pos);
                Row sz;
                sz.expr.add(p.var(v, axis, true), 1);
                sz.expr.constant = -(axis == 0 ? v->bounds().width() : v->bounds().height());
                sz.priority = kStayPriority;
                sz.order = order++;
                rows.push_back(sz);
            }
        }
        // Highest priority first, ties in creation order; the solver keeps the first of any
        // contradicting equations, which is how a higher priority wins.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            if (a.priority != b.priority)
                return a.priority > b.priority;
            return a.order < b.order;
        });

        std::vector<double> values;
        // Solves the active rows, then activates the highest-priority violated inequality and
        // solves again. It stops when nothing is violated beyond 1e-6, or after 32 passes.
        for (int iteration = 0; iteration < 32; ++iteration) {
            Solver s(p.count());
            for (const auto& r : rows)
                if (r.active)
                    s.add(r.expr);
            values = s.values();
            // The strongest violated inequality becomes binding.
            Row* worst = nullptr;
            for (auto& r : rows) {
                if (r.active || r.relation == LayoutRelation::Equal)
                    continue;
                double v = evaluate(r.expr, values);
                bool violated = r.relation == LayoutRelation::GreaterThanOrEqual ? v < -1e-6 : v > 1e-6;
                if (violated && (!worst || r.priority > worst->priority))
                    worst = &r;
            }
            if (!worst)
                break;
            worst->active = true;
        }
        sol.values = values;

        // Text measured at one width may need another height at the width it got.
        bool again = false;
        // When a solved width differs by more than 0.01 from the width measured at and the
        // measured height changes with it, the round is redone.
        for (std::size_t i = 0; i < p.views.size(); ++i) {
            double w = values[p.var(p.views[i], 0, true)];
            if (std::abs(w - widths[i]) > 0.01) {
                Size before = p.views[i]->intrinsicContentSizeForWidth(widths[i]);
                Size after = p.views[i]->intrinsicContentSizeForWidth(w);
                // The width is updated even when the height is unchanged, so any next round
                // measures at it.
                widths[i] = w;
                if (std::abs(before.height - after.height) > 0.01)
                    again = true;
            }
        }
        if (!again)
            break;
    }
    return sol;
}

// Walks the constraint graph from the seeds. Each constraint affecting a popped view that is
// active, has a first item and passes accept is recorded. Its items that do not translate
// autoresizing masks join the problem and the stack; the others stay constants.
void collect(Problem& p, const std::vector<View*>& seeds, const std::function<bool(LayoutConstraint*)>& accept)
{
    std::vector<View*> queue = seeds;
    for (View* v : seeds)
        p.addView(v);
    while (!queue.empty()) {
        View* v = queue.back();
        queue.pop_back();
        for (auto& c : v->constraintsAffectingLayout()) {
            LayoutConstraint* raw = c.get();
            if (!raw->isActive() || !raw->firstItem() || (accept && !accept(raw)))
                continue;
            // seen stops a constraint reached from both of its items from being listed twice.
            if (p.seen.insert(raw).second)
                p.constraints.push_back(raw);
            for (View* item : {raw->firstItem(), raw->secondItem()}) {
                if (!item || p.isVariable(item))
                    continue;
                if (!item->translatesAutoresizingMaskIntoConstraints()) {
                    p.addView(item);
                    queue.push_back(item);
                }
            }
        }
    }
}

} // namespace

bool LayoutEngine::isApplying() { return s_applying; }

// Only subviews that use constraints and are referenced by some start the walk; other subviews
// keep their frames.
void LayoutEngine::layoutSubviewsOf(View* parent)
{
    std::vector<View*> seeds;
    for (auto& sub : parent->subviews())
        if (!sub->translatesAutoresizingMaskIntoConstraints() && !sub->m_referencingConstraints.empty())
            seeds.push_back(sub.get());
    if (seeds.empty())
        return;
    Problem p;
    collect(p, seeds, nullptr);
    Solution sol = solve(p, nullptr);
    std::vector<double>& v = sol.values;
    // Solved positions are in root coordinates; subtracting the parent's origin, which may itself
    // be solved, gives offsets within the parent.
    Expr px = p.absolute(parent, 0), py = p.absolute(parent, 1);
    double ox = evaluate(px, v), oy = evaluate(py, v);
    bool saved = s_applying;
    s_applying = true;
    // Only the seeds are written back; other views solved alongside them are not moved here.
    for (View* child : seeds) {
        double x = v[p.var(child, 0, false)] - ox;
        double y = v[p.var(child, 1, false)] - oy;
        // Negative solved sizes are clamped to 0.
        double w = std::max(0.0, v[p.var(child, 0, true)]);
        double h = std::max(0.0, v[p.var(child, 1, true)]);
        Rect b = child->bounds();
        Point a = child->layer()->anchorPoint();
        // Bounds keep their origin, and the centre is placed so that the anchor point lands on the
        // solved position: x 10, anchor 0.5 and width 40 give centre 30.
        child->setBounds({b.origin, {w, h}});
        child->setCenter({x + a.x * w, y + a.y * h});
    }
    s_applying = saved;
}

// Solves the view together with its constraint-driven descendants, using only constraints whose
// items are null or pass isDescendantOf(view), and returns the size found.
Size LayoutEngine::fittingSize(View* view, Size target, double hp, double vp)
{
    Problem p;
    p.forcedVariable = view;
    std::vector<View*> seeds{view};
    // Seeds every descendant that does not translate autoresizing masks, recursing through all
    // subviews, including those that do.
    std::function<void(View*)> walk = [&](View* v) {
        for (auto& sub : v->subviews()) {
            if (!sub->translatesAutoresizingMaskIntoConstraints())
                seeds.push_back(sub.get());
            walk(sub.get());
        }
    };
    walk(view);
    collect(p, seeds, [view](LayoutConstraint* c) {
        auto inside = [view](View* v) { return !v || v->isDescendantOf(view); };
        return inside(c->firstItem()) && inside(c->secondItem());
    });
    // Pins the view's origin to 0 as a required row, which is Row's default priority, and wants
    // the target size at the given priorities. hp and vp therefore decide whether constraints may
    // pull the size away from the target.
    Solution sol = solve(p, [&](std::vector<Row>& rows, int& order) {
        for (int axis = 0; axis < 2; ++axis) {
            Row pin;
            pin.expr.add(p.var(view, axis, false), 1);
            pin.order = order++;
            rows.push_back(pin);
            Row want;
            want.expr.add(p.var(view, axis, true), 1);
            want.expr.constant = -(axis == 0 ? target.width : target.height);
            want.priority = axis == 0 ? hp : vp;
            want.order = order++;
            rows.push_back(want);
        }
    });
    // Negative results are clamped to 0.
    return {std::max(0.0, sol.values[p.var(view, 0, true)]), std::max(0.0, sol.values[p.var(view, 1, true)])};
}

} // namespace host::ui
