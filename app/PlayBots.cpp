/*
 * Fills a person's room with simulated players, each running as its own App inside the shared
 * Simulation. The constructor builds the apps, gives them a DemoPlayer with a random skill and
 * starts their connection. After that, repeated calls of PlayBots::step first move each bot's
 * content along through its StoredContentFollower, then sign the bots up one after another through
 * real clicks and typed text. A bot whose content or form fails is marked -1 and no longer holds
 * up those behind it.
 */
#include "app/PlayBots.h"

#include "app/DemoContent.h"
#include "app/DemoLobby.h"
#include "app/DemoPlayer.h"
#include "app/LobbyScene.h"
#include "app/MainScene.h"
#include "app/MatchScene.h"
#include "content/AutoUpdateFromApiCtrl.h"
#include "content/UpdateDataParser.h"
#include "lobby/LobbyManager.h"
#include "match/GameMngr.h"
#include "platform/net/Reachability.h"
#include "platform/realtime/RoomClient.h"
#include "platform/runtime/App.h"
#include "platform/sim/Simulation.h"
#include "platform/text/Text.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Button.h"

namespace qb {

namespace {

const char* const kBotNames[] = {"Bo", "Cy", "Dee", "Eli", "Fay", "Gus", "Hal", "Ida", "Jo", "Kit", "Lu", "Max", "Ned", "Ola", "Pia"};

// Clicks the middle of the target, halfway between two opposite corners: (10, 20) and (50, 40)
// give (30, 30). A target without a RectTransform is ignored.
void clickAt(App& app, const SceneObject& target) {
    auto* rt = RectTransform::of(target);
    if (!rt) return;
    const auto corners = rt->worldCorners();
    app.service<Input>().click({(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2});
}

}  // namespace

void StoredContentFollower::step(App& app) {
    if (done_) return;
    // Several apps live in one process and Instance() takes no app argument, so the scope has to
    // be in place before the lookups below.
    App::Scope scope(app);
    if (!reloaded_) {
        auto* check = app.findComponent<AutoUpdateFromApiCtrl>(true);
        auto* parser = UpdateDataParser::Instance();
        // The restart waits until the update check has closed at least once and no download is
        // running.
        if (!check || !parser || check->closedCount == 0 || parser->downloadRunning()) return;
        RestartForNewContent();
        reloaded_ = true;
        reloadedAt_ = app.time();
        return;
    }
    // Leaves one second of the app's own time between the restart and reading the stored content.
    if (app.time() - reloadedAt_ < 1.0) return;
    // Set before loading, so a failed load is not tried again. The caller tells the two outcomes
    // apart by ok_, which is set only at the end.
    done_ = true;
    std::string why;
    auto content = LoadStoredContent(app, &why);
    if (!content) {
        app.log().error("no content for the match: {}", why);
        return;
    }
    SelectDemoCampaign(app, content->campaignName, content->language, content->campaignId, base_);
    SetMatchContent(FindMatchScene(app), std::move(content->quiz), std::move(content->categories));
    ok_ = true;
}

struct PlayBots::Bot {
    App* app = nullptr;
    std::string name;
    StoredContentFollower content;
    int formStep = 0;  // 0: waiting for its turn; 1..6: typing the form; 7: sent; -1: out
    double submitAt = 0;
    double gaveUpAt = 0;
    Bot(std::string base) : content(std::move(base)) {}
};

PlayBots::PlayBots(Simulation& sim, App& person, const Settings& settings, std::string contentBase, int count,
                   std::uint64_t seed)
    : sim_(sim), person_(person) {
    // One generator serves all bots in creation order, so the same seed repeats the same skills. A
    // seed of 1 starts it at 7936.
    Random skills(seed * 7919 + 17);
    for (int i = 0; i < count; ++i) {
        auto bot = std::make_unique<Bot>(contentBase);
        // The fifteen listed names are used first; index 15 then becomes "Bot16".
        bot->name = i < static_cast<int>(std::size(kBotNames)) ? kBotNames[i] : "Bot" + std::to_string(i + 1);
        AppOptions ao;
        ao.consoleLogLevel = "off";
        bot->app = &sim.addApp(bot->name, ao);
        bot->app->service<Reachability>().setMode(ReachabilityMode::Always);  // the embedded services
        PrepareContent(*bot->app, contentBase);
        registerScenes(*bot->app, settings);
        bot->app->loadScene(0);
        App::Scope scope(*bot->app);
        // The match's objects can be found only after loadScene has built them; without a GameMngr
        // the bot gets no DemoPlayer.
        auto parts = FindMatchScene(*bot->app);
        if (parts.game) {
            DemoPlayer::Skill skill;
            skill.tapChance = skills.range(0.7f, 0.95f);
            skill.rightChance = skills.range(0.55f, 0.9f);
            bot->app->createObject("DemoPlayer", parts.game->object().parent()).add<DemoPlayer>().Setup(skills.next(), skill);
        }
        bot->app->callInto([] {
            if (auto* lobby = LobbyManager::Instance()) lobby->ConnectToMasterServer();
        });
        bots_.push_back(std::move(bot));
    }
}

// Defined here because Bot is a complete type only in this file, which the deletion of the bots
// requires.
PlayBots::~PlayBots() = default;

std::size_t PlayBots::joined() const {
    std::size_t n = 0;
    // The form step is tested first, so only a bot that has sent its form and is in a room at this
    // moment counts.
    for (const auto& b : bots_) n += b->formStep == 7 && b->app->service<RoomClient>().inRoom() ? 1 : 0;
    return n;
}

void PlayBots::step() {
    auto& personal = person_.service<RoomClient>();
    const bool personInRoom = personal.inRoom() && personal.room();
    // All bots' content advances on each call, before the loop below, which can return early while
    // one bot types.
    for (auto& b : bots_) b->content.step(*b->app);
    for (std::size_t i = 0; i < bots_.size(); ++i) {
        Bot& b = *bots_[i];
        if (!b.content.done() || b.formStep < 0 || b.formStep == 7) continue;
        if (!b.content.ok()) {
            b.formStep = -1;
            continue;
        }
        App& app = *b.app;
        auto parts = FindLobbyScene(app);
        auto& input = app.service<Input>();
        if (b.formStep == 0) {
            // Its turn: the person is in a room, the bots before it are in too, and its lobby lists
            // that room.
            if (!personInRoom) return;
            // Bots that are out are skipped; any other earlier bot must have sent its form and be
            // in a room. Returning, not continuing, keeps the sign-ups in order.
            for (std::size_t k = 0; k < i; ++k)
                if (bots_[k]->formStep >= 0 && !(bots_[k]->formStep == 7 && bots_[k]->app->service<RoomClient>().inRoom())) return;
            if (!parts.registrationCanvas || !parts.registrationCanvas->activeInHierarchy() || !parts.name) return;
            auto* lobby = app.findComponent<LobbyManager>(true);
            bool listed = false;
            if (lobby)
                for (const auto& room : lobby->currentRoomsList)
                    listed = listed || (room.name == personal.room()->name() && room.properties.count("campaign"));
            if (!listed) return;
            b.formStep = 1;
            // Thirty seconds on the bot's own clock, counted from the start of its form. Step 1
            // then runs in this same call.
            b.gaveUpAt = app.time() + 30;
        }
        // A frame between the steps, as input arrives.
        switch (b.formStep) {
            case 1: clickAt(app, parts.name->object()); break;
            case 2:
                input.typeText(b.name);
                input.tapKey(Key::Tab);
                break;
            case 3:
                input.typeText(text::lowerAscii(b.name) + "@example.org");
                input.tapKey(Key::Tab);
                break;
            // The letter cycles through A, B and C by bot index, so bots 0 and 3 both type
            // "Division A".
            case 4: input.typeText(std::string("Division ") + static_cast<char>('A' + i % 3)); break;
            case 5:
                if (parts.consentToggle && !parts.consentToggle->isOn()) clickAt(app, parts.consentToggle->object());
                b.submitAt = app.time() + 0.1;  // the submit is enabled at the next fixed steps
                break;
            case 6:
                // The form step does not advance while the button is not ready, so this case
                // repeats on later calls until the click succeeds or the time limit puts the bot
                // out.
                if (app.time() < b.submitAt || !parts.submit || !parts.submit->isInteractable()) {
                    if (app.time() > b.gaveUpAt) {
                        app.log().error("the sign-up form of {} could not be sent", b.name);
                        b.formStep = -1;
                    }
                    continue;
                }
                clickAt(app, parts.submit->object());
                break;
        }
        ++b.formStep;
        return;  // one bot types at a time
    }
}

}  // namespace qb
