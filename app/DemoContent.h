#pragma once
// What the demo and `play` do with the content pipeline (app/ContentScene.h): a progress bar on
// the terminal follows a running catalogue download, the demo waits for every player's launch
// check, and, until the question loader is built, it reads the selected campaign's questions and
// category pictures from the content store for the match.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "content/Quiz.h"
#include "app/ContentScene.h"
#include "content/QuizLoader.h"

namespace qb {

class App;
struct LobbySceneValues;

// Prints a progress bar of a running catalogue download (bytes and steps) on `out`, redrawn at
// most every `everySeconds` of wall time, ended with a line of totals.
class TerminalProgress {
public:
    TerminalProgress(App& app, std::ostream& out, double everySeconds = 0.1);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;
    int downloads() const { return downloads_; }

private:
    void tick();
    App& app_;
    std::ostream& out_;
    double every_;
    int hook_ = 0;
    bool running_ = false;
    int downloads_ = 0;
    double lastDraw_ = -1;
    double startedAt_ = 0;
};

class Simulation;

// Runs the simulation until every App's launch check is over (its screen closed and no download
// running), the local App (the first) showing the progress bar on `out`. False, with the reason
// in `error`, when that takes longer than `seconds` of simulated time.
bool RunLaunchChecks(Simulation& sim, const std::vector<App*>& apps, double dt, double seconds, std::ostream& out,
                     std::string* error);

// HTTP replies and workers' results land in the frame that asked for them, not when the machine
// gets to them, so that a seed replays the same match on any machine, however busy.
void TieToFrames(App& app);

// What the restart that a finished download offers does, for a player nobody clicks for: the
// stored content is read again and found complete, which opens the sign-up, and no restart popup
// is left behind. Call on the App's own thread (inside its scope).
void RestartForNewContent();

struct CampaignContent {
    std::string campaignName;  // the catalogue's name (the store's folder name)
    std::string title;         // the campaign's name in the language
    std::string language;
    int campaignId = 0;
    Quiz quiz;
    std::vector<ScanTexture> categories;  // in the catalogue's character order
};

// The stored selection's questions and category pictures. None, with the reason in `error`,
// when the store holds no catalogue, no such campaign or no questions for it.
std::optional<CampaignContent> LoadStoredContent(App& app, std::string* error);

}  // namespace qb
