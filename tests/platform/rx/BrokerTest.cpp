/*
 * Tests the message broker, a service of the App that hands a published value to the subscribers
 * of its type before publish returns. Subscriptions are made either bare, with a function alone,
 * or tied to a component, whose destruction ends them. The tests record the calls in order, also
 * where subscribers publish, subscribe or disconnect while being called.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/rx/MessageBroker.h"

using namespace qb;
using ::testing::ElementsAre;

namespace {

struct Note {
    int id = 0;
};
struct Other {
    std::string text;
};

// Subscribes when it starts, as the bus's subscribers do, and records what it receives.
class Listener : public Component {
public:
    Listener(std::vector<std::string>& seen, std::string name) : seen_(seen), name_(std::move(name)) {}

protected:
    void onStart() override {
        // Tied to this component, so the captured this is not used after its destruction. Nothing
        // here has to unsubscribe by hand.
        app().service<MessageBroker>().subscribe<Note>(*this, [this](const Note& n) {
            seen_.push_back(name_ + ":" + std::to_string(n.id));
        });
    }

private:
    std::vector<std::string>& seen_;
    std::string name_;
};

}  // namespace

TEST(MessageBroker, DeliversSynchronouslyToSubscribersOfThatTypeOnly) {
    App app;
    auto& broker = app.service<MessageBroker>();
    std::vector<std::string> seen;
    broker.subscribe<Note>([&](const Note& n) { seen.push_back("a" + std::to_string(n.id)); });
    broker.subscribe<Other>([&](const Other& o) { seen.push_back("other " + o.text); });
    broker.subscribe<Note>([&](const Note& n) { seen.push_back("b" + std::to_string(n.id)); });
    broker.publish(Note{1});
    EXPECT_THAT(seen, ElementsAre("a1", "b1"));  // before publish returned, in subscription order
    broker.publish(Other{"x"});
    broker.publish(42);  // nobody listens: lost, harmlessly
    EXPECT_THAT(seen, ElementsAre("a1", "b1", "other x"));
}

TEST(MessageBroker, SubscriptionsEndWithTheirComponent) {
    App app;
    std::vector<std::string> seen;
    auto& keep = app.createObject("keep").add<Listener>(seen, "keep");
    auto& gone = app.createObject("gone").add<Listener>(seen, "gone");
    auto& own = app.createObject("own").add<Listener>(seen, "own");
    // Subscribing happens in onStart, so a note published before this step would reach none of the
    // three.
    app.step(0.02);  // both start and subscribe
    auto& broker = app.service<MessageBroker>();
    broker.publish(Note{1});

    // Marked for destruction while the App's code runs: no longer called, although it is only
    // freed at the next safe point.
    app.callInto([&] {
        gone.object().destroy();
        broker.publish(Note{2});
    });
    // Comes after the second note, so own:3 is the entry that shows a disabled component still
    // receiving.
    own.setEnabled(false);  // a life subscription survives a disable
    broker.publish(Note{3});
    (void)keep;

    EXPECT_THAT(seen, ElementsAre("keep:1", "gone:1", "own:1", "keep:2", "own:2", "keep:3", "own:3"));
    // Those of keep and own; the destroyed component's subscription is no longer counted.
    EXPECT_EQ(broker.subscriberCount<Note>(), 2u);
}

TEST(MessageBroker, AfterASceneReloadOnlyTheNewComponentsReceive) {
    App app;
    std::vector<std::string> seen;
    int built = 0;
    app.addScene("match", [&](App& a) { a.createObject("cell").add<Listener>(seen, "cell" + std::to_string(++built)); });
    app.loadScene(0);
    // Lets cell1 start and subscribe. Without this step the old scene would have no subscription
    // to lose and the test would pass for nothing.
    app.step(0.02);
    app.reloadScene();
    app.step(0.02);
    app.service<MessageBroker>().publish(Note{7});
    EXPECT_THAT(seen, ElementsAre("cell2:7"));
}

TEST(MessageBroker, ASubscriberMayPublishSubscribeAndUnsubscribeWhileCalled) {
    App app;
    auto& broker = app.service<MessageBroker>();
    std::vector<std::string> calls;
    // Declared before the subscribers because the second one captures it by reference; it is
    // filled in before the first publish.
    Connection third;
    broker.subscribe<Note>([&](const Note& n) {
        calls.push_back("first" + std::to_string(n.id));
        if (n.id == 1) {
            broker.publish(Note{2});  // nested: reaches every subscriber, then the outer goes on
            // Subscribed during note 1 and after note 2 was delivered, so it hears neither: a
            // running publish does not take in newcomers.
            broker.subscribe<Note>([&](const Note& m) { calls.push_back("late" + std::to_string(m.id)); });
        }
    });
    broker.subscribe<Note>([&](const Note& n) {
        calls.push_back("second" + std::to_string(n.id));
        if (n.id == 1) third.disconnect();
    });
    third = broker.subscribe<Note>([&](const Note& n) { calls.push_back("third" + std::to_string(n.id)); });
    broker.publish(Note{1});
    // Note 1 reaches the first subscriber, which sends note 2 to all three. The outer publish then
    // goes on with the second, which disconnects the third, so "third1" never comes.
    EXPECT_THAT(calls, ElementsAre("first1", "first2", "second2", "third2", "second1"));
    calls.clear();
    broker.publish(Note{3});
    EXPECT_THAT(calls, ElementsAre("first3", "second3", "late3"));
}

TEST(MessageBroker, EachAppHasItsOwn) {
    App a, b;
    int inA = 0, inB = 0;
    a.service<MessageBroker>().subscribe<Note>([&](const Note&) { ++inA; });
    b.service<MessageBroker>().subscribe<Note>([&](const Note&) { ++inB; });
    a.service<MessageBroker>().publish(Note{});
    EXPECT_EQ(inA, 1);
    EXPECT_EQ(inB, 0);
}
