// The certify screen on the archive's pages: segments per kind, the empty state, the screenshot
// preview and the recordings played through the loudspeaker or the receiver, with pictures.
#include "tests/support/Screenshots.h"

#include "app/baselib/KelvoRedux.h"
#include "app/baselib/KelvoRequestAction.h"
#include "app/baselib/ZQCertifyEvidence.h"
#include "app/core/Util.h"
#include "app/identity/IdentityClasses.h"
#include "app/identity/ZQCertifyController.h"
#include "app/identity/ZQCertifyRecorderController.h"
#include "app/identity/ZQCertifyRecorderItemCell.h"
#include "app/identity/ZQCertifySimCardPreview.h"
#include "app/identity/ZQCertifySimItemCell.h"
#include "app/identity/ZQCertifyTouchItemCell.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "host/device/Handset.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/FileManager.h"
#include "host/graphics/ImageCodec.h"
#include "host/media/AudioSession.h"
#include "host/ui/Application.h"
#include "host/ui/ApplicationDelegate.h"
#include "host/ui/HandsetScreenProvider.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Renderer.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/ScreenBench.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace {

namespace ui = host::ui;
namespace uit = host::ui::testing;
namespace fs = std::filesystem;

// The application delegate's window, where the base library shows its alerts.
class WindowDelegate : public ui::ApplicationDelegate {
public:
    // The window that window() hands back; SetUp points it at the test window so that alerts
    // raised by the base library appear where the finders in uit look.
    std::shared_ptr<ui::Window> w;
    const std::shared_ptr<ui::Window>& window() const override { return w; }
};

// Each test starts with the settings store, both class registries, the language bundle with
// Chinese chosen, the handset screen and a navigation controller whose bar is hidden and which is
// shown in its own window. The expected Chinese texts below come from the language set in SetUp.
class CertifyScreenTest : public ::testing::Test {
public:
    void SetUp() override
    {
        Util::createSettingsStoreIfAbsent();
        registerSharedUIClasses();
        registerIdentityClasses();
        ZQBundle::installLanguageBundle();
        ZQLanguageConfig::setUserLanguage("zh-Hans");
        ui::HandsetScreenProvider::install();
        // The plain root controller gives open() something to push onto and gives each case a root
        // to pop back to.
        nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        nav->setNavigationBarHidden(true);
        window = testsupport::showInWindow(nav);
        // The delegate gets its window before it is installed, so the application never sees a
        // delegate without a window.
        delegate->w = window;
        ui::Application::shared().setDelegate(delegate);
    }
    // The first test calls SetUp again for each case, so this only hides the window of the last
    // case; each case hides its own at the end of the loop.
    void TearDown() override { window->setHidden(true); }

    // Records one piece of evidence the way the identity screens do: the record is wrapped in a
    // payload and dispatched through KelvoRedux on the kind's route, with no sender.
    void send(std::string_view route, JsonModelPtr record)
    {
        auto action = std::make_shared<KelvoRequestAction>();
        action->setPayload(KelvoPayload(std::move(record)));
        KelvoRedux::requestForUrl(nullptr, route, action);
    }
    // Files a report number. In the cases below, evidence sent before a report appears on the
    // screen under that number, and evidence with no report after it shows the empty state.
    void report(const std::string& number)
    {
        auto action = std::make_shared<KelvoRequestAction>();
        action->setData(number);
        KelvoRedux::requestForUrl(nullptr, kCertifyBackupReportRoute, action);
    }
    // A picture as the touch grid leaves one: a view rendered and written as JPEG.
    std::string screenshotJpeg(const std::string& time, ui::Color colour)
    {
        // 207 x 448 sets the picture's proportions, which the preview test checks as width * 448 /
        // 207.
        ui::View grid(ui::Rect{0, 0, 207, 448});
        grid.setBackgroundColor(colour);
        for (int i = 0; i < 4; ++i) {
            // Cells step 45 points right and 90 points down. The fourth (i = 3) sits at x 155, y
            // 310 and ends at 195 x 390, inside the grid.
            auto cell = std::make_shared<ui::View>(ui::Rect{20.0 + i * 45, 40.0 + i * 90, 40, 80});
            cell->setBackgroundColor(ui::Color::white());
            grid.addSubview(cell);
        }
        // The path depends only on the time. touch() stores this same path when it writes no
        // picture, so that record names a file that does not exist.
        const std::string path = certifyScreenTouchFilePath(time);
        // Rendered at scale 2, which gives 414 x 896 pixels, and encoded at JPEG quality 0.8.
        auto bytes = ui::jpegData(ui::Renderer::renderView(grid, 2), 0.8);
        fs::create_directories(fs::path(path).parent_path());
        EXPECT_TRUE(host::FileManager::writeAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        return path;
    }
    // A recording as the recorder test leaves one: a 1 kHz tone of some seconds, 16-bit WAV.
    std::string toneWav(const std::string& time, double seconds)
    {
        // The directory is created first because sf_open only opens the file and does not create
        // the folders above it.
        const std::string path = certifyRecorderFilePath(time);
        fs::create_directories(fs::path(path).parent_path());
        // SF_INFO must start zeroed for SFM_WRITE, and only rate, channels and format are filled
        // in: mono 16-bit PCM WAV at 44100 Hz.
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_TRUE(file);
        // The sample count is truncated: 0.5 s gives 22050 samples and 4.0 s gives 176400.
        std::vector<float> samples(static_cast<std::size_t>(seconds * 44100));
        // A sine at half of full scale, which is loud enough to pass the 0.01 level check in the
        // recorder test.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000 * static_cast<double>(i) / 44100));
        // libsndfile converts the floats to 16-bit PCM as it writes.
        sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(file);
        return path;
    }
    // Without a picture the record still gets the screenshot path, but no file is written there.
    // This is the "no screenshot" case.
    ZQCertifyTouchItemModelPtr touch(const std::string& time, bool passed, bool withPicture)
    {
        auto record = std::make_shared<ZQCertifyTouchItemModel>();
        record->setTime(time);
        record->setIsSuccess(passed);
        record->setScreenShotFilePath(withPicture ? screenshotJpeg(time, ui::Color::fromRgb(0x5772FF))
                                                  : certifyScreenTouchFilePath(time));
        return record;
    }
    // A length of zero or less leaves the record with no recording path at all. The recorder test
    // instead deletes a file that existed.
    ZQCertifyRecorderItemModelPtr recording(const std::string& time, bool passed, double seconds)
    {
        auto record = std::make_shared<ZQCertifyRecorderItemModel>();
        record->setTime(time);
        record->setIsSuccess(passed);
        if (seconds > 0)
            record->setRecoderFilePath(toneWav(time, seconds));
        return record;
    }
    // One flag sets both the card and the result, so a record without a card is always a failure.
    // A green picture is always written.
    ZQCertifySimItemModelPtr sim(const std::string& imei, const std::string& time, bool card, const char* carrier)
    {
        auto record = std::make_shared<ZQCertifySimItemModel>();
        record->setImei(imei);
        record->setTime(time);
        record->setHasSimCard(card);
        record->setIsSuccess(card);
        record->setCarrierName(carrier);
        record->setScreenShotFilePath(screenshotJpeg(time, ui::Color::fromRgb(0x06C66C)));
        return record;
    }

    // Creates the screen through the class registry by name and pushes it without animation. Half
    // a second of test clock then passes and layout runs, so the rows exist before any lookup.
    std::shared_ptr<ZQCertifyController> open()
    {
        auto screen = std::dynamic_pointer_cast<ZQCertifyController>(
            host::ClassRegistry::shared().create<ui::ViewController>("ZQCertifyController"));
        EXPECT_TRUE(screen) << "settings opens it by class name";
        nav->pushViewController(screen, false);
        testsupport::advanceBy(0.5);
        window->layoutIfNeeded();
        return screen;
    }
    // The rows on screen, top to bottom.
    template <class Cell>
    std::vector<Cell*> rows()
    {
        // The rows are sorted by their y origin because the finder does not promise any order.
        window->layoutIfNeeded();
        auto cells = uit::findAll<Cell>(window.get());
        std::sort(cells.begin(), cells.end(), [](Cell* a, Cell* b) { return a->frame().origin.y < b->frame().origin.y; });
        return cells;
    }
    // Collects the detail text of each visible progress HUD. Comparing it with a one-element
    // vector therefore also checks that only one HUD is shown.
    std::vector<std::string> hudTexts()
    {
        std::vector<std::string> texts;
        for (const auto& hud : uit::visibleProgressHUDs())
            texts.push_back(hud.details);
        return texts;
    }

    // Declared first, so it is built before the window and the controller and destroyed after
    // them.
    host::ScopedAppEnvironment env;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<WindowDelegate> delegate = std::make_shared<WindowDelegate>();
};

// Table-driven. Each case rebuilds the environment and reruns SetUp so that no archived evidence
// carries over from the case before.
TEST_F(CertifyScreenTest, SegmentsFollowThePagesOfTheArchive)
{
    struct Case {
        const char* name;
        std::function<void(CertifyScreenTest&)> arrange;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"touch records only",
         [](CertifyScreenTest& t) {
             // One touch record and then two reports. The second report has no new evidence behind
             // it, and only one segment comes out.
             t.send(kCertifyBackupScreenTouchRoute, t.touch("03-01 10:00:00", true, false));
             t.report("QR1");
             t.report("QR2");
         },
         {"触摸"}},
        {"two cards, a recording and a touch record",
         [](CertifyScreenTest& t) {
             // Each SIM record gets a segment of its own. The second has no card and an empty
             // carrier.
             t.send(kCertifyBackupSimCardRoute, t.sim("860000000000001", "03-01 09:00:00", true, "中国移动"));
             t.send(kCertifyBackupSimCardRoute, t.sim("860000000000002", "03-01 09:01:00", false, ""));
             t.send(kCertifyBackupRecorderRoute, t.recording("03-01 09:02:00", true, 0.5));
             t.send(kCertifyBackupScreenTouchRoute, t.touch("03-01 09:03:00", false, true));
             t.report("QR3");
         },
         {"SIM1", "SIM2", "录音", "触摸"}},
        {"evidence but no report yet", [](CertifyScreenTest& t) {
             // Evidence with no report after it leaves the screen empty.
             t.send(kCertifyBackupScreenTouchRoute, t.touch("03-01 10:00:00", true, false));
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scoped to the loop body, so it is torn down at the end of each case after the window is
        // hidden.
        host::ScopedAppEnvironment fresh;
        // Replaces the window, the controller and the delegate's window for this case.
        SetUp();
        c.arrange(*this);
        auto screen = open();
        // Segment titles, child controllers and scroll pages must correspond one to one.
        EXPECT_EQ(screen->segment()->titles(), c.titles);
        EXPECT_EQ(screen->childViewControllers().size(), c.titles.size());
        EXPECT_EQ(screen->scrollPage()->views().size(), c.titles.size());
        EXPECT_EQ(uit::textOf(*screen->navTitleLabel()), "公证");
        const bool empty = c.titles.empty();
        // Both empty-state texts appear exactly when there are no segments.
        EXPECT_EQ(uit::findByText("暂无公证内容", window.get()) != nullptr, empty);
        EXPECT_EQ(uit::findByText("请生成报告后再来查看吧", window.get()) != nullptr, empty);
        if (empty)
            uit::saveScreenshot(testsupport::shotsDirectory("certify") / "certify-empty.png");
        if (c.titles.size() == 4) {
            // Every page is as wide as the screen, side by side.
            const auto& views = screen->scrollPage()->views();
            // Page 1 starts one page width to the right, so the pages are placed side by side.
            EXPECT_DOUBLE_EQ(views[1]->frame().origin.x, screen->scrollPage()->frame().size.width);
            auto simRows = rows<ZQCertifySimItemCell>();
            ASSERT_FALSE(simRows.empty());
            // The top SIM row shows QR3, the report sent after it, together with the card, carrier
            // and status of the first SIM record.
            EXPECT_EQ(uit::textOf(*simRows[0]->reportNum()), "QR3");
            EXPECT_EQ(uit::textOf(*simRows[0]->hasSimCard()), "已插卡");
            EXPECT_EQ(uit::textOf(*simRows[0]->operatorType()), "中国移动");
            EXPECT_EQ(uit::textOf(*simRows[0]->status()), "正常");
            uit::saveScreenshot(testsupport::shotsDirectory("certify") / "certify-sim.png");
            // A segment chosen scrolls to its page; a page that comes to rest selects its segment.
            ASSERT_TRUE(uit::tapText("触摸"));
            testsupport::advanceBy(1);
            EXPECT_EQ(screen->scrollPage()->currentIndex(), 3u);
            // The page moves without animation and the test then delivers the end-of-deceleration
            // callback itself; the segment must follow to index 1.
            screen->scrollPage()->scrollToIndex(1, false);
            screen->scrollViewDidEndDecelerating(*screen->scrollPage());
            EXPECT_EQ(screen->segment()->selectedIndex(), 1);
            // A vertical drag does not move the pages.
            const auto before = screen->scrollPage()->contentOffset();
            // A 200-point upward drag must leave the vertical offset at 0 and the horizontal
            // offset where it was.
            uit::drag(ui::Point{200, 300}, ui::Point{200, 100});
            testsupport::advanceBy(1);
            EXPECT_DOUBLE_EQ(screen->scrollPage()->contentOffset().y, 0);
            EXPECT_DOUBLE_EQ(screen->scrollPage()->contentOffset().x, before.x);
        }
        // Popping and hiding the window leaves the next case's fresh window as the only one
        // visible.
        nav->popToRootViewController(false);
        testsupport::advanceBy(1);
        window->setHidden(true);
    }
}

TEST_F(CertifyScreenTest, ScreenshotsOpenThePreviewOrSayThereIsNone)
{
    // QR10 has a picture and a passing result; QR11, filed a day later, has neither.
    send(kCertifyBackupScreenTouchRoute, touch("03-01 10:00:00", true, true));
    report("QR10");
    send(kCertifyBackupScreenTouchRoute, touch("03-02 10:00:00", false, false));
    report("QR11");
    auto screen = open();
    auto cells = rows<ZQCertifyTouchItemCell>();
    ASSERT_EQ(cells.size(), 2u);
    // Newest first: the row without a picture comes first.
    EXPECT_EQ(uit::textOf(*cells[0]->reportNum()), "QR11");
    EXPECT_EQ(uit::textOf(*cells[0]->status()), "异常");
    // Its picture file was never written, so the row shows no image.
    EXPECT_FALSE(cells[0]->image());
    ASSERT_TRUE(cells[1]->image());
    uit::saveScreenshot(testsupport::shotsDirectory("certify") / "certify-touch.png");
    // The picture, or the placeholder larger than the box, stays in the button's box beside the values.
    for (auto* cell : cells) {
        SCOPED_TRACE(uit::textOf(*cell->reportNum()));
        auto* button = cell->preview();
        // The image view's rect is converted into the cell's bgView coordinates. It must fit
        // inside the button, have some width and overlap none of the three value labels.
        const auto shown = button->imageView()->convertRect(button->imageView()->bounds(), cell->bgView());
        EXPECT_TRUE(button->frame().contains(shown));
        EXPECT_GT(shown.width(), 0);
        for (auto* value : {cell->reportNum(), cell->time(), cell->status()})
            EXPECT_FALSE(shown.intersects(value->frame()));
    }

    // A row without a picture shows a single HUD and opens no preview. Three seconds then pass
    // before the next tap.
    ASSERT_TRUE(uit::tap(*cells[0]->preview()));
    EXPECT_EQ(hudTexts(), std::vector<std::string>{"没有截图"});
    EXPECT_TRUE(uit::findAll<ZQCertifySimCardPreview>(window.get()).empty());
    testsupport::advanceBy(3);

    // A row with a picture adds exactly one preview to the window.
    ASSERT_TRUE(uit::tap(*cells[1]->preview()));
    auto previews = uit::findAll<ZQCertifySimCardPreview>(window.get());
    ASSERT_EQ(previews.size(), 1u);
    testsupport::advanceBy(0.4);
    // After 0.4 s the preview's transform scale is 1 and it spans the whole window width.
    EXPECT_NEAR(previews[0]->transform().a, 1.0, 1e-9);
    EXPECT_EQ(previews[0]->frame().size.width, window->bounds().size.width);
    // The picture across the width, 40 points down, in its own proportions (207 x 448).
    EXPECT_NEAR(previews[0]->p()->frame().size.height, window->bounds().size.width * 448 / 207, 0.5);
    EXPECT_DOUBLE_EQ(previews[0]->p()->frame().origin.y, 40);
    uit::saveScreenshot(testsupport::shotsDirectory("certify") / "certify-preview.png");
    // Tapping the preview removes it from the window after 0.4 s.
    ASSERT_TRUE(uit::tap(*previews[0]));
    testsupport::advanceBy(0.4);
    EXPECT_TRUE(uit::findAll<ZQCertifySimCardPreview>(window.get()).empty());

    // A row bound again to a record without a picture previews nothing.
    auto recycled = cells[1];
    // Rebinding a row that had a picture to a record without one must clear the image it showed
    // before.
    recycled->bind(screen->childViewControllers().empty() ? nullptr : touch("03-03 10:00:00", true, false));
    EXPECT_FALSE(recycled->image());
}

TEST_F(CertifyScreenTest, RecordingsPlayOneAtATimeThroughTheChosenPort)
{
    // QR20 and QR21 are 4-second tones, one passing and one failing. QR22 is a half-second tone
    // whose file is deleted before the screen opens.
    send(kCertifyBackupRecorderRoute, recording("03-01 10:00:00", true, 4.0));
    report("QR20");
    send(kCertifyBackupRecorderRoute, recording("03-01 11:00:00", false, 4.0));
    report("QR21");
    auto gone = recording("03-01 12:00:00", true, 0.5);
    send(kCertifyBackupRecorderRoute, gone);
    report("QR22");
    // The record keeps its path after the file under it is removed.
    fs::remove(*gone->recoderFilePath());
    auto screen = open();
    // Only recordings were archived, so the first child is the recorder page.
    auto page = std::dynamic_pointer_cast<ZQCertifyRecorderController>(screen->childViewControllers().front());
    ASSERT_TRUE(page);
    ASSERT_EQ(rows<ZQCertifyRecorderItemCell>().size(), 3u);
    // Rows are recycled when the list is redrawn: find a record's row afresh each time.
    auto row = [&](const char* number) -> ZQCertifyRecorderItemCell& {
        for (auto* cell : rows<ZQCertifyRecorderItemCell>())
            if (uit::textOf(*cell->reportNum()) == number)
                return *cell;
        std::string seen;
        for (auto* cell : rows<ZQCertifyRecorderItemCell>())
            seen += uit::textOf(*cell->reportNum()) + " ";
        ADD_FAILURE() << "no row of " << number << " among " << seen;
        throw std::runtime_error("no row");
    };
    EXPECT_EQ(uit::textOf(*rows<ZQCertifyRecorderItemCell>().front()->reportNum()), "QR22") << "newest first";
    auto& handset = host::device::Handset::current();

    // The button title in the port alert, the audio session category it must select and the output
    // name it must play through.
    struct Port {
        const char* button;
        const char* category;
        const char* output;
    };
    // The loop covers the loudspeaker first and then the receiver.
    for (const Port port : {Port{"扬声器", "AVAudioSessionCategoryPlayback", "Speaker"},
                            Port{"听筒", "AVAudioSessionCategoryPlayAndRecord", "Receiver"}}) {
        SCOPED_TRACE(port.button);
        // Levels are cleared so each pass sees only its own playback.
        handset.resetPlayedAudioLevels();
        // Tapping play asks for a port first; choosing one closes the alert.
        ASSERT_TRUE(uit::tap(*row("QR20").play()));
        EXPECT_TRUE(uit::findByText("请选择播放方式", window.get()));
        ASSERT_TRUE(uit::tapText(port.button));
        testsupport::advanceBy(0.5);
        EXPECT_FALSE(uit::findByText("请选择播放方式", window.get())) << "the alert has closed";
        ASSERT_TRUE(page->player());
        EXPECT_EQ(host::media::AudioSession::sharedInstance().category(), port.category);
        // The chosen output must carry sound above 0.01, and it must be the only output played.
        EXPECT_GT(handset.playedAudioLevels()[port.output], 0.01);
        EXPECT_EQ(handset.playedAudioLevels().size(), 1u) << "one port only";
        // While playing, the row's model is marked as playing and the button shows the pause
        // image.
        EXPECT_TRUE(row("QR20").model()->isPlaying());
        EXPECT_EQ(row("QR20").play()->image(), ui::imageNamed("recorder_pause1"));
        if (std::string(port.output) == "Speaker")
            uit::saveScreenshot(testsupport::shotsDirectory("certify") / "certify-recorder-playing.png");

        // Another row waits; the same row stops.
        ASSERT_TRUE(uit::tap(*row("QR21").play()));
        EXPECT_EQ(hudTexts(), std::vector<std::string>{"请等待上次播放完成"});
        EXPECT_FALSE(uit::findByText("请选择播放方式", window.get()));
        // 2.5 s of the 4-second tone have now passed.
        testsupport::advanceBy(2);
        if (std::string(port.output) == "Speaker") {
            // With the loudspeaker, tapping the playing row again stops it: the player is cleared
            // and the play image returns.
            ASSERT_TRUE(uit::tap(*row("QR20").play()));
            EXPECT_FALSE(page->player());
            EXPECT_FALSE(row("QR20").model()->isPlaying());
            EXPECT_EQ(row("QR20").play()->image(), ui::imageNamed("recorder_play"));
        } else {
            // Played to the end: every row is reset.
            EXPECT_TRUE(page->player());
            testsupport::advanceBy(2);
            EXPECT_FALSE(page->player());
            EXPECT_FALSE(row("QR20").model()->isPlaying());
            EXPECT_EQ(row("QR20").play()->image(), ui::imageNamed("recorder_play"));
        }
        // Three more seconds pass before the next port is tried.
        testsupport::advanceBy(3);
    }

    // The row whose file was deleted still offers the port alert, but after a choice it creates no
    // player and shows the no-recording HUD.
    ASSERT_TRUE(uit::tap(*row("QR22").play()));
    ASSERT_TRUE(uit::tapText("扬声器"));
    EXPECT_FALSE(page->player());
    EXPECT_EQ(hudTexts(), std::vector<std::string>{"没有录音"});
}

} // namespace
