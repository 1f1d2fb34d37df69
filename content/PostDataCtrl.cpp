/*
 * Turns the players' answer rows into the game's report and sends it. CreateUserReports reads the
 * rows held by ServerManager, adds totals, per-category counts, the leaderboard and an entry for
 * each player with an e-mail, then writes the JSON to disk and keeps the record in `report`. POST
 * serialises that record, sends it and clears it, so a new build has to come before the next post.
 * The local save methods work apart from this path: they store whatever JSON text they are given
 * under a time-stamped name.
 */
#include "content/PostDataCtrl.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "content/QuizLoader.h"
#include "content/User.h"
#include "lobby/ClientManager.h"
#include "lobby/LobbyManager.h"
#include "lobby/ServerManager.h"
#include "match/GameMngr.h"
#include "match/QuizMngr.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"

namespace {

// Counts the days from 1 January 1970 to a Gregorian date. The year is taken to begin in March,
// which puts the leap day at its end. For 1 March 2000, era is 5 and doe is 0, so the result is 5
// * 146097 - 719468 = 11017.
std::int64_t daysFromCivil(int y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    // Integer division rounds toward zero, so negative years are shifted by 399 first; this keeps
    // yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<std::int64_t>(y - era * 400);
    // Months count from March as 0, and (153 * month + 2) / 5 gives the days before that month:
    // April gives 155 / 5 = 31, May 308 / 5 = 61.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Local wall-clock seconds with no time zone applied, so the value is meant for differences
// between two local times.
std::int64_t secondsOf(const qb::LocalDateTime& t) {
    return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::string twoDigits(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// Counts the rows marked correct rather than reading the player's totalCorrectAnswers. The list
// pointer is dereferenced unchecked, so it must be set.
int correctRows(const User& u) {
    return static_cast<int>(std::count_if(u.statsQuestAnsList->begin(), u.statsQuestAnsList->end(),
                                          [](const StatisticsAnswer& a) { return a.isCorrect; }));
}

bool hasCategory(const StatisticsAnswer& a) { return a.categoryName && !a.categoryName->empty(); }

}  // namespace

float PostDataCtrl::Rate(int correct, int asked) {
    if (asked < 1) return 0.0f;
    // The division comes before the scaling, both in single precision. 1 of 8 gives 12.5 and ends
    // as 12, while 3 of 8 gives 37.5 and ends as 38.
    const float quotient = static_cast<float>(correct) / static_cast<float>(asked);
    const float percent = quotient * 100.0f;
    return std::nearbyint(percent);  // the default rounding mode: halfway to even
}

std::string PostDataCtrl::PlayTime(const qb::LocalDateTime& from, const qb::LocalDateTime& to) {
    std::int64_t span = secondsOf(to) - secondsOf(from);
    // If the clock was set back between the two times, the span shows as 00:00 instead of negative
    // digits.
    if (span < 0) span = 0;
    // A span of 3725 seconds gives 62 % 60 = 2 minutes and 5 seconds, so "02:05".
    return twoDigits(static_cast<int>((span / 60) % 60)) + ":" + twoDigits(static_cast<int>(span % 60));
}

std::string PostDataCtrl::dataLocalSavePath() const { return app().persistentPath() + "/TempDataLocalSave/"; }

void PostDataCtrl::CreateUserReports() {
    auto& prefs = app().service<qb::Preferences>();
    auto& log = app().log();
    // Leaving here keeps the previous `report` and generalUserRepData as they were.
    if (!prefs.has("SelectedCampaignPrefs")) {
        log.error("The report wasn't generated because number of the downloaded campaigns is zero. Need to download "
                  "even one campaign");
        return;
    }
    GeneralStatReport r;
    const qb::LocalDateTime now = app().localNow();
    std::string language = prefs.getText("SelectedLanguagePrefs");
    if (language.empty()) language = "en";
    const std::string campaign = prefs.getText("SelectedCampaignPrefs");
    auto* quizMngr = QuizMngr::Instance();
    // With no recorded start, the start equals now, and the play time below comes out as 00:00.
    const qb::LocalDateTime start = quizMngr && quizMngr->gameStartTime ? *quizMngr->gameStartTime : now;
    r.reportLanguage = language;
    r.date = std::to_string(now.day) + "/" + std::to_string(now.month) + "/" + std::to_string(now.year);
    // Hours 0 and 12 both become 12. A start at 15:07 is written "03:07", with no morning or
    // afternoon mark.
    const int hour12 = start.hour % 12 == 0 ? 12 : start.hour % 12;
    r.startTime = twoDigits(hour12) + ":" + twoDigits(start.minute);
    r.campaign = campaign;
    // The callback takes precedence: once it is set, the lobby isn't asked, even if the callback
    // returns 0.
    if (campaignIdByName) r.campaignID = campaignIdByName(campaign);
    else if (auto* lobby = LobbyManager::Instance(); lobby && lobby->campaignID) r.campaignID = lobby->campaignID();
    r.gameName = reportGameName;
    r.language = language;
    r.teamName = std::string();

    // The distinct category names of the loaded questions, in order of first appearance. They
    // decide which categories the report counts; without a loader the per-category maps stay
    // empty.
    std::vector<std::string> keys;
    if (auto* loader = QuizLoader::Instance())
        for (const auto& q : loader->quiz.questionList)
            if (q.categoryName && !q.categoryName->empty() &&
                std::find(keys.begin(), keys.end(), *q.categoryName) == keys.end())
                keys.push_back(*q.categoryName);

    auto* server = ServerManager::Instance();
    // Without a server or its player list, the block is skipped and the report is still written,
    // with its heading fields set and its totals at their defaults.
    if (server && server->playersList) {
        const auto& records = server->AllUsersDataList;
        std::vector<int> seen;
        for (const auto& u : records) {
            // Asked questions come from each player's own counter, while correct answers are
            // counted from the rows.
            r.totalNumOfAskedQuestions += u->totalAttemptedQuestions;
            for (const auto& a : *u->statsQuestAnsList) {
                if (a.isCorrect) ++r.totalNumOfCorrectAnswers;
                // Each question counts once however many players answered it: four players with
                // the same ten questions give 10, not 40.
                if (std::find(seen.begin(), seen.end(), a.questionID) == seen.end()) seen.push_back(a.questionID);
            }
        }
        r.totalNumOfQuestions = static_cast<int>(seen.size());
        const auto* game = GameMngr::Instance();
        const int limit = game ? game->maxNumOfNewRanNumGenerations : 28;
        // The round count is capped by the limit: 30 asked with a limit of 28 gives 28. Without a
        // QuizMngr it is 0.
        r.totalNumOfRounds = std::min(quizMngr ? quizMngr->numOfAskedQuestions : 0, limit);
        r.totalSuccessRatePercentage = Rate(r.totalNumOfCorrectAnswers, r.totalNumOfAskedQuestions);

        // Fills one player's category maps. Rates are only set to zero here; the caller works them
        // out once the counts are complete.
        auto countInto = [&](const User& u, qb::json::OrderedMap<int>& asked, qb::json::OrderedMap<int>& correct,
                             qb::json::OrderedMap<float>& rates) {
            for (const auto& k : keys) asked[k] = 0, correct[k] = 0, rates[k] = 0.0f;
            for (const auto& a : *u.statsQuestAnsList) {
                if (!hasCategory(a)) continue;
                auto it = asked.find(*a.categoryName);
                if (it == asked.end()) continue;  // a category the master's questions do not have
                ++it->second;
                if (a.isCorrect) ++correct[*a.categoryName];
            }
        };
        // Zero entries come first so that a category nobody answered is still listed, and so that
        // the find below can tell known categories from unknown ones.
        for (const auto& k : keys) {
            r.totalNumOfAskedQuestionsByCategory[k] = 0;
            r.totalNumOfCorrectAnswersByCategory[k] = 0;
            r.totalSuccessRatePercentageByCategory[k] = 0.0f;
        }
        for (const auto& u : records)
            for (const auto& a : *u->statsQuestAnsList) {
                if (!hasCategory(a)) continue;
                auto it = r.totalNumOfAskedQuestionsByCategory.find(*a.categoryName);
                if (it == r.totalNumOfAskedQuestionsByCategory.end()) continue;
                ++it->second;
                if (a.isCorrect) ++r.totalNumOfCorrectAnswersByCategory[*a.categoryName];
            }
        for (const auto& k : keys)
            r.totalSuccessRatePercentageByCategory[k] =
                Rate(r.totalNumOfCorrectAnswersByCategory[k], r.totalNumOfAskedQuestionsByCategory[k]);

        // The three players with most correct answers, then by their success score.
        std::vector<const User*> byCorrect;
        // These are borrowed pointers into the shared records, so the records must not be replaced
        // while the lists are in use.
        for (const auto& u : records) byCorrect.push_back(u.get());
        // The stable sort leaves players with equal counts in the order of the records, which
        // decides who makes the cut in a tie.
        std::stable_sort(byCorrect.begin(), byCorrect.end(),
                         [](const User* a, const User* b) { return correctRows(*a) > correctRows(*b); });
        if (byCorrect.size() >= 4) byCorrect.resize(3);
        std::vector<UserScoreData> top;
        for (const User* u : byCorrect) {
            int score = 0;
            if (u->totalAttemptedQuestions >= 1) {
                const float q = static_cast<float>(u->totalCorrectAnswers) /
                                static_cast<float>(u->totalAttemptedQuestions);
                // The cast drops the fraction, unlike Rate: 2 of 3 scores 66 here, where Rate
                // would give 67.
                score = static_cast<int>(q * 100.0f);
            }
            top.push_back({u->username, u->userEmail, score});
        }
        // Reorders only the players already chosen. One with fewer correct rows but a better ratio
        // can move to the front, yet cannot enter from outside the selection.
        std::stable_sort(top.begin(), top.end(),
                         [](const UserScoreData& a, const UserScoreData& b) { return a.score > b.score; });
        r.topKnowlegeablePlayers = std::move(top);

        // Without a ClientManager the leaderboard stays empty, and the places looked up in it
        // further down keep their default.
        if (ClientManager::Instance()) {
            std::vector<const User*> byScore;
            for (const auto& u : records) byScore.push_back(u.get());
            std::stable_sort(byScore.begin(), byScore.end(),
                             [](const User* a, const User* b) { return a->totalScore > b->totalScore; });
            for (const User* u : byScore) {
                // u comes from these same records, so the search finds a match at u itself at the
                // latest, and the result can be dereferenced.
                auto first = std::find_if(records.begin(), records.end(),
                                          [&](const std::shared_ptr<User>& o) { return o->username == u->username; });
                r.leaderboard.push_back({u->username, (*first)->userEmail, u->totalScore});
            }
        }

        r.totalPlayTime = PlayTime(start, now);
        r.numOfUsers = static_cast<int>(records.size());
        for (const auto& u : records) {
            // Players without an e-mail get no entry of their own, though they still count in the
            // totals, the leaderboard and numOfUsers.
            if (!u->userEmail || u->userEmail->empty()) continue;
            UserStatReport s;
            s.userName = u->username;
            s.email = u->userEmail;
            s.age = u->userAge;
            s.division = u->division;
            s.playTime = u->playTime && !u->playTime->empty() ? *u->playTime : PlayTime(start, now);
            s.playedNumOfRounds = r.totalNumOfRounds;
            // The leaderboard has to be complete before this lookup. Places start at 1, so index 0
            // becomes first place.
            for (std::size_t i = 0; i < r.leaderboard.size(); ++i)
                if (r.leaderboard[i].userName == u->username) {
                    s.placeInLeaderboard = static_cast<int>(i) + 1;
                    break;
                }
            for (const auto& a : *u->statsQuestAnsList) {
                // A player's own totals take only rows with a category name. A category missing
                // from the keys still counts here, but not in the maps filled by countInto.
                if (!hasCategory(a)) continue;
                ++s.numOfAskedQuestions;
                if (a.isCorrect) ++s.numOfCorrectAnswers;
            }
            s.successRatePercentage = Rate(s.numOfCorrectAnswers, s.numOfAskedQuestions);
            countInto(*u, s.numOfAskedQuestionsByCategory, s.numOfCorrectAnswersByCategory,
                      s.successRatePercentageByCategory);
            for (const auto& k : keys)
                s.successRatePercentageByCategory[k] =
                    Rate(s.numOfCorrectAnswersByCategory[k], s.numOfAskedQuestionsByCategory[k]);
            if (u->statsQuestAnsList->empty()) {
                log.error("Player Disconnected!!!! So No Answer Stats");
            } else {
                s.answerList = std::vector<StatisticsAnswer>(u->statsQuestAnsList->begin(),
                                                             u->statsQuestAnsList->end());
            }
            r.users.push_back(std::move(s));
        }
    }

    // The text is made before the record is moved into `report`; the other way round it would be
    // written from a moved-from record.
    generalUserRepData = qb::json::writeIndented(r);
    report = std::move(r);
    auto& files = app().service<qb::Files>();
    files.writeText(qb::Files::join(files.root(), "testReport.json"), generalUserRepData);
}

void PostDataCtrl::POST(const std::string& sendLinkReport) {
    auto& log = app().log();
    if (report) {
        log.error("POSTING REPORT");
        const std::string body = qb::json::writeIndented(*report);
        auto request = app().service<qb::HttpClient>().post(sendLinkReport, body, {{"Content-Type", "application/json"}});
        // The reply can arrive after the logger is gone, so the callback holds it weakly. It
        // doesn't capture this component either, which may therefore end before the reply.
        std::weak_ptr<spdlog::logger> weakLog = app().logger();
        request->onDone([weakLog](qb::HttpRequest& reply) {
            auto l = weakLog.lock();
            if (!l) return;
            if (reply.succeeded()) {
                l->error("1Status: {}", reply.text());
                // A request can succeed while the server's text still tells of an error, so the
                // text is searched as well.
                if (reply.text().find("ERROR") != std::string::npos) l->error("error: Inside ");
            } else {
                l->error("error: {}", reply.error());
            }
        });
        log.error("Report : {}", body);
    }
    // Cleared without waiting for the reply, so a failed request doesn't bring the report back.
    report.reset();
}

// ---- The offline report folder -----------------------------------------------------------------

void PostDataCtrl::onStart() {
    auto& f = app().service<qb::Files>();
    if (!f.folderExists(dataLocalSavePath())) f.createFolders(dataLocalSavePath());
}

void PostDataCtrl::saveLocal(const std::string& reportJson, bool test) {
    const auto t = app().localNow();
    // The parts aren't zero-padded and no extension is added: 5 March 2024 at 9:07:03 gives
    // "Report_5_3_2024_9_7_3". Two saves within the same second get the same name.
    filePath = dataLocalSavePath() + "Report_" + std::to_string(t.day) + "_" + std::to_string(t.month) + "_" +
               std::to_string(t.year) + "_" + std::to_string(t.hour) + "_" + std::to_string(t.minute) + "_" +
               std::to_string(t.second);
    auto& f = app().service<qb::Files>();
    // The folder made in onStart may have been removed since, so it is requested again before
    // writing.
    f.createFolders(dataLocalSavePath());
    // filePath already holds the new name at this point, even when the write fails.
    if (!f.writeText(filePath, reportJson)) return;
    if (test) app().log().error("TEST REPORT WAS SAVED TO THE LOCAL STORAGE");
    else app().log().error("REPORT WAS SAVED TO THE LOCAL STORAGE:\n{}", filePath);
}

void PostDataCtrl::SaveDataToLocal(const std::string& reportJson) { saveLocal(reportJson, false); }
void PostDataCtrl::SaveTestReportLocal(const std::string& reportJson) { saveLocal(reportJson, true); }
