/*
 * Gets apps through their content download at launch and turns what was stored into a playable
 * campaign. RunLaunchChecks steps the simulation until the apps have closed their check, while a
 * TerminalProgress hooked to the first app draws the download once per frame at most.
 * LoadStoredContent then reads the selected campaign from the parser's data and the stored files.
 * TieToFrames has to come before the launch checks, which read its two settings once at their
 * start.
 */
#include "app/DemoContent.h"

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <thread>

#include "content/AutoUpdateFromApiCtrl.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "platform/net/HttpClient.h"
#include "platform/render/PictureCodec.h"
#include "platform/rx/WorkerThreads.h"
#include "platform/runtime/App.h"
#include "platform/sim/Simulation.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"

namespace qb {

namespace {

// Real time, not simulated, from a clock that never jumps back; only differences between two
// readings mean anything.
double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Counts 1024 * 1024 bytes to the megabyte: 1572864 gives "1.5 MB".
std::string megabytes(std::uint64_t bytes) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << static_cast<double>(bytes) / (1024.0 * 1024.0) << " MB";
    return s.str();
}

// The step a progress fraction belongs to, in words.
const char* stepName(float progress) {
    if (progress < 0.2f) return "catalogue";
    if (progress < 0.4f) return "screen texts";
    if (progress < 0.6f) return "character pictures";
    if (progress < 0.75f) return "text tips";
    if (progress < 0.9f) return "questions and their media";
    if (progress < 1) return "campaign pictures and videos";
    return "finishing";
}

// The first non-empty name in the wanted language wins, then the character's own name, then an
// empty string.
std::string characterName(const CharacterUpdateData& ch, const std::string& language) {
    for (const auto& t : ch.translations)
        if (t.language == language && t.name && !t.name->empty()) return *t.name;
    return ch.name.value_or("");
}

}  // namespace

TerminalProgress::TerminalProgress(App& app, std::ostream& out, double everySeconds)
    : app_(app), out_(out), every_(everySeconds) {
    // The hook captures this, so the object must stay where it is and the app must outlive it; the
    // destructor takes the hook out again.
    hook_ = app_.addHook(Phase::EndOfFrame, [this] { tick(); });
}

TerminalProgress::~TerminalProgress() { app_.removeHook(hook_); }

// Compares the parser's state with running_ to catch the start and the end of a download. One that
// starts and ends between two ticks is not seen or counted.
void TerminalProgress::tick() {
    auto* parser = UpdateDataParser::Instance();
    auto* m = UpdateAPIManager::Instance();
    const bool running = parser && m && parser->downloadRunning();
    const double now = wallSeconds();
    if (running && !running_) {
        running_ = true;
        startedAt_ = now;
        // A negative value lets the first draw through without waiting for the interval.
        lastDraw_ = -1;
        ++downloads_;
    }
    if (!running_) return;
    // The interval holds back running draws only: the tick that finds the download stopped always
    // draws, so the line gets its closing state.
    if (running && lastDraw_ >= 0 && now - lastDraw_ < every_) return;
    lastDraw_ = now;
    // A stopped download is drawn as full, whatever progress was last reported. This also keeps m
    // from being read when it is null, since running implies it exists.
    const float progress = running ? m->downloadProgress : 1.0f;
    const int width = 30;
    // Rounds to the nearest cell: 0.5 gives 15 of 30 and "50%". Progress must stay within 0 to 1,
    // because both cell counts are cast to an unsigned size.
    const int filled = static_cast<int>(progress * width + 0.5f);
    // Adds the bytes still in flight to the finished ones, so the figure moves during a large file
    // too.
    const std::uint64_t bytes = m ? m->mediaStats.bytes + m->InFlightBytes() : 0;
    std::ostringstream line;
    line << "\r  content [" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(width - filled), '.') << "] " << std::setw(3)
         << static_cast<int>(progress * 100 + 0.5f) << "%  " << std::left << std::setw(28) << stepName(progress)
         << std::right << "  " << (m ? m->mediaStats.files : 0) << " files, " << megabytes(bytes);
    out_ << line.str() << std::flush;
    if (!running) {
        running_ = false;
        out_ << std::fixed << std::setprecision(1) << "  (" << now - startedAt_ << " s)\n" << std::flush;
    }
}

// The limit counts simulated seconds. `error` is written only when false is returned and must not
// be null; no apps counts as success.
bool RunLaunchChecks(Simulation& sim, const std::vector<App*>& apps, double dt, double seconds, std::ostream& out,
                     std::string* error) {
    if (apps.empty()) return true;
    TerminalProgress bar(*apps.front(), out);
    // Both conditions are needed: before the check has closed there may be no download running
    // yet, so an idle parser alone would pass too early. An app without the check or the parser
    // never counts as over.
    auto over = [](App& a) {
        App::Scope scope(a);
        auto* check = a.findComponent<AutoUpdateFromApiCtrl>(true);
        auto* parser = UpdateDataParser::Instance();
        return check && parser && check->closedCount > 0 && !parser->downloadRunning();
    };
    // One app that is not tied is enough to bring the real-time waits back for the whole loop.
    const bool tied = std::all_of(apps.begin(), apps.end(), [](App* a) {
        return a->service<HttpClient>().settings().finishInPoll && a->service<WorkerThreads>().finishOnStart();
    });
    const double end = sim.time() + seconds;
    while (sim.time() < end) {
        bool all = true, waiting = false;
        for (auto* a : apps) {
            all = all && over(*a);
            App::Scope scope(*a);
            auto* m = UpdateAPIManager::Instance();
            // Gathered over every app, even after `all` has turned false, because one pending
            // request or store is enough to wait for.
            waiting = waiting || a->service<HttpClient>().runningCount() > 0 || (m && m->StoresInFlight() > 0);
        }
        if (all) return true;
        // The content server and the media stores run in real time; simulated frames wait for them.
        // Apps tied to their frames wait for their replies and workers' results in the frame
        // that takes them: their frames need not wait here.
        if (waiting && !tied) std::this_thread::sleep_for(std::chrono::microseconds(200));
        sim.step(dt);
    }
    *error = "the launch checks did not end within " + std::to_string(static_cast<int>(seconds)) + " simulated seconds";
    return false;
}

// Opens no App::Scope itself, so the caller must already be in the scope of `app`. Each failure
// sets `error` and returns nothing; a missing picture is not a failure.
std::optional<CampaignContent> LoadStoredContent(App& app, std::string* error) {
    auto* parser = UpdateDataParser::Instance();
    auto* m = UpdateAPIManager::Instance();
    if (!parser || !m) {
        *error = "the scene has no content store";
        return std::nullopt;
    }
    auto& p = app.service<Preferences>();
    auto& f = app.service<Files>();
    const std::string campaign = p.getText(UpdateDataParser::kSelectedCampaign);
    const std::string language = p.getText(UpdateDataParser::kSelectedLanguage);
    const CampaignData* c = nullptr;
    // No break here, so the last campaign of that name wins. c points into the parser's list,
    // which must not change while it is used below.
    for (const auto& x : parser->campaignsUpdateData.campaigns)
        if (x.name == campaign) c = &x;
    // Both names become folder names in the paths below, so they are checked before any path is
    // built.
    if (!c || !isSafePathSegment(campaign) || !isSafePathSegment(language)) {
        *error = "the store holds no selected campaign (\"" + campaign + "\", \"" + language + "\")";
        return std::nullopt;
    }
    const std::string questions = m->quizJsonFilePath + "/" + campaign + "/" + language + "/" + m->questionFileName;
    auto text = f.readText(questions);
    if (!text) {
        *error = "no question file " + questions;
        return std::nullopt;
    }
    auto quiz = Quiz::Read(*text, &app.log());
    if (!quiz.ok() || quiz.value.questionList.empty()) {
        *error = "no questions in " + questions;
        return std::nullopt;
    }
    CampaignContent content;
    content.campaignName = campaign;
    content.language = language;
    content.campaignId = c->id;
    // The campaign name stands in as the title unless a translation in the selected language has
    // one.
    content.title = campaign;
    for (const auto& t : c->translations)
        if (t.language == language && t.name) content.title = *t.name;
    content.quiz = std::move(quiz.value);
    for (std::size_t i = 0; i < c->characters.size(); ++i) {
        const auto& ch = c->characters[i];
        ScanTexture t;
        // Equals the entry's position in categories, since every character is pushed, with or
        // without a picture.
        t.catgrytypeIndex = static_cast<int>(i);
        t.catgryName = characterName(ch, language);
        t.catgryCode = ch.code;
        if (auto code = UpdateAPIManager::ParseCategoryCode(ch.code.value_or(""))) {
            // Picture files are numbered one below the parsed code: code 3 reads "2.png".
            const std::string picture = m->characterImagesPath + "/" + campaign + "/" + std::to_string(*code - 1) + ".png";
            if (auto texture = PictureCodec::decodeFile(picture)) {
                t.catgryScanTexture.ref = texture;
                t.catgryIconSprite.ref = PictureCodec::spriteOf(texture);
            }
        }
        content.categories.push_back(std::move(t));
    }
    return content;
}

// Works on the managers of the current scope and skips whichever is absent. Clearing the flag lets
// the restart screen count as not yet shown.
void RestartForNewContent() {
    if (auto* parser = UpdateDataParser::Instance()) parser->ScheduleReload();
    if (auto* m = UpdateAPIManager::Instance()) m->restartScreenShown = false;
}

// Changes one flag in a copy of the current HTTP settings, so the others keep their values.
// RunLaunchChecks skips its real-time sleeps only if every app has both this flag and the workers'
// one set.
void TieToFrames(App& app) {
    auto& http = app.service<HttpClient>();
    HttpSettings hs = http.settings();
    hs.finishInPoll = true;
    http.setSettings(hs);
    app.service<WorkerThreads>().setFinishOnStart(true);
}

}  // namespace qb
