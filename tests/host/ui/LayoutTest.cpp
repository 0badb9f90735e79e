/*
 * Tests constraint-based layout. Each test builds views under a fixed container, constrains them
 * either through anchors or through the makeConstraints, updateConstraints and remakeConstraints
 * helpers, runs a layout pass, and compares the resulting frames with values worked out by hand.
 * The cases cover priorities, inequalities, multipliers, sibling ratios, label intrinsic sizes,
 * wrapping, fitting sizes, safe areas, button content insets and autoresizing masks. Views not
 * added as children of the root view are measured with systemLayoutSizeFitting instead of a layout
 * pass.
 */
#include "UiTestSupport.h"

#include "host/ui/Button.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Label.h"

using namespace host::ui;

namespace {

// SetUp places a 300 × 200 container at (10, 20) under the root view, and child() adds a fresh,
// unconstrained view to it. Every expected frame below is therefore relative to the container's
// bounds.
class LayoutTest : public uitest::UiTest {
protected:
    std::shared_ptr<View> container;
    void SetUp() override
    {
        UiTest::SetUp();
        container = View::create({10, 20, 300, 200});
        rootView().addSubview(container);
    }
    std::shared_ptr<View> child()
    {
        auto v = View::create();
        container->addSubview(v);
        return v;
    }
};

// Compares each component within 1e-6, so computed values such as 270 / 1.854… still match. On
// failure it prints the actual rect.
void expectRect(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6) << toString(actual);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6) << toString(actual);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6) << toString(actual);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6) << toString(actual);
}

TEST_F(LayoutTest, SingleViewConstraintsResolveToExactFrames)
{
    struct Case {
        const char* name;
        std::function<void(View& v, View& sup)> constrain;
        Rect expected;
    };
    std::vector<Case> cases = {
        {"edges with insets",
         [](View& v, View& s) {
             // The 15-point insets on both sides leave 300 − 30 = 270 of width. Top 8 and bottom
             // −2 leave 200 − 10 = 190 of height.
             v.leftAnchor().constraintEqualTo(s.leftAnchor(), 15)->activated();
             v.rightAnchor().constraintEqualTo(s.rightAnchor(), -15)->activated();
             v.topAnchor().constraintEqualTo(s.topAnchor(), 8)->activated();
             v.bottomAnchor().constraintEqualTo(s.bottomAnchor(), -2)->activated();
         },
         {15, 8, 270, 190}},
        {"centred with a fixed size",
         [](View& v, View& s) {
             // The centre x of 150 minus half of 100 gives x = 100. The centre y of 100 − 40 = 60
             // minus half of 40 gives y = 40.
             v.centerXAnchor().constraintEqualTo(s.centerXAnchor())->activated();
             v.centerYAnchor().constraintEqualTo(s.centerYAnchor(), -40)->activated();
             v.widthAnchor().constraintEqualToConstant(100)->activated();
             v.heightAnchor().constraintEqualToConstant(40)->activated();
         },
         {100, 40, 100, 40}},
        {"half the superview's width",
         [](View& v, View& s) {
             v.leftAnchor().constraintEqualTo(s.leftAnchor())->activated();
             v.topAnchor().constraintEqualTo(s.topAnchor())->activated();
             // A multiplier of 0.5 on the container's 300-point width gives 150.
             v.widthAnchor().constraintEqualTo(s.widthAnchor(), 0.5, 0)->activated();
             v.heightAnchor().constraintEqualToConstant(10)->activated();
         },
         {0, 0, 150, 10}},
        {"centre at a multiple of the superview's centre",
         [](View& v, View& s) {
             v.leftAnchor().constraintEqualTo(s.leftAnchor())->activated();
             v.widthAnchor().constraintEqualToConstant(10)->activated();
             v.heightAnchor().constraintEqualToConstant(20)->activated();
             // The container's centre y in its own bounds is 100, which times 0.5 is 50.
             // Subtracting half of the 20-point height gives y = 40.
             LayoutConstraint::make(&v, LayoutAttribute::CenterY, LayoutRelation::Equal, &s, LayoutAttribute::CenterY, 0.5, 0)
                 ->activated();
         },
         {0, 40, 10, 20}},
        {"height from its own width (aspect ratio)",
         [](View& v, View& s) {
             v.leftAnchor().constraintEqualTo(s.leftAnchor(), 15)->activated();
             v.rightAnchor().constraintEqualTo(s.rightAnchor(), -15)->activated();
             v.topAnchor().constraintEqualTo(s.topAnchor())->activated();
             // The height follows the view's own width: 270 / 1.854… ≈ 145.6.
             v.heightAnchor().constraintEqualTo(v.widthAnchor(), 1 / 1.854054054054054, 0)->activated();
         },
         {15, 0, 270, 270 / 1.854054054054054}},
        {"a required width beats a weaker one",
         [](View& v, View& s) {
             v.leftAnchor().constraintEqualTo(s.leftAnchor())->activated();
             v.topAnchor().constraintEqualTo(s.topAnchor())->activated();
             v.heightAnchor().constraintEqualToConstant(5)->activated();
             // The 200 at priority 750 loses to the required 100, so the width is 100.
             v.widthAnchor().constraintEqualToConstant(200)->withPriority(750)->activated();
             v.widthAnchor().constraintEqualToConstant(100)->activated();
         },
         {0, 0, 100, 5}},
        {"a maximum caps a wanted width",
         [](View& v, View& s) {
             v.leftAnchor().constraintEqualTo(s.leftAnchor())->activated();
             v.topAnchor().constraintEqualTo(s.topAnchor())->activated();
             v.heightAnchor().constraintEqualToConstant(5)->activated();
             v.widthAnchor().constraintEqualToConstant(400)->withPriority(250)->activated();
             // The required maximum of 300 − 20 = 280 caps the optional 400, which has priority
             // 250.
             v.widthAnchor().constraintLessThanOrEqualTo(s.widthAnchor(), 1, -20)->activated();
         },
         {0, 0, 280, 5}},
        {"a minimum raises a wanted height",
         [](View& v, View& s) {
             v.leftAnchor().constraintEqualTo(s.leftAnchor())->activated();
             v.topAnchor().constraintEqualTo(s.topAnchor())->activated();
             v.widthAnchor().constraintEqualToConstant(5)->activated();
             v.heightAnchor().constraintEqualToConstant(30)->withPriority(250)->activated();
             // The required minimum of 50 overrides the optional 30.
             v.heightAnchor().constraintGreaterThanOrEqualToConstant(50)->activated();
         },
         {0, 0, 5, 50}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = child();
        c.constrain(*v, *container);
        // Each case gets a new child and removes it after checking, so constraints from one case
        // cannot affect the next.
        layout();
        expectRect(v->frame(), c.expected);
        v->removeFromSuperview();
    }
}

TEST_F(LayoutTest, SiblingsSharingARowWithAWidthRatio)
{
    // Two buttons in a footer: 15 | left | 10 | right (1.678 x left) | 15.
    container->setFrame({0, 587, 375, 80});
    auto left = child(), right = child();
    makeConstraints(*left, [&](ConstraintMaker& make) {
        make.top().equalTo(container).offset(10);
        make.bottom().equalTo(container).offset(-20);
        make.left().equalTo(container).offset(15);
    });
    makeConstraints(*right, [&](ConstraintMaker& make) {
        // Top and bottom copy the left button's, so both buttons are 50 tall at y = 10.
        make.top().bottom().equalTo(left);
        make.left().equalTo(left->rightAnchor()).offset(10);
        make.right().equalTo(container).offset(-15);
        make.width().equalTo(left).multipliedBy(1.678);
    });
    layout();
    // Solving 15 + lw + 10 + 1.678·lw + 15 = 375 gives 2.678·lw = 335, so lw ≈ 125.1. The height
    // is 80 − 10 − 20 = 50.
    double lw = 335 / 2.678;
    expectRect(left->frame(), {15, 10, lw, 50});
    expectRect(right->frame(), {15 + lw + 10, 10, 1.678 * lw, 50});
}

TEST_F(LayoutTest, LabelsTakeTheirTextSizeWithinTheirBounds)
{
    auto label = std::make_shared<Label>();
    label->setFont(Font::named("PingFangSC-Regular", 14));
    container->addSubview(label);
    makeConstraints(*label, [&](ConstraintMaker& make) {
        make.centerX().equalTo(container).offset(12);
        make.top().equalTo(container);
        make.width().lessThanOrEqualTo(container).offset(-20);
    });
    label->setText("短");
    layout();
    Size natural = label->intrinsicContentSize();
    EXPECT_GT(natural.width, 0);
    // The centre x is the container's 150 plus the 12 offset, and the short text keeps its full
    // intrinsic width and height.
    expectRect(label->frame(), {150 + 12 - natural.width / 2, 0, natural.width, natural.height});

    // Sixty W characters exceed the required ≤ 280 width, so that constraint wins over the label's
    // intrinsic width while the centre stays at 150 + 12.
    label->setText(std::string(60, 'W'));
    layout();
    EXPECT_DOUBLE_EQ(label->frame().width(), 280) << "capped at the superview's width minus 20";
    EXPECT_DOUBLE_EQ(label->frame().midX(), 162);
}

TEST_F(LayoutTest, MultiLineLabelsWrapAtTheWidthTheyAreGiven)
{
    auto label = std::make_shared<Label>();
    label->setNumberOfLines(0);
    label->setFont(Font::system(16));
    label->setText("检测检测检测检测检测检测检测检测检测检测检测检测检测检测检测检测检测检测");
    container->addSubview(label);
    makeConstraints(*label, [&](ConstraintMaker& make) {
        // Insets of 20 on both sides give a width of 300 − 40 = 260. The wrapped height then
        // equals what sizeThatFits returns for that width.
        make.left().right().equalTo(container).inset(20);
        make.top().equalTo(container).offset(5);
    });
    layout();
    double oneLine = Font::system(16).lineHeight();
    EXPECT_DOUBLE_EQ(label->frame().width(), 260);
    EXPECT_GT(label->frame().height(), oneLine * 1.5) << "the text wraps onto more lines";
    EXPECT_EQ(label->frame().height(), label->sizeThatFits({260, 0}).height);
}

TEST_F(LayoutTest, FittingSizeFollowsTheContent)
{
    auto cell = View::create({0, 0, 320, 44});
    auto title = std::make_shared<Label>();
    title->setText("标题");
    title->setFont(Font::system(17));
    cell->addSubview(title);
    makeConstraints(*title, [&](ConstraintMaker& make) {
        // Insets of 12 at the top and bottom add 24 to the title's intrinsic height, and the side
        // insets of 15 only bound the width.
        make.edges().equalTo(cell).insets({12, 15, 12, 15});
    });
    // The required width priority holds the width at 320, while the fitting-level height priority
    // lets the content decide the height.
    Size s = cell->systemLayoutSizeFitting({320, 0}, LayoutPriority::Required, LayoutPriority::FittingSizeLevel);
    EXPECT_DOUBLE_EQ(s.width, 320);
    EXPECT_DOUBLE_EQ(s.height, title->intrinsicContentSize().height + 24);

    auto minimum = View::create();
    cell->addSubview(minimum);
    makeConstraints(*minimum, [&](ConstraintMaker& make) {
        make.left().top().equalTo(cell);
        make.size().equalTo(Size{10, 10});
    });
    // A required minimum of 80 exceeds the content-driven height, so the fitted height becomes 80.
    cell->heightAnchor().constraintGreaterThanOrEqualToConstant(80)->activated();
    s = cell->systemLayoutSizeFitting({320, 0}, LayoutPriority::Required, LayoutPriority::FittingSizeLevel);
    EXPECT_DOUBLE_EQ(s.height, 80);
}

TEST_F(LayoutTest, ChangingAConstraintRelaysOutAndRemovingAViewDropsItsConstraints)
{
    auto a = child(), b = child();
    makeConstraints(*a, [&](ConstraintMaker& make) {
        make.left().top().equalTo(container);
        make.size().equalTo(Size{50, 50});
    });
    auto cs = makeConstraints(*b, [&](ConstraintMaker& make) {
        make.left().equalTo(a->rightAnchor()).offset(10);
        make.top().equalTo(a);
        make.size().equalTo(a);
    });
    layout();
    // b starts at a's right edge of 50 plus 10, giving x = 60.
    expectRect(b->frame(), {60, 0, 50, 50});
    // updateConstraints changes the existing left offset to 30 instead of adding a constraint. The
    // relayout runs on a later turn, so the loop must go idle before the frame reads 50 + 30 = 80.
    updateConstraints(*b, [&](ConstraintMaker& make) { make.left().equalTo(a->rightAnchor()).offset(30); });
    env.runUntilIdle(); // the layout pass after the turn
    expectRect(b->frame(), {80, 0, 50, 50});
    EXPECT_EQ(b->constraints().size(), 4u) << "the update changed the existing constraint";

    // All four of b's constraints (left, top, width, height) refer to a, so removing a from the
    // hierarchy deactivates each of them.
    a->removeFromSuperview();
    for (auto& c : cs)
        EXPECT_FALSE(c->isActive()) << c->description();
    // Remaking replaces b's constraints and pins its edges to the container's full 300 × 200
    // bounds.
    remakeConstraints(*b, [&](ConstraintMaker& make) {
        make.edges().equalTo(container);
    });
    layout();
    expectRect(b->frame(), {0, 0, 300, 200});
}

TEST_F(LayoutTest, SafeAreaAndButtonsContent)
{
    auto bar = View::create();
    rootView().addSubview(bar);
    makeConstraints(*bar, [&](ConstraintMaker& make) {
        // The root view's safe-area top is at 20, so the 44-point bar spans y 20 to 64, and the
        // button sits at y = 64.
        make.top().equalTo(rootView().safeAreaLayoutGuide().topAnchor());
        make.left().right().equalTo(&rootView());
        make.height().equalTo(44);
    });
    auto button = Button::create();
    button->setTitle("确认");
    // Content insets of 10 left and right and 5 top and bottom add 20 to the title's width and 10
    // to its height.
    button->setContentEdgeInsets({5, 10, 5, 10});
    rootView().addSubview(button);
    makeConstraints(*button, [&](ConstraintMaker& make) {
        make.top().equalTo(bar->bottomAnchor());
        make.centerX().equalTo(&rootView());
    });
    layout();
    expectRect(bar->frame(), {0, 20, 375, 44});
    Size title = button->titleLabel()->intrinsicContentSize();
    EXPECT_DOUBLE_EQ(button->frame().width(), title.width + 20);
    EXPECT_DOUBLE_EQ(button->frame().height(), title.height + 10);
    EXPECT_DOUBLE_EQ(button->frame().y(), 64);
}

TEST_F(LayoutTest, AutoresizingFollowsTheSuperview)
{
    auto v = child();
    v->setFrame({10, 10, 280, 180});
    // Resizing the container from 300 × 200 to 400 × 300 adds 100 to both flexible dimensions
    // while the margins stay fixed: 280 + 100 = 380 and 180 + 100 = 280.
    v->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
    container->setFrame({10, 20, 400, 300});
    expectRect(v->frame(), {10, 10, 380, 280});
}

} // namespace
