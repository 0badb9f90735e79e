#pragma once
// Layout constraints between views' edges, centres and sizes:
//   first.attribute  (=, <=, >=)  multiplier x second.attribute + constant      at a priority
// Views whose frames come from constraints have translatesAutoresizingMaskIntoConstraints off (activating
// a constraint turns it off for its first view, as the layout helpers of the application do). Frames are
// resolved when the superview lays out its subviews; see LayoutEngine for the rules.
#include <memory>
#include <string>
#include <vector>

namespace host::ui {

class View;

enum class LayoutAttribute {
    NotAnAttribute = 0,
    Left,
    Right,
    Top,
    Bottom,
    Leading,
    Trailing,
    Width,
    Height,
    CenterX,
    CenterY,
    FirstBaseline,
    LastBaseline,
};

enum class LayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

// Which guide of the view an anchor belongs to: the view itself, its safe area or its margins.
enum class LayoutGuideKind { View, SafeArea, Margins };

namespace LayoutPriority {
inline constexpr double Required = 1000;
inline constexpr double DefaultHigh = 750;
inline constexpr double DefaultLow = 250;
inline constexpr double FittingSizeLevel = 50;
} // namespace LayoutPriority

class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
public:
    static std::shared_ptr<LayoutConstraint> make(View* first, LayoutAttribute firstAttribute, LayoutRelation relation,
                                                  View* second, LayoutAttribute secondAttribute, double multiplier = 1,
                                                  double constant = 0);
    ~LayoutConstraint();

    View* firstItem() const { return m_first; }
    LayoutAttribute firstAttribute() const { return m_firstAttribute; }
    LayoutGuideKind firstGuide() const { return m_firstGuide; }
    View* secondItem() const { return m_second; }
    LayoutAttribute secondAttribute() const { return m_secondAttribute; }
    LayoutGuideKind secondGuide() const { return m_secondGuide; }
    LayoutRelation relation() const { return m_relation; }
    double multiplier() const { return m_multiplier; }

    double constant() const { return m_constant; }
    void setConstant(double constant);
    double priority() const { return m_priority; }
    void setPriority(double priority);
    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string id) { m_identifier = std::move(id); }

    bool isActive() const { return m_active; }
    void setActive(bool active);
    static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

    // Fluent tweaks for building: c->withPriority(750)->activated().
    std::shared_ptr<LayoutConstraint> withPriority(double priority);
    std::shared_ptr<LayoutConstraint> withIdentifier(std::string id);
    std::shared_ptr<LayoutConstraint> activated();

    std::string description() const;

private:
    friend class LayoutAnchor;
    friend class View;
    LayoutConstraint() = default;
    void itemDestroyed(View* view);
    void invalidateLayout() const;

    View* m_first = nullptr;
    LayoutAttribute m_firstAttribute = LayoutAttribute::NotAnAttribute;
    LayoutGuideKind m_firstGuide = LayoutGuideKind::View;
    View* m_second = nullptr;
    LayoutAttribute m_secondAttribute = LayoutAttribute::NotAnAttribute;
    LayoutGuideKind m_secondGuide = LayoutGuideKind::View;
    LayoutRelation m_relation = LayoutRelation::Equal;
    double m_multiplier = 1;
    double m_constant = 0;
    double m_priority = LayoutPriority::Required;
    std::string m_identifier;
    bool m_active = false;
};

using ConstraintPtr = std::shared_ptr<LayoutConstraint>;

} // namespace host::ui
