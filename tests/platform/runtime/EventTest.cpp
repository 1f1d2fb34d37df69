/*
 * Checks who still hears an event once components have left, and what a raise does when its own
 * handlers change the list it is walking. Followers subscribe in onEnable and hold no removal
 * code, so the event itself must drop them.
 */
#include <gmock/gmock.h>

#include "platform/runtime/Events.h"
#include "tests/platform/runtime/Recorder.h"

using namespace qb;
using ::testing::ElementsAre;

namespace {
struct LangTag;
inline StaticEvent<LangTag, std::string> onLangChanged;

class Follower : public Component {
public:
    explicit Follower(std::vector<std::string>& seen) : seen_(seen) {}

protected:
    void onEnable() override {
        // Passing *this ties the handler to the component. Had the handler from before the
        // disabling survived, f would hear "ru" twice.
        onLangChanged.add(*this, [this](const std::string& l) { seen_.push_back(l); });
    }

private:
    std::vector<std::string>& seen_;
};
}  // namespace

TEST(StaticEvent, HandlersEndWhenTheirComponentIsDisabledOrDestroyed) {
    std::vector<std::string> fSeen, gSeen;
    App app;
    auto& f = app.createObject("f").add<Follower>(fSeen);
    auto& g = app.createObject("g").add<Follower>(gSeen);
    onLangChanged.raise("en");
    f.setEnabled(false);
    onLangChanged.raise("ar");
    f.setEnabled(true);  // enabled again: it adds itself again
    g.object().destroy();
    // No frame has run since destroy(), so g still exists here, yet its handler is already silent.
    onLangChanged.raise("ru");
    EXPECT_THAT(fSeen, ElementsAre("en", "ru"));
    EXPECT_THAT(gSeen, ElementsAre("en", "ar"));
    EXPECT_EQ(onLangChanged.count(), 1u);
}

TEST(StaticEvent, RemovingWhileRaisingIsSafeAndAddedHandlersWaitForTheNextRaise) {
    App app;
    auto& list = onLangChanged.in(app);
    std::vector<std::string> calls;
    Connection second;
    Connection first = list.add([&](const std::string&) {
        calls.push_back("first");
        first.disconnect();   // itself
        second.disconnect();  // a later one
        list.add([&](const std::string&) { calls.push_back("added"); });
    });
    second = list.add([&](const std::string&) { calls.push_back("second"); });
    list.add([&](const std::string& l) {
        calls.push_back("third");
        if (l == "x") list.raise("nested");
    });
    list.raise("x");
    // The nested raise counts as a next raise and calls "added"; the outer one does not, hence a
    // single "added".
    EXPECT_THAT(calls, ElementsAre("first", "third", "third", "added"));
    calls.clear();
    list.raise("y");
    EXPECT_THAT(calls, ElementsAre("third", "added"));
}
