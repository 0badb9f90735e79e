/*
 * Checks implicit view animations and explicit layer animations against a controllable clock.
 * Before each test the fixture puts a 100 by 100 box in the root view, and advance moves the test
 * environment's time, which drives the presentation values; model values set inside an animation
 * block change at once. Tests cover timing curves, delays, completion callbacks, interruption,
 * springs, repeats, fill modes, chained animations and how a render shows the halfway state.
 */
#include "UiTestSupport.h"

#include "host/ui/Renderer.h"
#include "host/ui/ShapeLayer.h"

#include <cmath>

using namespace host::ui;

namespace {

class AnimationTest : public uitest::UiTest {
protected:
    std::shared_ptr<View> box;
    void SetUp() override
    {
        UiTest::SetUp();
        box = View::create({0, 0, 100, 100});
        rootView().addSubview(box);
    }
    // Shortcut for moving the environment's clock by a number of seconds.
    void advance(double s) { env.advance(host::Seconds(s)); }
};

TEST_F(AnimationTest, ModelValuesChangeAtOnceAndThePresentationFollowsTheClock)
{
    // Set without animation so the starting alpha is 0 in both the model and the presentation.
    View::performWithoutAnimation([&] { box->setAlpha(0); });
    std::vector<bool> finished;
    AnimationOptions linear;
    linear.curve = TimingFunction::Name::Linear;
    View::animate(1.0, 0, linear, [&] {
        box->setAlpha(1);
        box->setFrame({100, 200, 50, 50});
    }, [&](bool f) { finished.push_back(f); });
    EXPECT_EQ(box->alpha(), 1);
    EXPECT_EQ(box->frame(), Rect(100, 200, 50, 50));
    // At time zero the presentation still shows the old alpha.
    EXPECT_EQ(box->presentationAlpha(), 0);
    advance(0.5);
    EXPECT_NEAR(box->presentationAlpha(), 0.5, 1e-6);
    Rect half = box->presentationFrame();
    // Linear halfway: x goes 0 to 100 so 50, y 0 to 200 so 100, width 100 to 50 so 75.
    EXPECT_NEAR(half.x(), 50, 1e-6);
    EXPECT_NEAR(half.y(), 100, 1e-6);
    EXPECT_NEAR(half.width(), 75, 1e-6);
    EXPECT_TRUE(finished.empty());
    advance(0.5);
    // The completion runs once, with true, when the full second has passed.
    EXPECT_EQ(finished, (std::vector<bool>{true}));
    EXPECT_EQ(box->presentationAlpha(), 1);
    // A finished animation is taken off the layer.
    EXPECT_FALSE(box->layer()->hasAnimations());
}

TEST_F(AnimationTest, DelayKeepsTheOldValueAndEaseCurvesShapeTheProgress)
{
    View::animate(1.0, 0.5, AnimationOptions{}, [&] { box->setAlpha(0); });
    advance(0.4);
    EXPECT_EQ(box->presentationAlpha(), 1) << "still waiting";
    // The 0.5 s delay has passed and 0.25 s of the 1 s animation has run; with ease-in-out the
    // progress is below a quarter, so alpha, going from 1 to 0, stays above 0.75.
    advance(0.1 + 0.25);
    double eased = box->presentationAlpha();
    EXPECT_GT(eased, 0.75) << "ease-in-out moves slowly at first";
    advance(0.25);
    EXPECT_NEAR(box->presentationAlpha(), 0.5, 1e-6) << "and is half way at half time";
}

TEST_F(AnimationTest, NothingToAnimateStillCompletesOnALaterTurn)
{
    bool done = false;
    // Even with no property change the completion is not called inside animate; it arrives once
    // the run loop is drained.
    View::animate(0.3, [] {}, [&](bool f) { done = f; });
    EXPECT_FALSE(done);
    env.runUntilIdle();
    EXPECT_TRUE(done);
}

TEST_F(AnimationTest, ASecondAnimationOfTheSamePropertyInterruptsTheFirst)
{
    std::vector<std::string> done;
    View::animate(1.0, [&] { box->setAlpha(0); }, [&](bool f) { done.push_back(f ? "first finished" : "first interrupted"); });
    advance(0.5);
    double midway = box->presentationAlpha();
    View::animate(1.0, [&] { box->setAlpha(1); }, [&](bool f) { done.push_back(f ? "second finished" : "second interrupted"); });
    // Starting the second animation reports the first as unfinished straight away.
    EXPECT_EQ(done, (std::vector<std::string>{"first interrupted"}));
    EXPECT_NEAR(box->presentationAlpha(), midway, 1e-9) << "the new animation starts where the old one was";
    advance(1.0);
    EXPECT_EQ(done.back(), "second finished");
}

TEST_F(AnimationTest, SpringsOvershootAndSettleOnTheTarget)
{
    View::performWithoutAnimation([&] { box->setCenter({-100, 300}); });
    View::animateWithSpring(0.8, 0, 0.5, 1.0, AnimationOptions{}, [&] { box->setCenter({187.5, 300}); });
    double maxX = -1e9;
    // Samples the presentation x every 0.01 s for 0.8 s in all; the highest sample must pass the
    // target, and the final position must equal it exactly.
    for (int i = 0; i < 80; ++i) {
        advance(0.01);
        maxX = std::max(maxX, box->layer()->presentationPosition().x);
    }
    EXPECT_GT(maxX, 187.5) << "an under-damped spring overshoots";
    EXPECT_EQ(box->layer()->presentationPosition(), (Point{187.5, 300}));
}

TEST_F(AnimationTest, RepeatingRotationNeverEndsUntilRemoved)
{
    Animation spin("transform.rotation.z");
    spin.fromValue = 0.0;
    spin.toValue = 2 * M_PI;
    spin.duration = 1.0;
    spin.repeatCount = Animation::kRepeatForever;
    std::vector<bool> stops;
    spin.didStop = [&](bool f) { stops.push_back(f); };
    box->layer()->addAnimation(spin, "circle");
    advance(10.25);
    // 10.25 s of a one-second turn leaves a quarter turn, pi/2.
    EXPECT_NEAR(box->layer()->presentationTransform().rotationAngle(), M_PI / 2, 1e-6);
    EXPECT_TRUE(box->transform().isIdentity()) << "the model does not turn";
    EXPECT_TRUE(stops.empty());
    box->layer()->removeAnimation("circle");
    // Removing the animation calls didStop once with false, and the presentation returns to the
    // model's unrotated transform.
    EXPECT_EQ(stops, (std::vector<bool>{false}));
    EXPECT_NEAR(box->layer()->presentationTransform().rotationAngle(), 0, 1e-9);
}

TEST_F(AnimationTest, KeptAnimationsHoldTheirEndValue)
{
    auto ring = ShapeLayer::create();
    ring->setPath(BezierPath::arc({50, 50}, 30, 0, 2 * M_PI, true));
    box->layer()->addSublayer(ring);
    Animation fade("opacity");
    fade.fromValue = 1.0;
    fade.toValue = 0.1;
    fade.duration = 2.5;
    fade.removedOnCompletion = false;
    fade.fillMode = FillMode::Forwards;
    ring->addAnimation(fade, "opacity");
    Animation width("lineWidth");
    width.fromValue = 3.0;
    width.toValue = 1.0;
    width.duration = 2.5;
    ring->addAnimation(width, "lineWidth");
    advance(1.25);
    // At 1.25 s of 2.5 s the opacity is midway between 1 and 0.1, so 0.55, and the line width
    // midway between 3 and 1, so 2.
    EXPECT_NEAR(ring->presentationOpacity(), 0.55, 1e-6);
    EXPECT_NEAR(ring->presentationDouble("lineWidth"), 2.0, 1e-6);
    // Past the 2.5 s end, the opacity animation, kept with forwards fill, holds 0.1, while the
    // line width animation is removed, leaving only opacity among the keys.
    advance(2);
    EXPECT_NEAR(ring->presentationOpacity(), 0.1, 1e-6) << "kept";
    EXPECT_EQ(ring->presentationDouble("lineWidth"), 1.0) << "removed: back to the model";
    EXPECT_EQ(ring->animationKeys(), (std::vector<std::string>{"opacity"}));
}

TEST_F(AnimationTest, ChainedScaleStepsRunOneAfterAnother)
{
    // A pop: scale 0 -> 1.2 (0.23 s), then after 0.02 s -> 0.9 (0.09 s), then after 0.02 s -> 1.0 (0.05 s).
    View::performWithoutAnimation([&] { box->setTransform(AffineTransform::scale(0.001, 0.001)); });
    std::vector<double> ends;
    // Each completion records the model scale and starts the next step with its own delay, so a
    // step only begins after the one before it finishes.
    View::animate(0.23, [&] { box->setTransform(AffineTransform::scale(1.2, 1.2)); }, [&](bool) {
        ends.push_back(box->transform().scaleX());
        View::animate(0.09, 0.02, AnimationOptions{}, [&] { box->setTransform(AffineTransform::scale(0.9, 0.9)); }, [&](bool) {
            ends.push_back(box->transform().scaleX());
            View::animate(0.05, 0.02, AnimationOptions{}, [&] { box->setTransform(AffineTransform::identity()); },
                          [&](bool) { ends.push_back(box->transform().scaleX()); });
        });
    });
    // The steps and delays add up to 0.41 s; the extra millisecond makes sure the last completion
    // has fired.
    advance(0.23 + 0.02 + 0.09 + 0.02 + 0.05 + 0.001);
    EXPECT_EQ(ends.size(), 3u);
    EXPECT_NEAR(ends.back(), 1.0, 1e-9);
    EXPECT_NEAR(box->layer()->presentationTransform().scaleX(), 1.0, 1e-9);
}

TEST_F(AnimationTest, RenderingShowsTheAnimationHalfWay)
{
    box->setBackgroundColor(Color::black());
    AnimationOptions linear;
    linear.curve = TimingFunction::Name::Linear;
    View::animate(1.0, 0, linear, [&] { box->setAlpha(0); });
    advance(0.5);
    Image img = Renderer::renderView(rootView(), 1);
    auto px = img.pixel(50, 50);
    // Half-transparent black over the white background gives about 255 times 0.5, so red near 128.
    EXPECT_NEAR(px.r, 128, 2) << "half-transparent black over white";
    advance(0.5);
    img = Renderer::renderView(rootView(), 1);
    EXPECT_EQ(img.pixel(50, 50).r, 255);
}

} // namespace
