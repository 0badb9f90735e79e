/*
 * Drives controls and views through synthetic touches, sent via the shared application or the
 * testing helpers, and checks the control events, gesture recognition, hit testing and text entry
 * that result. The ControlTest fixture builds on the common UI fixture: record attaches a target
 * for every named control event so a test can compare the ordered event names it collected, and
 * touch sends one phase of a single touch at a window point. TouchLog and Canvas are views that
 * log what reaches them. Several tests advance the clock by a second between taps so separate taps
 * are not joined into one multi-tap series.
 */
#include "UiTestSupport.h"

#include "host/foundation/NotificationCenter.h"
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/Screen.h"
#include "host/ui/LongPressGestureRecognizer.h"
#include "host/ui/PanGestureRecognizer.h"
#include "host/ui/SwipeGestureRecognizer.h"
#include "host/ui/Switch.h"
#include "host/ui/TapGestureRecognizer.h"
#include "host/ui/TextField.h"
#include "host/ui/testing/Testing.h"

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

// Names one control event bit for the logs; any other value, including combined bits, gives ?,
// which record skips.
const char* eventName(ControlEvents e)
{
    switch (e) {
    case ControlEvent::TouchDown: return "down";
    case ControlEvent::TouchDownRepeat: return "downRepeat";
    case ControlEvent::TouchDragInside: return "dragInside";
    case ControlEvent::TouchDragOutside: return "dragOutside";
    case ControlEvent::TouchDragEnter: return "enter";
    case ControlEvent::TouchDragExit: return "exit";
    case ControlEvent::TouchUpInside: return "upInside";
    case ControlEvent::TouchUpOutside: return "upOutside";
    case ControlEvent::TouchCancel: return "cancel";
    case ControlEvent::ValueChanged: return "changed";
    case ControlEvent::EditingDidBegin: return "editBegin";
    case ControlEvent::EditingChanged: return "editChanged";
    case ControlEvent::EditingDidEnd: return "editEnd";
    case ControlEvent::EditingDidEndOnExit: return "endOnExit";
    default: return "?";
    }
}


class ControlTest : public uitest::UiTest {
protected:
    std::vector<std::string> events;
    // Walks each single-bit event from 1 up to EditingDidEndOnExit and adds a target that appends
    // its name, so events lists every sent event in order; the e != 0 check ends the loop if the
    // shift runs out of bits.
    void record(Control& c)
    {
        for (ControlEvents e = 1; e != 0 && e <= ControlEvent::EditingDidEndOnExit; e <<= 1) {
            if (std::string(eventName(e)) == "?")
                continue;
            c.addTarget(e, [this, e](Control&) { events.push_back(eventName(e)); });
        }
    }
    // Sends one touch with the given id and phase at a window point; reusing an id across calls
    // makes them phases of the same touch.
    void touch(int id, TouchPhase phase, Point p) { Application::shared().sendTouches({{id, phase, p, 0}}); }
};

// A view that notes the touches that reach it.
class TouchLog : public View {
public:
    // Points to a vector owned by the test, and must be set before any touch reaches the view.
    std::vector<std::string>* log = nullptr;
    using View::View;
    void touchesBegan(const TouchSet&, const Event&) override { log->push_back("view.began"); }
    void touchesEnded(const TouchSet&, const Event&) override { log->push_back("view.ended"); }
    void touchesCancelled(const TouchSet&, const Event&) override { log->push_back("view.cancelled"); }
};

TEST_F(ControlTest, ButtonLooksFollowTheStateWithFallbackToNormal)
{
    auto b = Button::create();
    b->setTitle("正常");
    b->setTitle("按下", ControlStates::Highlighted);
    b->setTitle("选中", ControlStates::Selected);
    b->setTitleColor(Color::fromRgb(0x2DBE60));
    b->setTitleColor(Color::red(), ControlStates::Highlighted);
    struct Case {
        bool highlighted, selected, enabled;
        std::string title;
        Color color;
    };
    std::vector<Case> cases = {
        {false, false, true, "正常", Color::fromRgb(0x2DBE60)},
        {true, false, true, "按下", Color::red()},
        {false, true, true, "选中", Color::fromRgb(0x2DBE60)},
        {true, true, true, "选中", Color::fromRgb(0x2DBE60)},
        {false, false, false, "正常", Color::fromRgb(0x2DBE60)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.title);
        b->setHighlighted(c.highlighted);
        b->setSelected(c.selected);
        b->setEnabled(c.enabled);
        // Highlighted and selected together show the selected title; a disabled button falls back
        // to the normal look; a state without its own colour uses the normal colour.
        EXPECT_EQ(b->currentTitle(), c.title);
        EXPECT_EQ(b->currentTitleColor(), c.color);
        EXPECT_EQ(b->titleLabel()->text(), c.title);
        EXPECT_EQ(b->titleLabel()->textColor(), c.color);
    }
    auto custom = Button::create(ButtonType::Custom);
    custom->setTitle("x");
    // With no colour set, a custom button's title is white and a system button's is the system
    // blue.
    EXPECT_EQ(custom->currentTitleColor(), Color::white());
    auto system = Button::create(ButtonType::System);
    system->setTitle("x");
    EXPECT_EQ(system->currentTitleColor(), Color::systemBlue());
    system->setHighlighted(true);
    EXPECT_NEAR(system->currentTitleColor().a, 0.2, 1e-9) << "system titles fade while pressed";
}

TEST_F(ControlTest, AButtonImageLargerThanItsContentShrinksIntoIt)
{
    struct Case {
        const char* name;
        Rect frame;
        EdgeInsets contentInsets;
        Size image;
        Rect expected; // the image view's frame in the button
    } cases[] = {
        {"fits: centred at its own size", {0, 0, 200, 50}, {}, {30, 30}, {85, 10, 30, 30}},
        {"too wide for the box", {0, 0, 80, 170}, {}, {120, 160}, {0, 5, 80, 160}},
        {"too tall and too wide inside the insets", {0, 0, 40, 40}, {5, 5, 5, 5}, {60, 50}, {5, 5, 30, 30}},
        {"too wide inside the insets", {0, 0, 40, 40}, {5, 5, 5, 5}, {60, 20}, {5, 10, 30, 20}},
    };
    // Each side of the image is capped at the content rectangle, the frame minus the insets, then
    // centred: 30 by 30 in 200 by 50 sits at 85,10; 120 by 160 in 80 by 170 becomes 80 by 160 at y
    // 5; 60 by 20 in 30 by 30 of content becomes 30 by 20 at 5,10.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = Button::create(ButtonType::Custom);
        b->setFrame(c.frame);
        b->setContentEdgeInsets(c.contentInsets);
        // A 2x picture: its size in points is half its pixels.
        auto image = std::make_shared<Image>(static_cast<int>(c.image.width * 2), static_cast<int>(c.image.height * 2),
                                             Image::Format::ARGB32, 2.0);
        b->setImage(image);
        b->layoutIfNeeded();
        EXPECT_EQ(b->imageView()->frame(), c.expected);
        EXPECT_EQ(b->imageRect(), c.expected);
        // For the inset cases this is 60 plus the 10 points of insets, wider than the 40-point
        // button.
        EXPECT_EQ(b->intrinsicContentSize().width, c.image.width + c.contentInsets.horizontal())
            << "the button still asks for the room its image wants";
    }
}

TEST_F(ControlTest, TapSendsDownThenUpInside)
{
    auto b = Button::create();
    b->setFrame({100, 100, 100, 44});
    rootView().addSubview(b);
    record(*b);
    // tap returns true when the touch reached the button; the press sends down then upInside and
    // leaves it unhighlighted.
    EXPECT_TRUE(uit::tap(*b));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "upInside"}));
    EXPECT_FALSE(b->isHighlighted());
}

TEST_F(ControlTest, DraggingOutOfReachEndsOutsideAndDraggingBackEndsInside)
{
    auto b = Button::create();
    b->setFrame({100, 100, 100, 44});
    rootView().addSubview(b);
    record(*b);
    // The button spans y 100 to 144; 160 is still within the finger's reach, 400 is not.
    touch(1, TouchPhase::Began, {150, 122});
    EXPECT_TRUE(b->isHighlighted());
    touch(1, TouchPhase::Moved, {150, 160}); // within the finger's reach beyond the edge
    EXPECT_TRUE(b->isHighlighted());
    touch(1, TouchPhase::Moved, {150, 400});
    EXPECT_FALSE(b->isHighlighted());
    touch(1, TouchPhase::Ended, {150, 400});
    // Leaving reach sends exit then dragOutside, and lifting there sends upOutside instead of
    // upInside.
    EXPECT_EQ(events, (std::vector<std::string>{"down", "dragInside", "exit", "dragOutside", "upOutside"}));

    events.clear();
    touch(2, TouchPhase::Began, {150, 122});
    touch(2, TouchPhase::Moved, {150, 400});
    touch(2, TouchPhase::Moved, {150, 110});
    touch(2, TouchPhase::Ended, {150, 110});
    // Coming back within the frame sends enter then dragInside, and the lift there counts as
    // upInside.
    EXPECT_EQ(events, (std::vector<std::string>{"down", "exit", "dragOutside", "enter", "dragInside", "upInside"}));
}

TEST_F(ControlTest, APanOverAButtonCancelsItsTouch)
{
    auto panel = View::create({0, 100, 375, 300});
    rootView().addSubview(panel);
    int pans = 0;
    panel->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began)
            ++pans;
    }));
    auto b = Button::create();
    b->setFrame({100, 50, 100, 44});
    panel->addSubview(b);
    record(*b);
    // Dragging 100 down starts the pan on the panel, which cancels the button's touch after its
    // down event.
    uit::dragView(*b, 0, 100);
    EXPECT_EQ(pans, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "cancel"}));
}

TEST_F(ControlTest, ASingleTapOnAButtonIsLeftToTheButton)
{
    int taps = 0, presses = 0;
    rootView().addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
    auto b = Button::create();
    b->setFrame({100, 100, 100, 44});
    b->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++presses; });
    rootView().addSubview(b);
    uit::tap(*b);
    EXPECT_EQ(presses, 1);
    // The root's tap recognizer does not fire for a tap on the button, only for the tap on empty
    // space.
    EXPECT_EQ(taps, 0);
    uit::tapAt({20, 600});
    EXPECT_EQ(taps, 1);
}

TEST_F(ControlTest, DisabledControlsPassTouchesOnAndHiddenOrCoveredViewsAreNotHit)
{
    std::vector<std::string> log;
    auto panel = std::make_shared<TouchLog>(Rect{0, 100, 375, 300});
    panel->log = &log;
    rootView().addSubview(panel);
    auto b = Button::create();
    b->setFrame({100, 50, 100, 44});
    panel->addSubview(b);
    record(*b);
    b->setEnabled(false);
    EXPECT_TRUE(uit::tap(*b));
    EXPECT_TRUE(events.empty());
    // The disabled button sends nothing, and the panel beneath gets the touch instead.
    EXPECT_EQ(log, (std::vector<std::string>{"view.began", "view.ended"}));

    b->setEnabled(true);
    auto cover = View::create({0, 0, 375, 300});
    // The cover is added after the button, so it sits in front of it within the panel.
    panel->addSubview(cover);
    EXPECT_FALSE(uit::tap(*b)) << "the touch lands on the view in front";
    EXPECT_TRUE(events.empty());
    cover->setHidden(true);
    env.advance(host::Seconds(1)); // a separate tap, not the second of a double tap
    EXPECT_TRUE(uit::tap(*b));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "upInside"}));
    events.clear();
    cover->setHidden(false);
    // Visible again but taking no touches, the cover lets the tap reach the button.
    cover->setUserInteractionEnabled(false);
    EXPECT_TRUE(uit::tap(*b)) << "views that take no touches let them through";
}

TEST_F(ControlTest, ATapOnWhatAViewShowsReachesTheViewHoldingItAndNothingBehindACover)
{
    // A tile: a label that takes no touches on a view that does, as a row or a grid cell holds its title.
    std::vector<std::string> log;
    auto tile = std::make_shared<TouchLog>(Rect{0, 100, 375, 300});
    tile->log = &log;
    rootView().addSubview(tile);
    auto title = Label::create();
    title->setFrame({100, 50, 100, 30});
    title->setText("Tarvo质检");
    tile->addSubview(title);
    EXPECT_FALSE(uit::tap(*title)) << "the label itself takes no touch";
    log.clear();
    env.advance(host::Seconds(1));
    // tapShown taps where the label is drawn; the touch reaches the tile beneath, since the label
    // takes none.
    EXPECT_TRUE(uit::tapShown(*title));
    EXPECT_EQ(log, (std::vector<std::string>{"view.began", "view.ended"}));

    // Something in front of the label: no touch at all.
    log.clear();
    auto cover = std::make_shared<TouchLog>(Rect{0, 0, 375, 300});
    std::vector<std::string> covered;
    cover->log = &covered;
    tile->addSubview(cover);
    env.advance(host::Seconds(1));
    // With a cover in front, tapShown reports false, and neither the tile nor the cover logs
    // anything.
    EXPECT_FALSE(uit::tapShown(*title));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(covered.empty());
    // Nothing of it on screen: no touch either.
    cover->removeFromSuperview();
    title->setHidden(true);
    // A hidden label shows nothing that could be tapped.
    EXPECT_FALSE(uit::tapShown(*title));
    EXPECT_TRUE(log.empty());
}

TEST_F(ControlTest, HitTestingFollowsTransformsAndClipsToBounds)
{
    auto card = View::create({50, 100, 200, 100});
    rootView().addSubview(card);
    auto inner = View::create({0, 0, 50, 50});
    card->addSubview(inner);
    card->setTransform(AffineTransform::scale(2, 2)); // about the centre (150, 150): spans -50...350 by 50...250
    layout();
    // The card's origin is 100 left of and 50 above its centre (150, 150); scaled by 2 that
    // becomes 200 and 100, so (-50, 50).
    EXPECT_EQ(inner->convertPoint({0, 0}, nullptr), (Point{-50, 50}));
    EXPECT_EQ(window->hitTest({5, 55}, nullptr), inner.get());
    // Going back, (5, 55) is 55 right of and 5 below inner's corner at scale 2, so (27.5, 2.5).
    EXPECT_EQ(inner->convertPointFrom({5, 55}, nullptr), (Point{27.5, 2.5}));
    auto outside = View::create({150, 60, 100, 20}); // partly beyond the card's bounds
    card->addSubview(outside);
    // The added view spans card x 150 to 250 while the card's bounds end at 200: card point 160
    // hits it, 205 falls through to the root.
    EXPECT_EQ(window->hitTest(card->convertPoint({160, 70}, nullptr), nullptr), outside.get());
    EXPECT_EQ(window->hitTest(card->convertPoint({205, 70}, nullptr), nullptr), &rootView())
        << "the part outside the card's bounds takes no touches";
}

TEST_F(ControlTest, GestureRecognizersRecognizeTheirGestures)
{
    auto pad = View::create({0, 100, 375, 400});
    rootView().addSubview(pad);
    std::vector<std::string> seen;
    auto doubleTap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { seen.push_back("double"); });
    doubleTap->setNumberOfTapsRequired(2);
    pad->addGestureRecognizer(doubleTap);
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began)
            seen.push_back("press");
    });
    pad->addGestureRecognizer(press);
    auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { seen.push_back("swipe"); });
    swipe->setDirection(SwipeDirection::Left);
    pad->addGestureRecognizer(swipe);

    uit::tap(*pad);
    uit::tap(*pad);
    // Two taps in a row make one double tap, and neither the long press nor the swipe fires.
    EXPECT_EQ(seen, (std::vector<std::string>{"double"}));
    env.advance(host::Seconds(1));
    seen.clear();
    uit::longPress(*pad, 0.4);
    EXPECT_TRUE(seen.empty()) << "released before the minimum duration";
    // A 0.6 s hold passes the minimum duration that 0.4 s did not reach.
    uit::longPress(*pad, 0.6);
    EXPECT_EQ(seen, (std::vector<std::string>{"press"}));
    seen.clear();
    // The swipe recognizer fires only for the direction it was set to.
    uit::swipe(*pad, SwipeDirection::Right);
    EXPECT_TRUE(seen.empty());
    uit::swipe(*pad, SwipeDirection::Left);
    EXPECT_EQ(seen, (std::vector<std::string>{"swipe"}));
}

TEST_F(ControlTest, ASingleTapWaitsForATripleTapToFail)
{
    auto pad = View::create({0, 100, 375, 400});
    rootView().addSubview(pad);
    std::vector<std::string> seen;
    auto triple = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { seen.push_back("triple"); });
    triple->setNumberOfTapsRequired(3);
    auto single = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { seen.push_back("single"); });
    single->requireGestureRecognizerToFail(triple);
    // The single tap first, so it sees each touch before the triple tap does.
    pad->addGestureRecognizer(single);
    pad->addGestureRecognizer(triple);
    struct Case {
        int taps;
        std::vector<std::string> seen;
    };
    // Taps 0.1 s apart: one or two taps end as one single tap once the triple tap has failed,
    // three taps as the triple tap alone.
    for (const auto& c : std::vector<Case>{{1, {"single"}}, {2, {"single"}}, {3, {"triple"}}}) {
        SCOPED_TRACE(c.taps);
        seen.clear();
        for (int i = 0; i < c.taps; ++i) {
            uit::tap(*pad);
            env.advance(host::Seconds(0.1));
        }
        // Held back while a longer series could still come.
        if (c.taps < 3) {
            EXPECT_TRUE(seen.empty());
        }
        env.advance(host::Seconds(1));
        EXPECT_EQ(seen, c.seen);
    }
    // Taps further apart than the interval are single taps each.
    seen.clear();
    for (int i = 0; i < 3; ++i) {
        uit::tap(*pad);
        env.advance(host::Seconds(0.5));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"single", "single", "single"}));
}

TEST_F(ControlTest, TapsCountTheirFingers)
{
    auto pad = View::create({0, 100, 375, 400});
    pad->setMultipleTouchEnabled(true);
    rootView().addSubview(pad);
    int one = 0, two = 0;
    pad->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++one; }));
    auto twoFingers = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& g) {
        ++two;
        EXPECT_EQ(g.numberOfTouches(), 2u);
    });
    twoFingers->setNumberOfTouchesRequired(2);
    // Allowed to recognize alongside the other recognizer on the pad.
    twoFingers->shouldRecognizeSimultaneously = [](GestureRecognizer&, GestureRecognizer&) { return true; };
    pad->addGestureRecognizer(twoFingers);
    uit::tapWithFingers(*pad, 2);
    EXPECT_EQ(two, 1);
    EXPECT_EQ(one, 0) << "one finger was asked for";
    env.advance(host::Seconds(1));
    uit::tap(*pad);
    // After a pause a one-finger tap reaches only the first recognizer.
    EXPECT_EQ(one, 1);
    EXPECT_EQ(two, 1);
}

TEST_F(ControlTest, PanReportsTranslationAndForceReachesTouches)
{
    auto pad = View::create({0, 100, 375, 400});
    rootView().addSubview(pad);
    Point last;
    std::vector<GestureState> states;
    pad->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        states.push_back(g.state());
        last = static_cast<PanGestureRecognizer&>(g).translation(pad.get());
    }));
    // dragView moves 30 right and 10 down in 3 steps; the last translation is the whole move, and
    // the states run from Began to Ended.
    uit::dragView(*pad, 30, 10, 3);
    EXPECT_EQ(last, (Point{30, 10}));
    EXPECT_EQ(states.front(), GestureState::Began);
    EXPECT_EQ(states.back(), GestureState::Ended);

    class ForceView : public View {
    public:
        std::vector<double> forces;
        void touchesBegan(const TouchSet& t, const Event&) override { forces.push_back(t.front()->force()); }
        void touchesMoved(const TouchSet& t, const Event&) override { forces.push_back(t.front()->force()); }
    };
    auto fv = std::make_shared<ForceView>();
    fv->setFrame({0, 520, 100, 100});
    rootView().addSubview(fv);
    uit::pressWithForces(*fv, {0.5, 1.5, 3});
    EXPECT_EQ(fv->forces, (std::vector<double>{0, 0, 0})) << "the default screen measures no force";
    auto metrics = Screen::main().metrics();
    metrics.forceTouchAvailable = true;
    // Replacing the screen provider with metrics that allow force touch lets the given forces
    // reach the touches.
    Screen::main().setProvider(std::make_shared<DefaultScreenProvider>(metrics));
    fv->forces.clear();
    uit::pressWithForces(*fv, {0.5, 1.5, 3});
    EXPECT_EQ(fv->forces, (std::vector<double>{0.5, 1.5, 3}));
}

TEST_F(ControlTest, SwitchFlipsOnTapOnly)
{
    auto sw = std::make_shared<Switch>();
    sw->setCenter({100, 300});
    rootView().addSubview(sw);
    record(*sw);
    sw->setOn(true);
    EXPECT_TRUE(events.empty()) << "setting it in code sends nothing";
    uit::tap(*sw);
    EXPECT_FALSE(sw->isOn());
    // A tap flips the switch off and sends changed after upInside.
    EXPECT_EQ(events, (std::vector<std::string>{"down", "upInside", "changed"}));
}

class LimitDelegate : public TextFieldDelegate {
public:
    std::vector<std::string> asked;
    bool returned = false;
    // Records each change as location+length:text and allows it only while the text would stay
    // within 4 characters; a deletion is always allowed.
    bool shouldChangeCharacters(TextField& f, host::TextRange range, const std::string& replacement) override
    {
        asked.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) + ":" + replacement);
        return f.text().size() + replacement.size() <= 4 || replacement.empty();
    }
    bool textFieldShouldReturn(TextField&) override
    {
        returned = true;
        return true;
    }
};

TEST_F(ControlTest, TypingAsksTheDelegateAndFollowsTheKeyboard)
{
    auto field = TextField::create({20, 200, 200, 34});
    field->setKeyboardType(KeyboardType::NumberPad);
    rootView().addSubview(field);
    auto delegate = std::make_shared<LimitDelegate>();
    field->setDelegate(delegate);
    record(*field);
    int notified = 0;
    auto token = host::NotificationCenter::defaultCenter().addObserver(
        "UITextFieldTextDidChangeNotification", [&](const host::Notification& n) {
            if (n.object == field.get())
                ++notified;
        });
    int keyboardShown = 0;
    auto kb = host::NotificationCenter::defaultCenter().addObserver("UIKeyboardWillShowNotification",
                                                                    [&](const host::Notification&) { ++keyboardShown; });
    EXPECT_FALSE(uit::type(*field, "12a345")) << "the number pad has no letters; the delegate stops the fifth digit";
    EXPECT_EQ(field->text(), "1234");
    // The letter never reaches the delegate; the fifth digit is asked at location 4 and refused,
    // since 4 plus 1 exceeds 4.
    EXPECT_EQ(delegate->asked, (std::vector<std::string>{"0+0:1", "1+0:2", "2+0:3", "3+0:4", "4+0:5"}));
    // Only the four accepted changes post the text-change notification, and the keyboard shows
    // once when editing begins.
    EXPECT_EQ(notified, 4);
    EXPECT_EQ(keyboardShown, 1);
    EXPECT_TRUE(Application::shared().isKeyboardVisible());
    // Deleting backward is a fifth change: editChanged counts 5 below and the notification count
    // reaches 5.
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->text(), "123");
    field->addTarget(ControlEvent::EditingDidEndOnExit, [](Control&) {});
    // Return asks the delegate, which agrees; the field then gives up first responder and the
    // keyboard hides, with editEnd as the last event.
    uit::pressReturn(*field);
    EXPECT_TRUE(delegate->returned);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Application::shared().isKeyboardVisible());
    EXPECT_NE(std::find(events.begin(), events.end(), "editBegin"), events.end());
    EXPECT_EQ(std::count(events.begin(), events.end(), "editChanged"), 5);
    EXPECT_EQ(events.back(), "editEnd");
    field->setText("99");
    EXPECT_EQ(notified, 5) << "text set in code posts nothing";
}

} // namespace

namespace {

// A drawing surface that notes where each touch began and every point it felt.
class Canvas : public View {
public:
    std::vector<Point> began;
    std::vector<Point> felt;
    // Records the first point in the canvas's own coordinates, and counts it as the first point
    // felt.
    void touchesBegan(const TouchSet& t, const Event&) override
    {
        began.push_back(t.front()->location(this));
        felt.push_back(began.back());
    }
    void touchesMoved(const TouchSet& t, const Event&) override { felt.push_back(t.front()->location(this)); }
};

} // namespace

TEST_F(ControlTest, AStrokeOnAViewComesDownOnlyWhereItLandsOnTheView)
{
    auto canvas = std::make_shared<Canvas>();
    canvas->setFrame({0, 0, 375, 667});
    rootView().addSubview(canvas);
    // A small window floating above the canvas with a button, as a debug badge floats over the screens.
    auto badge = std::make_shared<Window>(Rect{0, 200, 70, 70});
    badge->setWindowLevel(WindowLevel::Alert + 1);
    badge->setHidden(false);
    auto button = Button::create();
    button->setFrame({0, 0, 70, 70});
    int pressed = 0;
    button->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++pressed; });
    badge->addSubview(button);
    layout();

    struct Case {
        const char* what;
        std::vector<Point> points;
        bool felt;
        Point firstDown;     // where the canvas's touch began
        bool crossesBadge;   // the canvas feels points under the badge
    };
    // Numbers: the badge's right edge is at 70, so the row's first contact on the canvas should be
    // near x 72; the column starts at y 100, above the badge, and keeps its touch while crossing
    // it.
    const std::vector<Case> cases = {
        {"a row starting under the badge begins past it", {{10, 235}, {200, 235}}, true, {72, 235}, false},
        {"a column running through the badge stays the canvas's", {{20, 100}, {20, 400}}, true, {20, 100}, true},
        {"a stroke wholly under the badge touches nothing", {{10, 210}, {60, 260}}, false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->began.clear();
        canvas->felt.clear();
        // strokeOn moves in steps of 8 points and reports whether the canvas felt the stroke; the
        // badge's button must never be pressed.
        EXPECT_EQ(uit::strokeOn(*canvas, c.points, 8), c.felt);
        EXPECT_EQ(pressed, 0) << "the button under the finger's way was never touched";
        if (!c.felt) {
            EXPECT_TRUE(canvas->began.empty());
            continue;
        }
        ASSERT_EQ(canvas->began.size(), 1u) << "one touch from first contact to the end";
        EXPECT_NEAR(canvas->began.front().x, c.firstDown.x, 8.0);
        EXPECT_NEAR(canvas->began.front().y, c.firstDown.y, 8.0);
        // Checks whether any felt point lies in the badge's area, x below 70 and y between 200 and
        // 270.
        const bool underBadge = std::any_of(canvas->felt.begin(), canvas->felt.end(), [](Point p) {
            return p.x < 70 && p.y > 200 && p.y < 270;
        });
        EXPECT_EQ(underBadge, c.crossesBadge);
    }
    // The plain stroke is not so careful: it comes down on the badge's button.
    EXPECT_TRUE(uit::stroke({{10, 235}, {12, 236}}));
    EXPECT_EQ(pressed, 1);
}
