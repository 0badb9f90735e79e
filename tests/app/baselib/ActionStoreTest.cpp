/*
 * Exercises the request and dispatch path of the base library's action store. Reducers register
 * for URL routes in a store kept by route and scope, and KelvoRedux::requestForUrl runs the
 * reducers of a route in registration order. A reducer answers by passing a dispatch action to
 * KelvoDispatch, which hands it to each live receiver registered under the action's identifier. A
 * requester is registered under its class name unless its request carries an identifier. The tests
 * cover answers given during the request, duplicate registration, released receivers, push
 * listeners, model receivers compared by their properties, startWith calls at launch, object
 * payloads and the timesdo helper.
 */
#include "app/baselib/KelvoActionDispatcher.h"
#include "app/baselib/KelvoActionReducer.h"
#include "app/baselib/KelvoDetectStore.h"
#include "app/baselib/KelvoDispatchDataAction.h"
#include "app/baselib/KelvoIteraction.h"
#include "app/baselib/KelvoRedux.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/NotificationCenter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using nlohmann::json;

// The page route is answered at once; the backup route only keeps what the request carries.
constexpr std::string_view kPageRoute = "zq://data/certify/page/recorder";
constexpr std::string_view kBackupRoute = "zq://backup/file/recorder";

// Answers page routes at once, inside the request; keeps what backup routes bring.
class CertifyLikeReducer : public KelvoActionReducer {
public:
    // Every handled URL is recorded. A backup request keeps the request's data and sends no
    // answer. A page request sends a data action from that route, carrying the request's
    // identifier, so it reaches the receivers listed under it.
    void handleUrl(std::string_view url, const KelvoRequestActionPtr& action) override
    {
        handled.push_back(std::string(url));
        if (url == kBackupRoute) {
            kept.push_back(action->data());
            return;
        }
        if (url == kPageRoute) {
            auto answer = std::make_shared<KelvoDispatchDataAction>();
            answer->setFrom(std::string(url));
            answer->setIdentifier(action->identifier());
            answer->setData(json{{"page", "recorder"}});
            // Dispatched inside handleUrl, so the answer reaches the requester before
            // requestForUrl returns.
            KelvoDispatch(answer);
        }
    }
    // Records the routes passed when the launch notification starts the reducers.
    void startWith(std::string_view url) override { started.push_back(std::string(url)); }

    std::vector<std::string> handled;
    std::vector<json> kept;
    std::vector<std::string> started;
};

// Records each action's data, or "not data" when the action is no data action, and its from route,
// empty when unset.
class Receiver : public host::Object, public KelvoReceiveActionProtocol {
public:
    void handleAction(const std::shared_ptr<KelvoDispatchAction>& action) override
    {
        auto data = std::dynamic_pointer_cast<KelvoDispatchDataAction>(action);
        answers.push_back(data ? data->data() : json("not data"));
        froms.push_back(action->from().value_or(""));
    }
    std::vector<json> answers;
    std::vector<std::string> froms;
};

// A receiver that is also a model; its schema's single field, name, decides whether two instances
// count as the same registration.
class ModelReceiver : public KelvoBaseModel, public KelvoReceiveActionProtocol {
public:
    static const JsonSchema& schema()
    {
        // Built once on first use; the optional field binds to the name member.
        static const JsonSchema s = JsonSchema().optionalField("name", &ModelReceiver::name);
        return s;
    }
    const JsonSchema& modelSchema() const override { return schema(); }
    // Only counts deliveries.
    void handleAction(const std::shared_ptr<KelvoDispatchAction>&) override { ++count; }
    std::string name = "same";
    int count = 0;
};

class ActionStoreTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
};

TEST_F(ActionStoreTest, PageRequestIsAnsweredBeforeTheRequestReturns)
{
    auto reducer = std::make_shared<CertifyLikeReducer>();
    reducer->registForUrl(kPageRoute);
    reducer->registForUrl(kBackupRoute);

    auto requester = std::make_shared<Receiver>();
    // No request action is given here, so the requester is registered under its class name.
    KelvoRedux::requestForUrl(requester, kPageRoute);
    // The answer is already in when the call returns.
    ASSERT_EQ(requester->answers.size(), 1u);
    EXPECT_EQ(requester->answers[0], (json{{"page", "recorder"}}));
    EXPECT_EQ(requester->froms[0], kPageRoute);

    auto evidence = std::make_shared<KelvoRequestAction>();
    evidence->setData(json{{"file", "a.m4a"}});
    // The supplied action keeps its data, and the store sets the requester's class name as its
    // identifier because none was set.
    KelvoRedux::requestForUrl(requester, kBackupRoute, evidence);
    EXPECT_EQ(reducer->kept, (std::vector<json>{{{"file", "a.m4a"}}}));
    EXPECT_EQ(evidence->identifier(), "Receiver") << "the requester's class name";
    // The backup route sends no answer, so the count stays at one.
    EXPECT_EQ(requester->answers.size(), 1u);
}

TEST_F(ActionStoreTest, ReducersRunInRegistrationOrderAndRegisterOnce)
{
    std::vector<std::string> order;
    // Each instance appends its name, so the order vector shows which reducers ran and in what
    // order.
    struct Named : KelvoActionReducer {
        Named(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
        void handleUrl(std::string_view, const KelvoRequestActionPtr&) override { log.push_back(name); }
        std::vector<std::string>& log;
        std::string name;
    };
    auto first = std::make_shared<Named>(order, "first");
    auto second = std::make_shared<Named>(order, "second");
    first->registForUrl("zq://x");
    second->registForUrl("zq://x");
    // Registering the first instance again must neither add an entry nor move it after "second".
    first->registForUrl("zq://x");
    EXPECT_EQ(KelvoDetectStore::store().reducers("zq://x", kKelvoDefaultScope).size(), 2u)
        << "the same instance once; distinct stateless instances both";

    auto requester = std::make_shared<Receiver>();
    KelvoRedux::requestForUrl(requester, "zq://x");
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));

    order.clear();
    // Another scope and an unregistered route both find no reducer.
    KelvoRedux::requestForUrl(requester, "zq://x", nullptr, "other_scope");
    KelvoRedux::requestForUrl(requester, "zq://unknown");
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(KelvoActionDispatcher::dispatcher().receivers("Receiver").size(), 1u)
        << "an unanswered request still registers its requester, once";
}

TEST_F(ActionStoreTest, AnswersReachEveryLiveReceiverOfTheIdentifier)
{
    auto reducer = std::make_shared<CertifyLikeReducer>();
    reducer->registForUrl(kPageRoute);
    auto a = std::make_shared<Receiver>();
    auto b = std::make_shared<Receiver>();
    KelvoRedux::requestForUrl(a, kPageRoute);
    // Both requesters share the identifier "Receiver", their class name, so b's answer is
    // delivered to a as well.
    KelvoRedux::requestForUrl(b, kPageRoute);
    EXPECT_EQ(a->answers.size(), 2u) << "b's answer went to every Receiver";
    EXPECT_EQ(b->answers.size(), 1u);

    // After b is released the list shrinks to one, so the dispatcher does not keep its receivers
    // alive.
    b.reset();
    KelvoRedux::requestForUrl(a, kPageRoute);
    EXPECT_EQ(a->answers.size(), 3u);
    EXPECT_EQ(KelvoActionDispatcher::dispatcher().receivers("Receiver").size(), 1u) << "the released one is gone";
}

TEST_F(ActionStoreTest, GivenIdentifierAndPushedAnswers)
{
    auto reducer = std::make_shared<CertifyLikeReducer>();
    reducer->registForUrl(kPageRoute);
    auto requester = std::make_shared<Receiver>();
    auto listener = std::make_shared<Receiver>();
    // The listener joins the "archive" list without making a request.
    KelvoRedux::registToReceivePushActionForIdentifier(listener, "archive");

    auto action = std::make_shared<KelvoRequestAction>();
    action->setIdentifier("archive");
    // The request's own identifier replaces the class name, so the requester joins the "archive"
    // list and its answer also reaches the listener.
    KelvoRedux::requestForUrl(requester, kPageRoute, action);
    EXPECT_EQ(listener->answers.size(), 1u);
    EXPECT_EQ(requester->answers.size(), 1u) << "registered under the given identifier";
    // No list exists under the class name, because it was never used.
    EXPECT_FALSE(KelvoActionDispatcher::dispatcher().hasList("Receiver"));

    auto stray = std::make_shared<KelvoDispatchDataAction>();
    stray->setIdentifier("nobody");
    // Nobody is registered for "nobody".
    KelvoDispatch(stray);
    EXPECT_FALSE(KelvoActionDispatcher::dispatcher().hasList("nobody")) << "dropped without making a list";
}

TEST_F(ActionStoreTest, ModelReceiversCompareByTheirProperties)
{
    auto one = std::make_shared<ModelReceiver>();
    auto twin = std::make_shared<ModelReceiver>();
    KelvoRedux::registToReceivePushActionForIdentifier(one, "models");
    // The twin's name equals one's, so it counts as a duplicate and is not added.
    KelvoRedux::registToReceivePushActionForIdentifier(twin, "models");
    EXPECT_EQ(KelvoActionDispatcher::dispatcher().receivers("models").size(), 1u);
    twin->name = "different";
    // With a different name the twin no longer matches, so this registration adds it.
    KelvoRedux::registToReceivePushActionForIdentifier(twin, "models");
    auto answer = std::make_shared<KelvoDispatchAction>();
    answer->setIdentifier("models");
    // A bare dispatch action, no data action; each registered model receives it once.
    KelvoDispatch(answer);
    EXPECT_EQ(one->count, 1);
    EXPECT_EQ(twin->count, 1);
}

TEST_F(ActionStoreTest, LaunchStartsEveryReducerOncePerRoute)
{
    auto reducer = std::make_shared<CertifyLikeReducer>();
    reducer->registForUrl(kPageRoute);
    reducer->registForUrl(kBackupRoute);
    // The second registration of the same route must not lead to a second startWith.
    reducer->registForUrl(kBackupRoute);
    host::NotificationCenter::defaultCenter().post(kApplicationDidFinishLaunchingNotification);
    // Sorted, because the order of the startWith calls is not part of what is checked.
    std::sort(reducer->started.begin(), reducer->started.end());
    EXPECT_EQ(reducer->started, (std::vector<std::string>{std::string(kBackupRoute), std::string(kPageRoute)}));
}

TEST(KelvoIteractionTest, TimesDo)
{
    std::vector<std::int64_t> seen;
    auto collect = [&](std::int64_t i) { seen.push_back(i); };
    timesdo(3, collect);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 1, 2}));
    seen.clear();
    timesdo(0, collect);
    timesdo(-2, collect);
    timesdo("3", collect);
    timesdo(3, nullptr);
    EXPECT_TRUE(seen.empty());
}

// Objects travel as they are: the reducer sees the sender's model (by class), the receiver gets the
// reducer's objects, and a list is told from one model and from nothing.
TEST_F(ActionStoreTest, ObjectPayloadsReachReducerAndReceiverUncopied)
{
    // Keeps the payload it receives and sends the same payload back to the request's identifier.
    class Echo : public KelvoActionReducer {
    public:
        void handleUrl(std::string_view url, const KelvoRequestActionPtr& action) override
        {
            seen = action->payload();
            auto answer = std::make_shared<KelvoDispatchDataAction>();
            answer->setFrom(std::string(url));
            answer->setIdentifier(action->identifier());
            answer->setPayload(action->payload());
            KelvoDispatch(answer);
        }
        KelvoPayload seen;
    };
    // Keeps the payload of the data action it is given.
    class PayloadReceiver : public host::Object, public KelvoReceiveActionProtocol {
    public:
        void handleAction(const std::shared_ptr<KelvoDispatchAction>& action) override
        {
            got = std::dynamic_pointer_cast<KelvoDispatchDataAction>(action)->payload();
        }
        KelvoPayload got;
    };
    auto echo = std::make_shared<Echo>();
    echo->registForUrl("zq://echo");
    auto receiver = std::make_shared<PayloadReceiver>();
    auto one = std::make_shared<ModelReceiver>();
    auto two = std::make_shared<ModelReceiver>();

    // nil and list are the expected isNil and isList answers for the payload the receiver gets.
    struct Case {
        const char* name;
        KelvoPayload payload;
        bool nil, list;
    };
    // An empty list still counts as a list and is told apart from no payload.
    const Case cases[] = {
        {"one model", KelvoPayload(one), false, false},
        {"a list", KelvoPayload::list(std::vector{one, two}), false, true},
        {"an empty list", KelvoPayload(std::vector<JsonModelPtr>{}), false, true},
        {"nothing", KelvoPayload(), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = std::make_shared<KelvoRequestAction>();
        request->setPayload(c.payload);
        KelvoRedux::requestForUrl(receiver, "zq://echo", request);
        // The payload must equal the one sent, both at the reducer and after dispatch.
        EXPECT_TRUE(echo->seen == c.payload);
        EXPECT_TRUE(receiver->got == c.payload);
        EXPECT_EQ(receiver->got.isNil(), c.nil);
        EXPECT_EQ(receiver->got.isList(), c.list);
        // Payloads are left out of the request's JSON form.
        EXPECT_FALSE(request->toJson().contains("payload"));
    }
    // modelAs returns the model when it is of the asked class and null otherwise.
    EXPECT_EQ(KelvoPayload(one).modelAs<ModelReceiver>(), one);
    EXPECT_FALSE(KelvoPayload(one).modelAs<KelvoRequestAction>());
    // modelsAs gives a result only for a list whose elements are all of the class: a mixed list
    // and a single model both give null.
    EXPECT_EQ(KelvoPayload::list(std::vector{one, two}).modelsAs<ModelReceiver>()->at(1), two);
    EXPECT_FALSE(KelvoPayload::list(std::vector<JsonModelPtr>{one, std::make_shared<KelvoRequestAction>()})
                     .modelsAs<ModelReceiver>());
    EXPECT_FALSE(KelvoPayload(one).modelsAs<ModelReceiver>());
}

} // namespace
