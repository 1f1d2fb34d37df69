#include "app/Soak.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <cxxabi.h>
#include <stdlib.h>
#include <unistd.h>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "app/DemoContent.h"
#include "app/DemoLobby.h"
#include "app/DemoPlayer.h"
#include "app/MainScene.h"
#include "app/MatchScene.h"
#include "app/Settings.h"
#include "app/SoakChecker.h"
#include "content/Question.h"
#include "content/QuizLoader.h"
#include "content/UpdateDataParser.h"
#include "content/User.h"
#include "lobby/ClientManager.h"
#include "lobby/RegistrationMngr.h"
#include "lobby/ServerManager.h"
#include "match/GameMngr.h"
#include "match/GameUIMngr.h"
#include "match/MatchNetwork.h"
#include "match/MSG_ID.h"
#include "match/MessageBus.h"
#include "match/RXMsg.h"
#include "match/QuestionRecvFormat.h"
#include "match/QuizMngr.h"
#include "match/ScoreCtrl.h"
#include "platform/net/Reachability.h"
#include "platform/realtime/RoomClient.h"
#include "platform/runtime/Random.h"
#include "platform/runtime/SceneObject.h"
#include "platform/sim/Simulation.h"
#include "platform/text/Text.h"
#include "services/content/ContentServer.h"
#include "services/realtime/LoopbackServices.h"

namespace qb {

namespace {

constexpr double kContentSeconds = 600;
constexpr double kStepSeconds = 40;  // each room step, under 300 ms each way and resends
// After the report: a question shown just before the game over still runs its 20 s and its
// 2 s close, and may then show an interstitial (up to 20 s of video after a 3 s wait for its
// first picture) before the quiz's close ends; 60 s is longer than all of it, so that a match
// routine still running then is one that would run for ever.
constexpr double kSettleSeconds = 60;

const char* const kNames[] = {"Ana", "Bo", "Cy", "Dee", "Eli", "Fay", "Gus", "Hal"};

// What one peer saw of the match. It lives with the soak, not the scene: a master that leaves
// takes its scene down with it, and its draws stay part of the history.
struct SoakRecord {
    std::vector<int> draws;
    std::vector<bool> drawnItself;             // per draw: this peer drew it itself
    std::vector<std::pair<double, int>> made;  // draws this peer made as master, with the time
    std::vector<SoakQuestion> questions;       // in the order they came up, answered as the player did
    std::map<int, int> roundCode;              // round -> category code the master chose
    // A master's draw is noted once its number is set, in the next frame, or when its peer
    // leaves before that frame (its draw has gone out to the others all the same).
    bool madePending = false;
    void notePendingDraw(double time, int number) {
        if (!madePending) return;
        madePending = false;
        made.emplace_back(time, number);
    }
};

// Notes one peer's view of the match from its own bus and screen as the match goes.
class SoakRecorder : public Component {
public:
    std::shared_ptr<SoakRecord> record = std::make_shared<SoakRecord>();
    Ref<DemoPlayer> player;  // whose answers are noted

protected:
    void onStart() override {
        MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& m) {
            auto* game = GameMngr::Instance();
            if (!game) return;
            const int round = game->curNumOfNewRanNumGenerations;
            if (m->msgID() == MSG_ID::ON_FINISH_HEAD_ROT) {
                record->draws.push_back(game->curRanNumber);
                // Its own draw when a new "draws N itself" line names this number (a roll of its
                // own that a master's number cut short leaves a line but no roll's end).
                const std::size_t own = app().captureLog().count(kOwnDraw);
                const bool itself = own > ownSeen_ && lastOwnDraw() == game->curRanNumber;
                record->drawnItself.push_back(itself);
                ownSeen_ = own;
                // Made master while it waited, it rolled its own number: the master's draw, which
                // it answers the others' requests with.
                if (itself && game->IsMasterClient()) record->made.emplace_back(app().time(), game->curRanNumber);
            } else if (m->msgID() == MSG_ID::NEW_RAN_NUM_GENERATED) {
                // A master's draw begins: the number is set before the next frame.
                if (game->IsMasterClient()) record->madePending = true;
            } else if (m->msgID() == MSG_ID::SEND_SELECTED_QUESTION_DETAILS) {
                if (auto selector = m->data().as<QuestionRecvFormat>()) record->roundCode[round] = selector->categoryCode;
            }
        });
    }
    void onFrame() override {
        auto* quiz = QuizMngr::Instance();
        auto* game = GameMngr::Instance();
        // A question is noted when it comes up (as the driver notes its answer), not while it
        // is still closing in the next round.
        if (game) record->notePendingDraw(app().time(), game->curRanNumber);
        // The player's answer to the question that came up last (it answers while it shows). A
        // question at the same round number resets the player's entry: an unanswered entry
        // changes nothing here.
        if (auto* p = player.get(); p && !record->questions.empty()) {
            auto it = p->rounds.find(record->questions.back().round);
            if (it != p->rounds.end() && it->second.answer != DemoPlayer::Answer::None)
                record->questions.back().right = it->second.answer == DemoPlayer::Answer::Right;
        }
        const bool shown = quiz && game && quiz->IsQuestionShown();
        const Question* q = shown ? quiz->CurrentQuestion() : nullptr;
        const int id = q ? q->id : -1;
        const bool fresh = shown && (!wasShown_ || id != shownId_);
        wasShown_ = shown;
        shownId_ = shown ? id : -1;
        if (!fresh || !q) return;
        const int round = game->curNumOfNewRanNumGenerations;
        auto code = record->roundCode.find(round);
        record->questions.push_back({round, game->curRanNumber, false, code == record->roundCode.end() || fits(*q, code->second)});
    }

private:
    static constexpr std::string_view kOwnDraw = "this client draws ";
    // The number of its log's last "this client draws N itself" line (read only when a new one
    // came: the log is copied to be read).
    int lastOwnDraw() {
        const auto lines = app().captureLog().lines();
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (auto at = it->text.find(kOwnDraw); at != std::string::npos) return std::atoi(it->text.c_str() + at + kOwnDraw.size());
        return -1;
    }

    std::size_t ownSeen_ = 0;
    bool wasShown_ = false;
    int shownId_ = -1;

    // The quiz stage's rule: a question of the category's code, else a "General" one when the
    // category has none.
    static bool fits(const Question& q, int code) {
        auto codeOf = [](const Question& x) { return x.catgryCode ? x.catgryCode.value_or("") : std::string(); };
        if (codeOf(q) == std::to_string(code)) return true;
        auto* loader = QuizLoader::Instance();
        if (!loader) return false;
        for (const auto& other : loader->quiz.questionList)
            if (codeOf(other) == std::to_string(code)) return false;
        return q.categoryName && q.categoryName->find("General") != std::string::npos;
    }
};

struct Peer {
    App* app = nullptr;
    std::string name;
    MatchSceneParts parts;
    DemoPlayer* player = nullptr;
    std::shared_ptr<SoakRecord> record;
    // A peer that left the room during the match: its scene parts above are gone with the scene
    // it left, and `leftScene` tells when that scene has been taken down.
    bool left = false;
    std::shared_ptr<const bool> leftScene;
    bool planted = false;
};

// What happens to one match, drawn from its seed.
struct MatchPlan {
    int players = 2;
    int lateJoiner = -1;
    double joinDelay = 0;
    int cut = -1;
    double cutAt = 0, cutFor = 0;  // seconds after the start
    int lateStarter = -1;
    double lateStartFor = 0;
    double focusAt = 0, focusFor = 0;
    bool background = false;       // paused (else only unfocused)
    double leaveAt = 0;            // > 0: whoever is master then leaves the room
    int hostile = -1;
    double hostileEvery = 0;

    // Around the faults that move the master's role, the hostile player sends nothing: a forgery
    // still on its way when the role moves to its sender arrives from the master, and is taken by
    // right (the receivers can judge a sender only by who is master when the message comes).
    // Once it has been master it sends nothing any more, for the same reason.
    bool roleMayMove(double t) const {
        constexpr double kQuiet = 10;  // well past 300 +- 200 ms and the resends of lost packets
        const bool focus = focusFor > 0 && t >= focusAt - kQuiet && t < focusAt + focusFor + kQuiet;
        const bool leave = leaveAt > 0 && t >= leaveAt - kQuiet && t < leaveAt + kQuiet;
        return focus || leave;
    }

    std::string describe(const std::vector<Peer>& peers) const {
        std::ostringstream s;
        s << std::fixed << std::setprecision(1) << players << " players";
        auto name = [&](int i) { return i >= 0 && static_cast<std::size_t>(i) < peers.size() ? peers[i].name : "?"; };
        if (lateJoiner >= 0) s << ", " << name(lateJoiner) << " joins " << joinDelay << " s late";
        if (lateStarter >= 0) s << ", " << name(lateStarter) << " starts " << lateStartFor << " s late";
        if (cut >= 0) s << ", " << name(cut) << " cut off for " << cutFor << " s at " << cutAt << " s";
        if (focusFor > 0) s << ", the master " << (background ? "in the background" : "unfocused") << " for " << focusFor << " s at " << focusAt << " s";
        if (leaveAt > 0) s << ", the master leaves at " << leaveAt << " s";
        if (hostile >= 0) s << ", " << name(hostile) << " hostile";
        return s.str();
    }
};

MatchPlan planMatch(std::uint64_t seed, bool faults) {
    Random r(seed);
    MatchPlan p;
    p.players = r.range(2, 9);
    if (!faults) return p;
    // The first player creates the room and is its master; the faults fall on the others.
    p.lateJoiner = p.players - 1;
    p.joinDelay = r.range(5.0f, 30.0f);
    p.lateStarter = r.range(1, p.players);
    p.lateStartFor = r.range(2.0f, 5.0f);
    p.cut = r.range(1, p.players);
    p.cutAt = r.range(20.0f, 400.0f);
    p.cutFor = r.range(2.0f, 7.0f);
    p.focusAt = r.range(10.0f, 400.0f);
    p.focusFor = r.range(1.0f, 6.0f);
    p.background = r.value() < 0.5f;
    if (r.value() < 1.0f / 3) {
        p.hostile = r.range(1, p.players);
        p.hostileEvery = r.range(4.0f, 12.0f);
    }
    // Drawn last, so that the faults above stay those each seed had before.
    if (r.value() < 0.3f) p.leaveAt = r.range(15.0f, 400.0f);
    return p;
}

wire::LoopbackFaults standardFaults() {
    wire::LoopbackFaults f;
    f.latency = 0.1;  // 300 +- 200 ms: 100 ms and up to 400 ms more
    f.jitter = 0.4;
    f.loss = 0.1;
    f.duplicate = 0.05;
    f.resendDelay = 0.2;
    f.timeout = 10;
    return f;
}

// The planted "endless-routine": an end-board routine whose condition never comes.
Routine waitForever() { co_await waitUntil([] { return false; }); }

std::string kindOf(const Component& c) {
    const char* mangled = typeid(c).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string kind = status == 0 && name ? name.get() : mangled;
    if (kind.rfind("qb::", 0) == 0) kind.erase(0, 4);
    return kind;
}

// The routines still running on the match's own components (the match managers' and the match
// screen's objects, the soak's own players and recorders left out), by component kind and
// object.
std::map<std::string, int> matchRoutines(App& app) {
    std::map<std::string, int> left;
    auto& routines = app.routines();
    std::vector<SceneObject*> todo;
    for (auto* root : app.roots())
        if (root->name() == "MainGameManagers" || root->name() == "MainGameCanvas") todo.push_back(root);
    while (!todo.empty()) {
        SceneObject* o = todo.back();
        todo.pop_back();
        todo.insert(todo.end(), o->children().begin(), o->children().end());
        for (const auto& c : o->components()) {
            if (dynamic_cast<DemoPlayer*>(c.get()) || dynamic_cast<SoakRecorder*>(c.get())) continue;
            if (const std::size_t running = routines.count(*c)) left[kindOf(*c) + " on " + o->name()] += static_cast<int>(running);
        }
    }
    return left;
}

std::ostream& nullStream() {
    static std::ofstream none;
    return none;
}

// The master's procedures and other players' numbers, sent by a player with no right to them.
void sendForged(Peer& hostile, const std::vector<Peer>& peers, Random& r) {
    hostile.app->callInto([&] {
        auto* game = GameMngr::Instance();
        auto* net = game ? game->Network() : nullptr;
        // A hostile player that became master (the master handed over while in the background)
        // has the right to these; it sends nothing then.
        if (!net || !net->InRoom() || net->IsMasterClient()) return;
        const Peer& victim = peers[static_cast<std::size_t>(r.range(0, static_cast<int>(peers.size())))];
        switch (r.range(0, 5)) {
            case 0:
                net->Rpc("ReceiveGeneratedNumber", MatchTarget::Others,
                         std::string("{\"ranNum\":") + std::to_string(r.range(1, 91)) + ",\"isExistInTicket\":true}");
                break;
            case 1:
                net->Rpc("GameOver", MatchTarget::Others, std::string("{\"isBingo\":true,\"bingoUserName\":\"") + victim.name + "\"}");
                break;
            case 2: net->Rpc("ReceiveSyncRoundsNumber", MatchTarget::Others, game->maxNumOfNewRanNumGenerations); break;
            case 3: {
                std::string nums;
                for (int n = 1; n <= 90; ++n) nums += (n > 1 ? "," : "") + std::to_string(n);
                net->Rpc("AddNumberToAllUsersCollectedList", MatchTarget::Others,
                         "{\"userName\":\"" + victim.name + "\",\"userInternalName\":\"" + victim.name + "\",\"email\":\"" +
                             text::lowerAscii(victim.name) + "@example.org\",\"collectedNumbers\":[" + nums + "]}");
                break;
            }
            default:
                net->Rpc("ReceiveQuestionId", MatchTarget::Others, std::string("{\"questID\":1,\"categoryID\":0,\"categoryCode\":1}"));
                break;
        }
    });
}

class SoakMatch {
public:
    SoakMatch(const SoakOptions& o, const Settings& settings, std::uint64_t seed, const std::string& base,
              const std::filesystem::path& reportsDir)
        : o_(o), settings_(settings), seed_(seed), base_(base), reportsDir_(reportsDir), sim_(seed),
          plan_(planMatch(seed, o.faults != "none")), chaos_(seed ^ 0x5DEECE66Dull) {
        sim_.setCores(o.cores ? o.cores : Simulation::coresFromEnvironment());
    }

    // Empty when every check held; else the broken rules (a set-up failure among them).
    std::vector<std::string> run();
    std::string describe() const { return plan_.describe(peers_); }
    std::string outcome;

private:
    bool setUp(std::string& why);
    void play();
    std::vector<SoakPeerView> views();
    std::vector<std::string> reports();

    const SoakOptions& o_;
    const Settings& settings_;
    std::uint64_t seed_;
    std::string base_;
    std::filesystem::path reportsDir_;
    Simulation sim_;
    MatchPlan plan_;
    Random chaos_;
    std::vector<Peer> peers_;
    bool ended_ = false;
    int leaver_ = -1;
    double leftAt_ = 0;
};

bool SoakMatch::setUp(std::string& why) {
    auto& services = useLoopbackServices(sim_);
    if (o_.faults != "none") services.network().setFaults(standardFaults());
    for (int i = 0; i < plan_.players; ++i) {
        Peer p;
        p.name = kNames[i];
        AppOptions ao;
        // A replayed seed can show every peer's log, each line under the peer's name.
        ao.consoleLogLevel = std::getenv("QB_SOAK_LOG") ? "info" : "off";
        p.app = &sim_.addApp(p.name, ao);
        p.app->captureLog();
        p.app->service<Reachability>().setMode(ReachabilityMode::Always);
        PrepareContent(*p.app, base_);
        TieToFrames(*p.app);
        registerScenes(*p.app, settings_);
        p.app->loadScene(0);
        p.parts = FindMatchScene(*p.app);
        if (!p.parts.game || !p.parts.screen) {
            why = "the scene of " + p.name + " has no match";
            return false;
        }
        peers_.push_back(std::move(p));
    }
    std::vector<App*> apps;
    for (auto& p : peers_) apps.push_back(p.app);
    if (!RunLaunchChecks(sim_, apps, o_.dt, kContentSeconds, nullStream(), &why)) return false;
    for (App* app : apps) app->callInto([] { RestartForNewContent(); });
    sim_.run(1.0, o_.dt);
    for (auto& p : peers_) {
        App::Scope scope(*p.app);
        auto content = LoadStoredContent(*p.app, &why);
        if (!content) {
            why = p.name + " got no content: " + why;
            return false;
        }
        SelectDemoCampaign(*p.app, content->campaignName, content->language, content->campaignId, base_);
        SetMatchContent(p.parts, std::move(content->quiz), std::move(content->categories));
        if (o_.plant == "report-twice" && p.parts.server) p.parts.server->plantReportTwice = true;
    }
    Random skills(seed_ * 7919 + 17);
    for (auto& p : peers_) {
        App::Scope scope(*p.app);
        auto* managers = p.parts.game->object().parent();
        DemoPlayer::Skill skill;
        skill.tapChance = skills.range(0.6f, 0.95f);
        skill.rightChance = skills.range(0.4f, 0.9f);
        p.player = &p.app->createObject("DemoPlayer", managers).add<DemoPlayer>();
        p.player->Setup(skills.next(), skill);
        auto& recorder = p.app->createObject("SoakRecorder", managers).add<SoakRecorder>();
        recorder.player = p.player;
        p.record = recorder.record;
    }

    // The late starter's link goes out just as the master is asked to start.
    int watch = 0;
    if (plan_.lateStarter >= 0) {
        App* master = peers_.front().app;
        const std::string label = peers_[static_cast<std::size_t>(plan_.lateStarter)].name;
        const double outage = plan_.lateStartFor;
        auto done = std::make_shared<bool>(false);
        watch = sim_.addPreStep([master, label, outage, done, this](double) {
            if (*done) return;
            auto* cm = master->findComponent<ClientManager>(true);
            if (cm && cm->askStartGameGO && cm->askStartGameGO->activeInHierarchy()) {
                *done = true;
                sim_.service<LoopbackServices>().network().outage(label, outage);
            }
        });
    }
    std::vector<DemoSignUp> signUps;
    for (std::size_t i = 0; i < peers_.size(); ++i) {
        auto& p = peers_[i];
        DemoSignUp s{p.app, p.name, text::lowerAscii(p.name) + "@example.org", "Division " + std::string(1, static_cast<char>('A' + i % 3))};
        if (static_cast<int>(i) == plan_.lateJoiner) s.joinDelay = plan_.joinDelay;
        signUps.push_back(std::move(s));
    }
    const auto lobby = RunDemoLobby(sim_, signUps, o_.dt, kStepSeconds);
    if (watch) sim_.removePreStep(watch);
    if (!lobby.ok) {
        why = lobby.error;
        return false;
    }
    return true;
}

void SoakMatch::play() {
    auto& network = sim_.service<LoopbackServices>().network();
    const double start = sim_.time();
    bool cut = false, focusLost = false, focusBack = false;
    double nextForgery = plan_.hostileEvery;
    App& master = *peers_.front().app;
    auto inRoom = [](const Peer& p) { return !p.left && p.app->service<RoomClient>().inRoom(); };
    bool leaveDue = plan_.leaveAt > 0;
    bool hostileWasMaster = false;
    while (sim_.time() - start < o_.seconds) {
        sim_.step(o_.dt);
        const double t = sim_.time() - start;
        if (plan_.cut >= 0 && !cut && t >= plan_.cutAt) {
            cut = true;
            network.outage(peers_[static_cast<std::size_t>(plan_.cut)].name, plan_.cutFor);
        }
        if (plan_.focusFor > 0 && !focusLost && t >= plan_.focusAt) {
            focusLost = true;
            if (plan_.background) master.notifyPause(true);
            else master.notifyFocus(false);
        }
        if (focusLost && !focusBack && t >= plan_.focusAt + plan_.focusFor) {
            focusBack = true;
            if (plan_.background) master.notifyPause(false);
            else master.notifyFocus(true);
        }
        if (plan_.hostile >= 0 && t >= nextForgery) {
            nextForgery = t + plan_.hostileEvery;
            Peer& hostile = peers_[static_cast<std::size_t>(plan_.hostile)];
            if (!hostile.left && hostile.app->service<RoomClient>().isMasterClient()) hostileWasMaster = true;
            if (!hostileWasMaster && !plan_.roleMayMove(t)) sendForged(hostile, peers_, chaos_);
        }
        // Whoever is master then leaves for the start screens, as its player would by the back
        // key; not while it is the one in the background (nobody presses keys there) and not
        // once its end board is up (the match is over for it).
        const bool masterAway = focusLost && !focusBack;
        if (leaveDue && t >= plan_.leaveAt) {
            for (std::size_t i = 0; i < peers_.size(); ++i) {
                Peer& p = peers_[i];
                if (!inRoom(p) || !p.app->service<RoomClient>().isMasterClient()) continue;
                if (p.parts.ui->endSessionShown) {
                    leaveDue = false;
                } else if (!(masterAway && p.app == &master)) {
                    leaveDue = false;
                    p.left = true;
                    p.leftScene = p.parts.game->lifeToken();
                    leaver_ = static_cast<int>(i);
                    leftAt_ = t;
                    p.app->callInto([&p] {
                        p.record->notePendingDraw(p.app->time(), p.parts.game->curRanNumber);
                        p.parts.ui->GoBackToRegistration();
                    });
                }
                break;
            }
        }
        bool all = true;
        for (auto& p : peers_) {
            if (inRoom(p) && !p.parts.ui->endSessionShown) all = false;
            if (o_.plant == "endless-routine" && !p.left && p.parts.ui->endSessionShown && !p.planted) {
                p.planted = true;
                p.parts.ui->startRoutine(waitForever());
            }
        }
        if (all && (!focusLost || focusBack)) {
            ended_ = true;
            break;
        }
    }
    // The report's reply, and time for anything that should not come (a second report) and for
    // what the end may still be finishing (an interstitial on screen, a question closing).
    for (auto& p : peers_)
        if (inRoom(p) && p.app->service<RoomClient>().isMasterClient()) WaitForReportReply(sim_, *p.app, o_.dt, kStepSeconds);
    sim_.run(kSettleSeconds, o_.dt);
    const Peer* shown = nullptr;
    for (auto& p : peers_)
        if (!p.left && !shown) shown = &p;
    std::ostringstream s;
    s << std::fixed << std::setprecision(0);
    std::string bingo;
    for (auto& p : peers_)
        if (!p.left && p.parts.game->isBingo) bingo = p.name;
    s << (bingo.empty() ? "round limit" : "bingo " + bingo);
    if (shown) s << ", " << shown->parts.game->curNumOfNewRanNumGenerations << " rounds";
    s << ", " << sim_.time() - start << " s";
    if (leaver_ >= 0) s << ", " << peers_[static_cast<std::size_t>(leaver_)].name << " left at " << leftAt_ << " s";
    else if (plan_.leaveAt > 0) s << ", nobody left (the match ended first)";
    outcome = s.str();
}

std::vector<SoakPeerView> SoakMatch::views() {
    std::vector<SoakPeerView> out;
    for (auto& p : peers_) {
        SoakPeerView v;
        auto& client = p.app->service<RoomClient>();
        v.name = p.name;
        v.inRoom = client.inRoom();
        v.postCount = static_cast<int>(p.app->captureLog().count("POSTING REPORT"));
        v.posted = v.postCount > 0;
        v.draws = p.record->draws;
        v.drawnItself = p.record->drawnItself;
        v.made = p.record->made;
        if (p.left) {
            v.left = true;
            v.backAtStart = !*p.leftScene && p.app->findComponent<RegistrationMngr>(true) != nullptr;
            out.push_back(std::move(v));
            continue;
        }
        v.master = v.inRoom && client.isMasterClient();
        v.ended = p.parts.ui->endSessionShown;
        v.bingo = p.parts.game->isBingo;
        v.roundLimit = p.parts.game->maxNumOfNewRanNumGenerations;
        v.questions = p.record->questions;
        v.collected = p.parts.game->CollectedNumbers();
        int cells = 0;
        for (const auto& column : *p.parts.game->TicketColumns()) cells += static_cast<int>(column.numCellsList.size());
        v.ticketCells = cells;
        v.score = p.parts.score->TotalScore().value();
        // The player's own answer rows, counted as the report counts them: those of a named
        // category (a round with no question to show counts as wrong but has no row).
        if (auto& user = p.parts.quiz->userDetailsRef; user && user->statsQuestAnsList)
            for (const auto& a : *user->statsQuestAnsList)
                if (a.categoryName && !a.categoryName->empty()) {
                    ++v.asked;
                    v.right += a.isCorrect ? 1 : 0;
                }
        for (const auto& row : p.parts.ui->endBoardRows)
            v.board.emplace_back(row.playerName.value_or("?"), static_cast<long long>(row.playerScores));
        v.routinesLeft = matchRoutines(*p.app);
        out.push_back(std::move(v));
    }
    return out;
}

std::vector<std::string> SoakMatch::reports() {
    std::vector<std::string> texts;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(reportsDir_, ec)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        texts.push_back(s.str());
    }
    return texts;
}

std::vector<std::string> SoakMatch::run() {
    std::string why;
    if (!setUp(why)) return {"set-up: " + why};
    play();
    auto bad = CheckSoakedMatch(views(), reports());
    if (!ended_) bad.insert(bad.begin(), "the match did not end within " + std::to_string(static_cast<int>(o_.seconds)) + " simulated seconds");
    return bad;
}

std::string replayCommand(const SoakOptions& o, std::uint64_t seed) {
    std::string s = "quizbingo soak --match-seed " + std::to_string(seed) + " --faults " + o.faults;
    if (o.plant.size()) s += " --plant " + o.plant;
    return s;
}

}  // namespace

int RunSoak(const SoakOptions& o, const Settings& settings, std::ostream& out, std::ostream& err) {
    if (o.faults != "standard" && o.faults != "none") {
        err << "soak: unknown fault profile \"" << o.faults << "\" (standard or none)\n";
        return 2;
    }
    if (!o.plant.empty() && o.plant != "report-twice" && o.plant != "endless-routine") {
        err << "soak: unknown planted fault \"" << o.plant << "\"\n";
        return 2;
    }
    // Headless: the sounds go to no device.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const auto wallStart = std::chrono::steady_clock::now();
    std::error_code ec;
    const auto folder = std::filesystem::temp_directory_path() / ("qb-soak-" + std::to_string(::getpid()));
    const auto reportsDir = folder / "reports";
    std::filesystem::create_directories(reportsDir, ec);

    ContentServerOptions co;
    co.root = std::filesystem::path(QB_SOURCE_DIR) / "samples" / "content";
    co.reportsDir = reportsDir;
    co.log = std::make_shared<spdlog::logger>("content", std::make_shared<spdlog::sinks::null_sink_mt>());
    ContentServer content(co);
    if (!content.start()) {
        err << "soak: the content server could not start on " << co.root.string() << "\n";
        return 2;
    }

    std::vector<std::uint64_t> seeds;
    if (o.matchSeed) {
        seeds.push_back(o.matchSeed);
    } else {
        Random r(o.seed);
        for (int i = 0; i < o.matches; ++i) seeds.push_back(r.next() | 1);
    }
    int passed = 0, failed = 0;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        for (const auto& e : std::filesystem::directory_iterator(reportsDir, ec)) std::filesystem::remove(e.path(), ec);
        std::vector<std::string> bad;
        std::string description, outcome;
        {
            SoakMatch match(o, settings, seeds[i], content.url(), reportsDir);
            bad = match.run();
            description = match.describe();
            outcome = match.outcome;
        }
        out << "match " << (i + 1) << " seed " << seeds[i] << " (" << description << "): ";
        if (bad.empty()) {
            ++passed;
            out << "ok, " << outcome << "\n";
        } else {
            ++failed;
            out << "FAILED" << (outcome.empty() ? "" : ", " + outcome) << "\n";
            for (const auto& b : bad) out << "  - " << b << "\n";
            out << "  replay: " << replayCommand(o, seeds[i]) << "\n";
        }
        out.flush();
    }
    content.stop();
    std::filesystem::remove_all(folder, ec);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    out << std::fixed << std::setprecision(1) << "soak: " << seeds.size() << " matches (faults " << o.faults
        << (o.matchSeed ? ", one seed" : ", seeds from " + std::to_string(o.seed)) << ") in " << wall << " s of wall time\n";
    out << "soak: " << passed << " passed, " << failed << " failed\n";
    return failed ? 1 : 0;
}

}  // namespace qb
