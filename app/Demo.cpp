#include "app/Demo.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <iomanip>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "app/DemoChat.h"
#include "app/DemoContent.h"
#include "app/DemoLobby.h"
#include "app/DemoPlayer.h"
#include "app/LobbyScene.h"
#include "app/MainScene.h"
#include "app/MatchScene.h"
#include "app/MatchScreen.h"
#include "lobby/ClientManager.h"
#include "app/Settings.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "content/User.h"
#include "match/GameMngr.h"
#include "match/GameUIMngr.h"
#include "match/MessageBus.h"
#include "match/QuestionRecvFormat.h"
#include "platform/net/Url.h"
#include "platform/text/Text.h"
#include "match/QuizMngr.h"
#include "match/ScoreCtrl.h"
#include "platform/net/Reachability.h"
#include "platform/realtime/NetView.h"
#include "platform/realtime/RoomClient.h"
#include "platform/realtime/wire/ServiceLinks.h"
#include "platform/render/Renderer.h"
#include "platform/runtime/SceneObject.h"
#include "platform/sim/Simulation.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toggle.h"
#include "services/content/ContentServer.h"
#include "services/realtime/LoopbackServices.h"

namespace qb {

namespace {

constexpr double kContentSeconds = 600;  // simulated seconds for the launch checks and downloads
constexpr double kSetUpSeconds = 30;    // simulated seconds for each room step
constexpr double kChatSeconds = 4;      // simulated seconds the chat lines and the speech travel
constexpr int kPictureRound = 8;        // the round whose find window and question are pictured
// Simulated seconds per real second against a room service over the network: its messages take
// real time, which the match's ask-again timeouts must not mistake for loss.
constexpr double kNetworkedPace = 25;
// Over the network a room step waits on real round trips, and a busy machine stretches them:
// the waits (which end as soon as their step is done) allow this many times longer.
constexpr double kNetworkedWaitFactor = 4;

const char* const kNames[] = {"Ana", "Bo", "Cy",  "Dee", "Eli", "Fay", "Gus", "Hal",
                              "Ida", "Jo", "Kit", "Lu",  "Max", "Ned", "Ola", "Pia"};

// The local player's view of each round, noted from its bus right after the match loop.
class MatchRecorder : public Component {
public:
    struct Round {
        int round = 0;
        int number = 0;
        bool onTickets = false;
        std::string category;  // empty: no question
    };
    std::vector<Round> rounds;

protected:
    void onStart() override {
        MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& m) {
            auto* game = GameMngr::Instance();
            if (!game) return;
            if (m->msgID() == MSG_ID::ON_FINISH_HEAD_ROT) {
                rounds.push_back({game->curNumOfNewRanNumGenerations,
                                  game->curRanNumber,
                                  game->isRanGeneratedNumExistsInTicketCache,
                                  {}});
            } else if (m->msgID() == MSG_ID::SEND_SELECTED_QUESTION_DETAILS && !rounds.empty()) {
                auto selector = m->data().as<QuestionRecvFormat>();
                if (!selector) return;
                std::string name = "category " + std::to_string(selector->categoryCode);
                if (auto* loader = QuizLoader::Instance()) {
                    const auto& list = loader->categoryTexture.catgryScanTextureList;
                    if (selector->categoryID >= 0 && static_cast<std::size_t>(selector->categoryID) < list.size())
                        name = list[static_cast<std::size_t>(selector->categoryID)].catgryName.value_or(name);
                }
                rounds.back().category = name;
            }
        });
    }
};

struct Peer {
    App* app = nullptr;
    std::string name;
    MatchSceneParts parts;
    RoomClient* client = nullptr;
    DemoPlayer* player = nullptr;
};

std::string padded(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

std::string outcome(const DemoPlayer& player, int round) {
    auto it = player.rounds.find(round);
    if (it == player.rounds.end()) return "-";
    std::string s = it->second.tapped ? "tap+" : "";
    switch (it->second.answer) {
        case DemoPlayer::Answer::Right: return s + "right";
        case DemoPlayer::Answer::Wrong: return s + "wrong";
        case DemoPlayer::Answer::None: return s + "no answer";
    }
    return s;
}

bool everyone(const std::vector<Peer>& peers, const std::function<bool(const Peer&)>& test) {
    return std::all_of(peers.begin(), peers.end(), test);
}

// Pictures of the local player's screen at the moments worth seeing.
class Pictures {
public:
    Pictures(Peer& local, std::filesystem::path folder, std::ostream& err)
        : local_(local), folder_(std::move(folder)), err_(err) {}

    // Called after every step.
    void look() {
        auto& ui = *local_.parts.ui;
        auto& game = *local_.parts.game;
        auto& quiz = *local_.parts.quiz;
        const double now = local_.app->time();
        if (!rules_ && ui.rulesShown) {
            if (rulesSince_ < 0) rulesSince_ = now;
            if (now - rulesSince_ >= 1) rules_ = take("rules.png");
        }
        const bool open = game.allowSelectNumberOnTicket && ui.generatedNumberShown;
        if (open && !windowWasOpen_) windowSince_ = now;
        windowWasOpen_ = open;
        if (!round_ && open && game.curNumOfNewRanNumGenerations >= kPictureRound &&
            (game.isNumberCellBtnPressed || now - windowSince_ >= 3))
            round_ = take("round.png");
        if (round_ && !question_ && quiz.IsQuestionShown() && quiz.AnswerGiven()) {
            if (answeredSince_ < 0) answeredSince_ = now;
            if (now - answeredSince_ >= 0.5) question_ = take("question.png");
        }
        if (!end_ && ui.endSessionShown) end_ = take("end-board.png");
    }
    // The sign-up form once it is filled in, and the room's player list once everyone is in.
    void lookAtLobby(std::size_t players) {
        // The parts come and go with the tree's structure: found again only when it moved.
        if (lobbyFoundAt_ != local_.app->structureVersion()) {
            lobbyFoundAt_ = local_.app->structureVersion();
            lobbyParts_ = FindLobbyScene(*local_.app);
        }
        const auto& lobby = lobbyParts_;
        if (!signUp_ && lobby.registrationCanvas && lobby.registrationCanvas->activeInHierarchy() &&
            lobby.consentToggle && lobby.consentToggle->isOn() && lobby.division && !lobby.division->text().empty())
            signUp_ = take("signup.png");
        const auto* room = local_.client ? local_.client->room() : nullptr;
        const bool full = lobby.countdownText && lobby.countdownText->object().activeInHierarchy() && room &&
                          room->players().size() == players;
        if (full && fullSince_ < 0) fullSince_ = local_.app->time();
        if (!lobby_ && full && local_.app->time() - fullSince_ >= 1) lobby_ = take("lobby.png");
    }
    // The pictures written, once every one is (they are encoded beside the simulation).
    const std::vector<std::string>& written() {
        for (auto& [path, done] : pending_)
            if (done.get()) written_.push_back(path);
            else err_ << "demo: the picture " << path << " could not be written (see the log)\n";
        pending_.clear();
        return written_;
    }
    bool endTaken() const { return end_; }

private:
    // True once tried: a picture that cannot be written is reported and not tried again.
    bool take(const char* file) {
        App::Scope scope(*local_.app);
        if (local_.parts.screen) local_.parts.screen->Refresh();
        const std::string path = (folder_ / file).string();
        pending_.emplace_back(path, local_.app->service<Renderer>().saveScreenshotInBackground(path));
        return true;
    }

    Peer& local_;
    std::filesystem::path folder_;
    std::ostream& err_;
    std::vector<std::string> written_;
    std::vector<std::pair<std::string, std::future<bool>>> pending_;
    bool rules_ = false, round_ = false, question_ = false, end_ = false, signUp_ = false, lobby_ = false;
    double fullSince_ = -1;
    LobbySceneParts lobbyParts_;
    std::uint64_t lobbyFoundAt_ = 0;  // the structure version the parts were found at
    double rulesSince_ = -1, windowSince_ = 0, answeredSince_ = -1;
    bool windowWasOpen_ = false;
};

// One run of the demo, in the steps it takes; each step says on `err` why it could not go on.
class DemoRun {
public:
    DemoRun(const DemoOptions& o, const Settings& settings, std::ostream& out, std::ostream& err)
        : o_(o), settings_(settings), out_(out), err_(err), sim_(o.seed) {
        sim_.setCores(o.cores ? o.cores : Simulation::coresFromEnvironment());
    }

    bool prepareOutput();
    bool startServices();
    bool addPlayers();
    bool downloadContent();
    void ChooseLocalLanguage();
    void addDrivers();
    bool meetInTheLobby();
    void chatAndTalk();
    void playTheMatch();
    void printRounds();
    void printScores();
    bool ended() const { return ended_; }
    void reportUnfinished();
    void printReport();
    void printBoard();

private:
    const DemoOptions& o_;
    const Settings& settings_;
    std::ostream& out_;
    std::ostream& err_;
    const std::chrono::steady_clock::time_point wallStart_ = std::chrono::steady_clock::now();
    std::filesystem::path reportsDir_;
    Simulation sim_;
    std::string realtime_;
    std::string realtimeHost_;
    std::uint16_t realtimePort_ = 0;
    double setUpSeconds_ = kSetUpSeconds;
    // Declared after the simulation: it stops first.
    std::unique_ptr<ContentServer> contentServer_;
    std::string base_;
    std::vector<Peer> peers_;
    MatchRecorder* recorder_ = nullptr;
    std::optional<Pictures> pictures_;
    int lobbyHook_ = 0;
    double played_ = 0;
    bool ended_ = false;
};

bool DemoRun::prepareOutput() {
    std::error_code ec;
    std::filesystem::create_directories(o_.outDir, ec);
    if (ec) {
        err_ << "demo: cannot make the output folder " << o_.outDir << ": " << ec.message() << "\n";
        return false;
    }
    // The content server stores the master's session report here.
    // (with a content server of the settings: the folder it was given, which the caller names here).
    reportsDir_ = std::filesystem::path(o_.outDir) / "reports";
    if (settings_.get("contentBaseUrl").empty()) std::filesystem::remove_all(reportsDir_, ec);
    return true;
}

// The room service (in-process on the simulated clock, or a running quizbingo-server) and the
// content server (on a free loopback port, or the one of the settings).
bool DemoRun::startServices() {
    realtime_ = settings_.get("realtimeAddress");
    if (realtime_.empty()) {
        useLoopbackServices(sim_);
    } else if (!ParseHostPort(realtime_, realtimeHost_, realtimePort_)) {
        err_ << "demo: the realtime address \"" << realtime_ << "\" is not host:port\n";
        return false;
    } else {
        out_ << "demo: room service " << realtime_ << "\n";
        PaceToRealTime(sim_, kNetworkedPace);
        setUpSeconds_ = kSetUpSeconds * kNetworkedWaitFactor;
    }

    base_ = settings_.get("contentBaseUrl");
    if (base_.empty()) {
        ContentServerOptions co;
        co.root = std::filesystem::path(QB_SOURCE_DIR) / "samples" / "content";
        co.reportsDir = reportsDir_;
        co.log = std::make_shared<spdlog::logger>("content", std::make_shared<spdlog::sinks::stderr_sink_mt>());
        co.log->set_level(spdlog::level::warn);
        contentServer_ = std::make_unique<ContentServer>(co);
        if (!contentServer_->start()) {
            err_ << "demo: the content server could not start on " << co.root.string() << "\n";
            return false;
        }
        base_ = contentServer_->url();
        out_ << "demo: content server " << base_ << " serving samples/content\n";
    } else {
        out_ << "demo: content server " << maskUrlCredentials(base_) << " (from the settings)\n";
    }
    return true;
}

// The players: each an App with the game's scene.
bool DemoRun::addPlayers() {
    const int total = o_.players + 1;
    for (int i = 0; i < total; ++i) {
        Peer p;
        p.name = i < static_cast<int>(std::size(kNames)) ? kNames[i] : "Player" + std::to_string(i + 1);
        AppOptions ao;
        // The game logs its progress (the report among it) at error level: the demo prints its
        // own account, and --log-level shows the players' log beside it.
        ao.consoleLogLevel = o_.logLevel.empty() ? "off" : o_.logLevel;
        if (i == 0) ao.persistentPath = o_.dataDir;
        p.app = &sim_.addApp(p.name, ao);
        if (i == 0) p.app->captureLog();  // the report's reply is read from the master's log
        if (i == 0) {
            // As a window of that size would set it.
            p.app->screen().width = o_.screenWidth;
            p.app->screen().height = o_.screenHeight;
            p.app->screen().orientation = o_.screenWidth > o_.screenHeight ? Orientation::LandscapeLeft : Orientation::Portrait;
        }
        if (!realtime_.empty()) {
            auto& links = p.app->service<wire::ServiceLinks>();
            links.host = realtimeHost_;
            links.port = realtimePort_;
        }
        p.app->service<Reachability>().setMode(ReachabilityMode::Always);  // everything runs on loopback
        PrepareContent(*p.app, base_);
        TieToFrames(*p.app);
        registerScenes(*p.app, settings_);
        p.app->loadScene(0);
        p.parts = FindMatchScene(*p.app);
        p.client = &p.app->service<RoomClient>();
        if (!p.parts.game || !p.parts.screen) {
            err_ << "demo: the scene of " << p.name << " has no match\n";
            return false;
        }
        peers_.push_back(std::move(p));
    }
    out_ << "demo: seed " << o_.seed << ", " << total << " players: " << peers_.front().name << " (local)";
    for (std::size_t i = 1; i < peers_.size(); ++i) out_ << ", " << peers_[i].name;
    out_ << " (simulated)\n";
    return true;
}

// Every player's launch check fetches the catalogue and downloads it into its store; the
// questions and category pictures then come from the store.
bool DemoRun::downloadContent() {
    std::vector<App*> apps;
    for (auto& p : peers_) apps.push_back(p.app);
    std::string why;
    if (!RunLaunchChecks(sim_, apps, o_.dt, kContentSeconds, out_, &why)) {
        err_ << "demo: " << why << "\n";
        return false;
    }
    for (App* app : apps) app->callInto([] { RestartForNewContent(); });
    sim_.run(1.0, o_.dt);

    ChooseLocalLanguage();
    for (auto& p : peers_) {
        App::Scope scope(*p.app);
        auto content = LoadStoredContent(*p.app, &why);
        if (!content) {
            err_ << "demo: " << p.name << " got no content: " << why << "\n";
            return false;
        }
        if (&p == &peers_.front())
            out_ << "demo step content: every player's launch check downloaded the catalogue into its store; \""
                 << content->title << "\" (" << content->campaignName << ", " << content->language
                 << "): " << content->quiz.questionList.size() << " questions in " << content->categories.size()
                 << " categories (the questions are read from the store, standing in for the question loader)\n";
        SelectDemoCampaign(*p.app, content->campaignName, content->language, content->campaignId, base_);
        SetMatchContent(p.parts, std::move(content->quiz), std::move(content->categories));
    }
    return true;
}

// The local player switches its UI language as the hidden menu does: stored, the reload of the
// stored content at the end of the frame, the language event (the right-to-left texts follow it).
void DemoRun::ChooseLocalLanguage() {
    App& app = *peers_.front().app;
    if (app.service<Preferences>().getText(UpdateDataParser::kSelectedLanguage) == o_.language) return;
    app.callInto([&] {
        auto& prefs = app.service<Preferences>();
        prefs.setText(UpdateDataParser::kSelectedLanguage, o_.language);
        prefs.save();
        if (auto* parser = UpdateDataParser::Instance()) parser->ScheduleReload();
        UpdateAPIManager::onLangChanged.raise(o_.language);
    });
    sim_.run(1.0, o_.dt);
}

// The drivers and the recorder join the match's managers, after the match loop: they start
// with it and hear the bus after it.
void DemoRun::addDrivers() {
    Random skills(o_.seed * 7919 + 17);
    for (std::size_t i = 0; i < peers_.size(); ++i) {
        auto& p = peers_[i];
        App::Scope scope(*p.app);
        auto* managers = p.parts.game->object().parent();
        DemoPlayer::Skill skill;
        skill.tapChance = skills.range(0.7f, 0.95f);
        skill.rightChance = skills.range(0.55f, 0.9f);
        p.player = &p.app->createObject("DemoPlayer", managers).add<DemoPlayer>();
        p.player->Setup(skills.next(), skill);
        if (i == 0) recorder_ = &p.app->createObject("MatchRecorder", managers).add<MatchRecorder>();
    }
}

// Connect, every player signs up through the form, the real lobby puts them in one room, the
// master's countdown runs out and the master starts the match for everyone.
bool DemoRun::meetInTheLobby() {
    std::vector<DemoSignUp> signUps;
    for (auto& p : peers_) {
        const char division = static_cast<char>('A' + (&p - &peers_.front()) % 3);
        signUps.push_back({p.app, p.name, text::lowerAscii(p.name) + "@example.org", "Division " + std::string(1, division)});
    }
    pictures_.emplace(peers_.front(), o_.outDir, err_);
    lobbyHook_ = peers_.front().app->addHook(Phase::EndOfFrame, [this] { pictures_->lookAtLobby(peers_.size()); });
    const auto lobbyRun = RunDemoLobby(sim_, signUps, o_.dt, setUpSeconds_);
    peers_.front().app->removeHook(lobbyHook_);
    if (!lobbyRun.ok) {
        err_ << "demo: " << lobbyRun.error << "\n";
        return false;
    }
    out_ << "demo lobby: every player signed up through the form and joined \"" << lobbyRun.roomName << "\", master "
         << lobbyRun.masterName << "; the countdown ended at " << std::fixed << std::setprecision(1)
         << lobbyRun.countdownEndedAt << " s and the master started the match\n";
    out_.unsetf(std::ios::floatfield);
    return true;
}

// The players write in the room's chat and the local player talks; what arrived is printed.
void DemoRun::chatAndTalk() {
    std::vector<App*> apps;
    for (auto& p : peers_) apps.push_back(p.app);
    RunDemoChat(sim_, apps, o_.dt, kChatSeconds, out_);
}

// Steps until every player shows the end board and its picture is taken, or the time is up.
void DemoRun::playTheMatch() {
    const double start = sim_.time();
    while (sim_.time() - start < o_.seconds) {
        sim_.step(o_.dt);
        pictures_->look();
        if (everyone(peers_, [](const Peer& p) { return p.parts.ui->endSessionShown; }) && pictures_->endTaken()) {
            ended_ = true;
            break;
        }
    }
    played_ = sim_.time() - start;
}

// The rounds as the local player saw them, with what every player did.
void DemoRun::printRounds() {
    out_ << "\nrounds (" << peers_.front().name << "'s view; per player: tap = tapped the number in time):\n";
    for (const auto& r : recorder_->rounds) {
        std::ostringstream line;
        line << "  round " << std::setw(2) << r.round << "  number " << std::setw(2) << r.number << "  "
             << (r.onTickets ? "on the tickets" : "set aside     ") << "  ";
        if (r.category.empty()) {
            line << "no question";
        } else {
            line << padded("\"" + r.category + "\"", 20);
            for (auto& p : peers_) line << "  " << p.name << " " << padded(outcome(*p.player, r.round), 10);
        }
        std::string s = line.str();
        while (!s.empty() && s.back() == ' ') s.pop_back();
        out_ << s << "\n";
    }
}

// The bingo or the round limit, the scores, and clicks that missed their target.
void DemoRun::printScores() {
    const Peer& local = peers_.front();
    const Peer* bingo = nullptr;
    for (auto& p : peers_)
        if (p.parts.game->isBingo) bingo = &p;
    const int rounds = local.parts.game->curNumOfNewRanNumGenerations;
    if (bingo)
        out_ << "\nbingo: " << bingo->name << " completed the ticket (" << rounds << " rounds)\n";
    else if (ended_)
        out_ << "\nno bingo: the round limit of " << local.parts.game->maxNumOfNewRanNumGenerations
             << " rounds ended the match (" << local.parts.ui->numbersGenerationsText << ")\n";

    out_ << "scores:";
    for (std::size_t i = 0; i < peers_.size(); ++i)
        out_ << (i ? ", " : " ") << peers_[i].name << " " << peers_[i].parts.score->TotalScore().value();
    out_ << "\n";
    int clicks = 0, missed = 0;
    for (auto& p : peers_) {
        clicks += p.player->clicks;
        missed += p.player->clicksMissed;
    }
    if (missed > 0) err_ << "demo: " << missed << " of " << clicks << " clicks on the screen missed their target\n";
}

void DemoRun::reportUnfinished() {
    const Peer& local = peers_.front();
    int done = 0;
    for (auto& p : peers_) done += p.parts.ui->endSessionShown ? 1 : 0;
    err_ << "demo: the match did not end within " << o_.seconds << " simulated seconds (round "
         << local.parts.game->curNumOfNewRanNumGenerations << " of " << local.parts.game->maxNumOfNewRanNumGenerations
         << "; the end board shows on " << done << " of " << peers_.size() << " players)\n";
}

// The master's session report as the content server stored it.
void DemoRun::printReport() {
    if (!WaitForReportReply(sim_, *peers_.front().app, o_.dt, setUpSeconds_))
        err_ << "demo: the content server did not answer the session report\n";
    std::error_code ec;
    std::vector<std::filesystem::path> reports;
    for (const auto& e : std::filesystem::directory_iterator(reportsDir_, ec))
        if (e.is_regular_file()) reports.push_back(e.path());
    if (reports.size() == 1)
        out_ << "session report: " << reports.front().string() << "\n";
    else
        err_ << "demo: " << reports.size() << " session reports stored in " << reportsDir_.string() << "\n";
}

void DemoRun::printBoard() {
    const Peer& local = peers_.front();
    out_ << "final board (" << local.name << "'s end board, top " << local.parts.ui->endBoardRows.size() << "):\n";
    int rank = 0;
    for (const auto& row : local.parts.ui->endBoardRows)
        out_ << "  " << ++rank << ". " << padded(row.playerName.value_or("?"), 8) << " "
             << static_cast<long long>(row.playerScores) << "\n";
    out_ << "pictures:";
    for (const auto& path : pictures_->written()) out_ << " " << path;
    out_ << "\n";
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
    out_ << std::fixed << std::setprecision(1) << "demo: the match ended after " << played_ << " s of game time ("
         << local.app->frameCount() << " frames) in " << wall << " s of wall time\n";
}

}  // namespace

int RunDemo(const DemoOptions& o, const Settings& settings, std::ostream& out, std::ostream& err) {
    DemoRun run(o, settings, out, err);
    if (!run.prepareOutput() || !run.startServices() || !run.addPlayers() || !run.downloadContent()) return 2;
    run.addDrivers();
    if (!run.meetInTheLobby()) return 2;
    run.chatAndTalk();
    run.playTheMatch();
    run.printRounds();
    run.printScores();
    if (!run.ended()) {
        run.reportUnfinished();
        return 1;
    }
    run.printReport();
    run.printBoard();
    return 0;
}

}  // namespace qb
