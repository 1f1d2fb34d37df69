// The bus: its record's factories, synchronous delivery to the components that have started,
// subscriptions that end with their component, and receivers that ignore payloads of the wrong
// type.
#include <gtest/gtest.h>

#include "MatchTestScene.h"
#include "match/MessageBus.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace {

// Records the ids it hears, in order. The static counters run across all tests in the process:
// alive falls as components are destroyed, while made only grows.
class Listener : public qb::Component {
public:
    std::vector<MSG_ID> heard;
    static inline int alive = 0;
    static inline int made = 0;
    // Gives each listener its own number. An address would not do to tell old from new, since a
    // new component may be placed where a destroyed one was.
    int serial = ++made;
    Listener() { ++alive; }
    ~Listener() override { --alive; }

protected:
    void onStart() override {
        // Subscribing happens at start, not in the constructor, so a listener hears nothing until
        // the App has stepped. The handler captures this, which is sound only because the
        // subscription ends with the component.
        MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& m) { heard.push_back(m->msgID()); });
    }
};

// Each row builds a message through one overload and states which parts it should carry. The flags
// describe the result, not the parameters: the "id, command" row passes an empty optional, so its
// command flag is false.
TEST(RXMsg, FactoriesSetTheirMembers) {
    qb::App app;
    auto& sender = app.createObject("s").add<Listener>();
    auto payload = std::make_shared<QuestionRecvFormat>();
    struct Case {
        const char* name;
        std::shared_ptr<RXMsg> msg;
        MSG_ID id;
        bool sender, data, command;
    };
    const Case cases[] = {
        {"sender, id, data", RXMsg::Create(&sender, MSG_ID::SEND_SELECTED_QUESTION_DETAILS, RXPayload(payload)),
         MSG_ID::SEND_SELECTED_QUESTION_DETAILS, true, true, false},
        {"sender, id, command, data", RXMsg::Create(&sender, MSG_ID::ADD_NEW_USER, std::string("c"), RXPayload(payload)),
         MSG_ID::ADD_NEW_USER, true, true, true},
        {"id, command", RXMsg::Create(MSG_ID::CC_LOAD_MAIN_GAME, std::optional<std::string>()), MSG_ID::CC_LOAD_MAIN_GAME,
         false, false, false},
        {"id", RXMsg::Create(MSG_ID::QUIZ_OVER), MSG_ID::QUIZ_OVER, false, false, false},
        {"id, data", RXMsg::Create(MSG_ID::SAVE_STATS_OFFLINE, RXPayload(payload)), MSG_ID::SAVE_STATS_OFFLINE, false,
         true, false},
        {"sender, id", RXMsg::Create(&sender, MSG_ID::NEW_RAN_NUM_GENERATED), MSG_ID::NEW_RAN_NUM_GENERATED, true, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.msg->msgID(), c.id);
        EXPECT_EQ(c.msg->sender(), c.sender ? static_cast<qb::Component*>(&sender) : nullptr);
        EXPECT_EQ(!c.msg->data().empty(), c.data);
        EXPECT_EQ(c.msg->command(), c.command ? std::optional<std::string>("c") : std::nullopt);
    }
    // The payload is the publisher's object itself.
    EXPECT_EQ(cases[0].msg->data().as<QuestionRecvFormat>().get(), payload.get());
    // Asking for a type other than the published one yields null, which is what lets receivers
    // skip foreign payloads.
    EXPECT_EQ(cases[0].msg->data().as<User>(), nullptr);
}

TEST(MessageBus, DeliversSynchronouslyToStartedSubscribersOnly) {
    qb::App app;
    auto& a = app.createObject("a").add<Listener>();
    app.step(0.02);  // a starts and subscribes
    // Created but not yet stepped, so it has not subscribed when the first message goes out.
    auto& late = app.createObject("late").add<Listener>();
    MessageBus::Publish(app, RXMsg::Create(MSG_ID::NEW_RAN_NUM_GENERATED));
    EXPECT_EQ(a.heard, std::vector<MSG_ID>{MSG_ID::NEW_RAN_NUM_GENERATED});
    app.step(0.02);  // late starts now and never hears the earlier message
    EXPECT_TRUE(late.heard.empty());
    // No step follows this publish, so the checks below hold only if handlers run inside Publish
    // itself. The earlier listener now has two messages, the late one just this one.
    MessageBus::Publish(app, RXMsg::Create(MSG_ID::ON_FINISH_HEAD_ROT));
    EXPECT_EQ(a.heard.size(), 2u);
    EXPECT_EQ(late.heard, std::vector<MSG_ID>{MSG_ID::ON_FINISH_HEAD_ROT});
}

TEST(MessageBus, AppsDoNotShareTheBus) {
    qb::App one, two;
    auto& a = one.createObject("a").add<Listener>();
    auto& b = two.createObject("b").add<Listener>();
    one.step(0.02);
    // Both apps are stepped so that both listeners are subscribed; otherwise the silence of b
    // would prove nothing about separate buses.
    two.step(0.02);
    MessageBus::Publish(one, RXMsg::Create(MSG_ID::QUIZ_OVER));
    EXPECT_EQ(a.heard.size(), 1u);
    EXPECT_TRUE(b.heard.empty());
}

TEST(MessageBus, AfterAReloadOnlyTheNewComponentsHear) {
    qb::App app;
    Listener* current = nullptr;
    app.addScene("s", [&](qb::App& a) { current = &a.createObject("l").add<Listener>(); });
    app.loadScene(0);
    app.step(0.02);
    // The serial is copied now because the reload destroys this listener, and the pointer is then
    // replaced by the builder.
    int first = current->serial;
    app.reloadScene();
    ASSERT_NE(current->serial, first);
    // Counts over the whole process, so it also relies on the listeners of earlier tests having
    // gone with their apps.
    EXPECT_EQ(Listener::alive, 1);
    app.step(0.02);
    MessageBus::Publish(app, RXMsg::Create(MSG_ID::QUIZ_OVER));
    EXPECT_EQ(current->heard.size(), 1u);
    // A subscription left over from the destroyed listener would make this 2.
    EXPECT_EQ(MessageBus::SubscriberCount(app), 1u);
}

TEST(MessageBus, EveryStartedCellResetsOnANewDraw) {
    qb::App app;
    auto s = matchtest::BuildMatchScene(app, {});
    app.step(0.02);
    // Puts each cell into the state of a pressed, open one first, so that the checks after the
    // draw can tell a reset from a cell that was never touched.
    for (auto* c : s.cells) {
        c->isPressed = true;
        c->MyButton()->setInteractable(true);
    }
    MessageBus::Publish(app, RXMsg::Create(MSG_ID::NEW_RAN_NUM_GENERATED));
    for (auto* c : s.cells) {
        EXPECT_FALSE(c->isPressed);
        EXPECT_FALSE(c->Interactable());
        EXPECT_EQ(c->get<qb::Image>()->color(), c->ResetColor());
        EXPECT_EQ(c->MyButton()->colors().normal, c->ResetColor());
    }
}

// The head's message is published by hand in a scene without a networked view. Both receivers are
// checked with no step in between, so the screen and the loop must each have reacted within the
// one Publish call.
TEST(MessageBus, HeadEndReachesScreenAndLoopInOnePublish) {
    qb::App app;
    auto s = matchtest::BuildMatchScene(app, {.viewId = 0});
    app.step(0.02);
    // Marks the drawn number as being on the ticket before the head stops, the case in which the
    // find window is expected to open.
    s.game->isRanGeneratedNumExistsInTicketCache = true;
    s.ui->generatedNumber = "5";
    MessageBus::Publish(app, RXMsg::Create(s.head, MSG_ID::ON_FINISH_HEAD_ROT));
    EXPECT_TRUE(s.ui->generatedNumberShown);        // the screen shows the number
    EXPECT_TRUE(s.game->allowSelectNumberOnTicket);  // the loop opened the find window
    EXPECT_EQ(s.game->curNumOfNewRanNumGenerations, 1);
}

// Sends a payload of another type, then none at all, and expects the stage to stay unchanged both
// times. The valid selector at the end shows that the stage was listening all along.
TEST(MessageBus, QuizStageIgnoresASelectorOfAnotherType) {
    qb::App app;
    auto s = matchtest::BuildMatchScene(app, {.viewId = 0});
    app.step(0.02);
    auto before = s.quiz->recvQuestDetails;
    MessageBus::Publish(app, RXMsg::Create(s.game, MSG_ID::SEND_SELECTED_QUESTION_DETAILS, RXPayload(s.quiz->userDetailsRef)));
    MessageBus::Publish(app, RXMsg::Create(s.game, MSG_ID::SEND_SELECTED_QUESTION_DETAILS));
    EXPECT_EQ(s.quiz->recvQuestDetails, before);
    EXPECT_FALSE(s.quiz->IsQuestionShown());
    auto selector = std::make_shared<QuestionRecvFormat>();
    // The two fields hold different values, so the final check on the visited index, which expects
    // 2, shows that it follows categoryCode and not categoryID.
    selector->categoryID = 1;
    selector->categoryCode = 2;
    MessageBus::Publish(app, RXMsg::Create(s.game, MSG_ID::SEND_SELECTED_QUESTION_DETAILS, RXPayload(selector)));
    EXPECT_EQ(s.quiz->recvQuestDetails, selector);  // kept as it was sent, not copied
    EXPECT_TRUE(s.quiz->IsQuestionShown());
    EXPECT_EQ(s.quiz->categoryTopicVisitedIndex, 2);
}

}  // namespace
