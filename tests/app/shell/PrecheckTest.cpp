/*
 * Tests the precheck questionnaire screen against the stub server. Fixtures supply the downloaded
 * question list and the quit rule. Each test shows the screen, taps option buttons and then checks
 * the match requests, the cells, the progress label and the stored settings. The helpers wait on
 * the request log and the HUD instead of fixed delays, so each step starts only after the previous
 * request has been answered. Looped cases reset the request log, window and nav, and run the
 * environment idle, before the next case.
 */
#include "ShellTestSupport.h"

#include "app/core/Util.h"
#include "app/shell/ShellNotifications.h"
#include "app/shell/ZQPrecheckViewController.h"
#include "host/foundation/NotificationCenter.h"
#include "host/ui/HUD.h"

namespace {

using nlohmann::json;
using shell_test::ShellTest;
using stub::Fault;
namespace t = host::ui::testing;

// Tests find requests by these exact strings: answers are POSTed to the match path and the
// question list is fetched with GET from the detail path.
const std::string kMatch = "/opt-app-service/bypass-question/match";
const std::string kDetail = "/opt-app-service/bypass-question/detail";

// Builds one question in the server's shape. A null id leaves questionId out entirely, which the
// "one without id" case needs. The two default options keep the overlay shown for a one-option
// question out of every other test.
json question(json id, const std::string& text, std::vector<std::string> options = {"是", "否"})
{
    json q = {{"question", text}, {"options", options}, {"questionDes", ""}};
    if (!id.is_null())
        q["questionId"] = id;
    return q;
}

class PrecheckTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Replaces any class registered under this name with ZQPrecheckViewController, tagged
        // "screen", so the launch test's navigation resolves to the screen under test.
        host::ClassRegistry::shared().unregisterClass("ZQPrecheckViewController");
        host::ClassRegistry::shared().registerClass<ZQPrecheckViewController>("ZQPrecheckViewController", "screen");
        // The token must outlive the test so every confirmed questionnaire is recorded in posted.
        // Tests assert posted stays empty until the confirm action is tapped.
        m_secondReq = host::NotificationCenter::defaultCenter().addObserver(
            std::string(ZQReloadDataSecondReq), [this](const host::Notification& n) { posted.push_back(n.userInfo); });
        // Three questions, the second with a numeric id in text form, the third with a numeric id.
        serverQuestions = json::array({question("q1", "外壳是否有碎裂？"), question("2", "屏幕是否有划痕？", {"有", "无"}),
                                       question(3, "能否正常开机？")});
        // Defaults: three questions with ids "q1", "2" and 3, and quit rule "never", so answering
        // the last question brings no alert unless a test changes the rule.
        setQuestions(serverQuestions);
        setRule("never");
    }

    // ASSERT inside a void helper only returns from the helper, so a failed fixture write is
    // reported but the calling test keeps running.
    void setQuestions(const json& questions)
    {
        ASSERT_TRUE(server->fixtures()
                        .set("gateway/precheck_questions", {{"code", 200}, {"data", {{"questions", questions}}}})
                        .ok());
    }
    void setRule(json rule) { ASSERT_TRUE(server->fixtures().set("gateway/precheck_rule", {{"quitQuestion", rule}}).ok()); }

    // The screen over questions stored by an earlier download; it shows what its own download of the
    // server's questions brings.
    std::shared_ptr<ZQPrecheckViewController> showScreen(const std::optional<json>& stored)
    {
        // Stored before the screen is created, so the screen opens over this earlier download.
        if (stored)
            Util::saveForKeyWithArray(kOriginalQuestionDataKey, *stored);
        // Downloads are counted first so the wait below ends only on a new GET, not an older one
        // in the log.
        const auto downloads = requests("GET", kDetail).size();
        auto screen = std::make_shared<ZQPrecheckViewController>();
        showAboveStandIn(screen);
        EXPECT_TRUE(env.runUntil(
            [&] {
                auto hud = t::hudState();
                // Ends once a new download is logged and no activity spinner shows. An error HUD
                // is not an activity HUD, so a failed download also ends the wait.
                return requests("GET", kDetail).size() > downloads && !(hud.visible && hud.kind == host::ui::HUDKind::Activity);
            },
            host::Seconds(5)));
        t::settle(0.3);
        return screen;
    }

    ZQPrecheckCell& cell(ZQPrecheckViewController& screen, int row)
    {
        // Questions sit in section 0, one row each, so row equals the question index.
        auto found = std::dynamic_pointer_cast<ZQPrecheckCell>(screen.tableView()->cellForRow(host::ui::IndexPath{0, row}));
        EXPECT_NE(found, nullptr) << "row " << row;
        // A missing row records a failure but still returns a reference, to one static cell shared
        // by every failed lookup, so the test can go on.
        static ZQPrecheckCell none;
        return found ? *found : none;
    }

    std::vector<json> matchBodies() const
    {
        std::vector<json> out;
        // One parsed body per logged POST to the match path, in request order.
        for (const auto& entry : requests("POST", kMatch))
            out.push_back(json::parse(entry.body));
        return out;
    }

    // Taps an option of a row and waits for the match's answer.
    void answer(ZQPrecheckViewController& screen, int row, bool first)
    {
        auto& c = cell(screen, row);
        const auto before = matchBodies().size();
        // first taps yesBtn, which carries the question's first option; otherwise noBtn, the
        // second. For options {"有","无"} first means "有".
        ASSERT_TRUE(t::tap(first ? *c.yesBtn() : *c.noBtn()));
        // Waits for one more match body and for the HUD to drop, so the screen has handled the
        // reply before the next assertion.
        ASSERT_TRUE(env.runUntil([&] { return matchBodies().size() > before && !host::ui::HUD::isVisible(); },
                                 host::Seconds(5)));
        t::settle(0.3);
    }

    // Reads the progress view's description label, e.g. "1/3" before any answer.
    std::string progressText(ZQPrecheckViewController& screen) { return screen.progressView()->desLabel()->text(); }

    json serverQuestions;
    std::vector<json> posted;

private:
    host::ObserverToken m_secondReq;
};

TEST_F(PrecheckTest, AnswersOpenTheNextQuestionAndEveryAnswerSoFarGoesToTheServer)
{
    auto screen = showScreen(serverQuestions);
    ASSERT_EQ(screen->questionArray().size(), 3u);
    EXPECT_EQ(progressText(*screen), "1/3");
    EXPECT_TRUE(screen->emptyView()->isHidden());
    EXPECT_EQ(cell(*screen, 0).questionLabel()->text(), "1. 外壳是否有碎裂？");
    shoot("precheck_first");

    // Answering row 0 opens row 1 and moves the progress to "2/3". The answered cell hides its
    // option buttons and shows the chosen text with a modify button.
    answer(*screen, 0, true);
    EXPECT_EQ(progressText(*screen), "2/3");
    auto& first = cell(*screen, 0);
    EXPECT_EQ(first.selectedLabel()->text(), "是");
    EXPECT_FALSE(first.modifyBtn()->isHidden());
    EXPECT_TRUE(first.yesBtn()->isHidden());
    auto& second = cell(*screen, 1);
    EXPECT_FALSE(second.yesBtn()->isHidden());
    EXPECT_EQ(second.yesBtn()->title().value_or(""), "有");

    answer(*screen, 1, false);
    EXPECT_EQ(progressText(*screen), "3/3");
    shoot("precheck_answered");
    // Every answered question in question order, ids as texts (the numeric one too).
    auto bodies = matchBodies();
    ASSERT_EQ(bodies.size(), 2u);
    // Each match body is cumulative: the second POST repeats q1's answer ahead of question "2".
    EXPECT_EQ(bodies[0], (json{{"details", {{{"questionId", "q1"}, {"option", "是"}}}}}));
    EXPECT_EQ(bodies[1], (json{{"details", {{{"questionId", "q1"}, {"option", "是"}}, {{"questionId", "2"}, {"option", "无"}}}}}));

    // Changing the first answer keeps the progress; the second stays closed, being answered.
    ASSERT_TRUE(t::tap(*cell(*screen, 0).modifyBtn()));
    t::settle(0.3);
    EXPECT_FALSE(cell(*screen, 0).yesBtn()->isHidden());
    answer(*screen, 0, false);
    EXPECT_EQ(progressText(*screen), "3/3");
    EXPECT_TRUE(cell(*screen, 1).yesBtn()->isHidden());
    EXPECT_EQ(matchBodies().back()["details"][0], (json{{"questionId", "q1"}, {"option", "否"}}));

    // The last question answered while the server says go on: the screen stays.
    answer(*screen, 2, true);
    EXPECT_EQ(t::visibleAlert(), nullptr);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(matchBodies().back()["details"][2], (json{{"questionId", "3"}, {"option", "是"}}));
}

TEST_F(PrecheckTest, AnUnansweredLaterQuestionIsOpenedAgainWhenReached)
{
    auto screen = showScreen(serverQuestions);
    answer(*screen, 0, true);
    ASSERT_FALSE(cell(*screen, 1).yesBtn()->isHidden());
    ASSERT_TRUE(t::tap(*cell(*screen, 0).modifyBtn()));
    answer(*screen, 0, false);
    // The progress points at the first question still without an answer: after re-answering q1
    // with "2" unanswered, it reads "2/3", not "3/3".
    EXPECT_EQ(progressText(*screen), "2/3");
    EXPECT_FALSE(cell(*screen, 1).yesBtn()->isHidden()) << "still without an answer, it stays open";
}

TEST_F(PrecheckTest, QuitConfirmedStoresIdAnswerPairsAndPostsThemCancelRestoresThePreviousAnswer)
{
    // The rule matches question "2" with option "有". Answering row 1 with its first option
    // triggers the confirmation alert.
    setRule(json{{"questionId", "2"}, {"option", "有"}});
    auto screen = showScreen(serverQuestions);
    answer(*screen, 0, true);
    answer(*screen, 1, true);
    ASSERT_NE(t::visibleAlert(), nullptr);
    EXPECT_EQ(t::visibleAlert()->alertTitle(), "提示");
    EXPECT_EQ(t::visibleAlert()->message(), "你的选项将影响质检流程，是否确认？");
    shoot("precheck_confirm");
    // Cancel: the first answer of the question is taken back (none before it).
    ASSERT_TRUE(t::tapAlertAction("取消"));
    t::settle(0.3);
    // Cancel clears result back to empty, since the question had no earlier answer, and reopens
    // the row's buttons.
    EXPECT_FALSE(screen->questionArray()[1]->result);
    EXPECT_FALSE(cell(*screen, 1).yesBtn()->isHidden());
    EXPECT_TRUE(posted.empty());

    answer(*screen, 1, true);
    ASSERT_TRUE(t::tapAlertAction("确定"));
    t::settle(0.3);
    // Stored and posted pairs use keys "id"/"answer", unlike the match body's
    // "questionId"/"option", and keep question order.
    const json expected = json::array({{{"id", "q1"}, {"answer", "是"}}, {{"id", "2"}, {"answer", "有"}}});
    EXPECT_EQ(Util::arrayForKey(kQuestionArrayKey).value_or(json()), expected);
    EXPECT_TRUE(Util::boolValueForKey(ZQIsPrecheckKey));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]["object"], expected);
}

TEST_F(PrecheckTest, MatchFailuresLeaveTheScreenAsItWasWithTheAnswerKept)
{
    struct Case {
        const char* name;
        Fault::Kind kind;
        int status;
        json reply;
        bool hudError;
    };
    // Each fault fires once (times 1), so only the first match fails. Only the transport failure
    // (503) leaves an error HUD; a refusing code or a reply without quitQuestion fails without
    // one.
    const std::vector<Case> cases = {
        {"transport", Fault::Kind::Status, 503, nullptr, true},
        {"refused", Fault::Kind::Json, 200, {{"code", 500}, {"resultMessage", "x"}}, false},
        {"no quitQuestion", Fault::Kind::Json, 200, {{"code", 200}, {"data", json::object()}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::ui::HUD::dismiss();
        // Added before showScreen so the fault is in place for the screen's first match POST.
        addFault("POST", kMatch, c.kind, c.status, c.reply, 1);
        auto screen = showScreen(serverQuestions);
        auto& first = cell(*screen, 0);
        ASSERT_TRUE(t::tap(*first.yesBtn()));
        ASSERT_TRUE(env.runUntil([&] { return matchBodies().size() == 1; }, host::Seconds(5)));
        // The predicate never holds, so this just runs the loop for 0.2 s to let any late UI
        // change appear before checking.
        env.runUntil([] { return false; }, host::Seconds(0.2));
        EXPECT_EQ(progressText(*screen), "1/3");
        EXPECT_EQ(screen->questionArray()[0]->result.value_or(""), "是");
        EXPECT_EQ(t::hudState().visible, c.hudError);
        // The kept answer goes out again with the next one.
        host::ui::HUD::dismiss();
        answer(*screen, 0, false);
        // The kept answer is replaced by the new one for the same question, so details has 1
        // entry, not 2.
        EXPECT_EQ(matchBodies().back()["details"].size(), 1u);
        // Clearing the log and tearing down makes the next case's wait for exactly 1 match body
        // valid.
        server->requestLog().clear();
        window.reset();
        nav.reset();
        env.runUntilIdle();
    }
}

TEST_F(PrecheckTest, OpeningShowsThisProductsQuestionsNeverAnEarlierDownloads)
{
    // A 100013 from the server opens the screen over what an earlier download stored (another
    // product's questions, or none): the screen downloads first and shows the server's questions.
    const json earlier = json::array({question("old1", "别的型号的问题？"), question("old2", "还有一个？")});
    auto screen = showScreen(earlier);
    // Exactly one download even though earlier questions were stored, and the stored key is
    // overwritten with the server's list.
    EXPECT_EQ(requests("GET", kDetail).size(), 1u);
    ASSERT_EQ(screen->questionArray().size(), 3u);
    EXPECT_EQ(cell(*screen, 0).questionLabel()->text(), "1. 外壳是否有碎裂？");
    EXPECT_EQ(progressText(*screen), "1/3");
    EXPECT_EQ(Util::arrayForKey(kOriginalQuestionDataKey).value_or(json()), serverQuestions);
    window.reset();
    nav.reset();
    env.runUntilIdle();

    // A download that fails shows the retry button, not the earlier questions.
    addFault("GET", kDetail, Fault::Kind::Status, 503, nullptr, 1);
    screen = showScreen(earlier);
    EXPECT_TRUE(screen->questionArray().empty());
    EXPECT_FALSE(screen->emptyView()->isHidden());
}

TEST_F(PrecheckTest, DownloadsThatCannotBeShownGiveTheEmptyViewAndRetryDownloadsAgain)
{
    struct Case {
        const char* name;
        std::optional<json> downloaded; // nothing: the download fails
        std::size_t shown;
    };
    const std::vector<Case> cases = {
        {"download fails", std::nullopt, 0},
        {"empty list", json::array(), 0},
        {"not questions", json::array({{{"questionId", json::array()}}}), 0},
        // A question without an id cannot be answered to the server: left out, the rest shown.
        {"one without id", json::array({question(nullptr, "无编号"), question("q9", "有编号")}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no stored list and no leftover faults, so only this case's
        // download decides what is shown.
        Util::removeValueForKey(kOriginalQuestionDataKey);
        server->faults().clear();
        if (c.downloaded)
            setQuestions(*c.downloaded);
        else
            addFault("GET", kDetail, Fault::Kind::Status, 503, nullptr, 1);
        auto screen = showScreen(std::nullopt);
        EXPECT_EQ(screen->questionArray().size(), c.shown);
        EXPECT_EQ(screen->emptyView()->isHidden(), c.shown > 0);
        if (c.shown == 0) {
            // This is the exact progress text the empty screen shows in every case with no
            // questions.
            EXPECT_EQ(progressText(*screen), "1/5");
            if (std::string(c.name) == "empty list")
                shoot("precheck_empty");
            // The fixture is restored and the log cleared, so the retry must show the three
            // questions and the log holds only the retry's requests.
            setQuestions(serverQuestions);
            server->requestLog().clear();
            ASSERT_TRUE(t::tapText("重试"));
            ASSERT_TRUE(env.runUntil([&] { return !screen->questionArray().empty(); }, host::Seconds(5)));
            // The retry issues exactly one request, the detail GET.
            EXPECT_EQ(paths(), (std::vector<std::string>{"GET " + kDetail}));
            EXPECT_EQ(screen->questionArray().size(), 3u);
            EXPECT_TRUE(screen->emptyView()->isHidden());
            EXPECT_EQ(progressText(*screen), "1/3");
        }
        window.reset();
        nav.reset();
        env.runUntilIdle();
    }
}

TEST_F(PrecheckTest, AQuestionWithOneOptionShowsTheOverlay)
{
    setQuestions(json::array({question("q1", "一个选项", {"是"})}));
    auto screen = showScreen(std::nullopt);
    // A question with fewer than two options is reported through the HUD status text.
    EXPECT_TRUE(t::hudState().visible);
    EXPECT_EQ(t::hudState().status, "options count < 2");
}

TEST_F(PrecheckTest, TheModelMatchsProductIdAndTheAnswersReachTheItemCodeRequest)
{
    // The server wants the questionnaire first and names the product in its refusal.
    ASSERT_TRUE(server->fixtures().set("gateway/model_match", {{"code", 100014}, {"resultMessage", "请先回答问题"},
                                                               {"data", {{"productId", 777}}}}).ok());
    setRule("allAnswered");
    launch();
    // The 30 s limit allows for the whole launch sequence before the screen is on top and the HUD
    // is gone.
    ASSERT_TRUE(env.runUntil([&] { return stack().size() == 2 && !t::hudState().visible; }, host::Seconds(30)));
    t::settle(0.3);
    ASSERT_EQ(stack().back(), "ZQPrecheckViewController");
    auto* screen = dynamic_cast<ZQPrecheckViewController*>(t::topViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Util::deIntValueForKey("product_id"), 777);

    answer(*screen, 0, true);
    answer(*screen, 1, false);
    answer(*screen, 2, true);
    ASSERT_TRUE(t::tapAlertAction("确定"));
    ASSERT_TRUE(settle());
    // With rule "allAnswered", confirming after the last answer returns the stack to the home
    // controller alone.
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
    stub::LoggedRequest codes;
    // Keeps the last logged request to the app codes path, whose body must carry the product id
    // and all three id/answer pairs.
    for (const auto& entry : server->requestLog().entries())
        if (entry.path == shell_test::kAppCodes)
            codes = entry;
    ASSERT_FALSE(codes.body.empty());
    const auto body = json::parse(codes.body);
    EXPECT_EQ(body["productId"], 777);
    EXPECT_EQ(body["questions"], (json::array({{{"id", "q1"}, {"answer", "是"}}, {{"id", "2"}, {"answer", "无"}},
                                               {{"id", "3"}, {"answer", "是"}}})));
}

} // namespace
