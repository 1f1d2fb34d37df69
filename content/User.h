#pragma once
// One player's identity and figures of the running match. Sent to every peer after each
// question stage and stored in pending player files, as indented JSON.
//
// The two lists are shared objects (see SharedList.h): a copy of a User, or a User updated with
// UpdateData, holds the same lists as its source.
#include <optional>
#include <string>
#include <string_view>

#include "content/SavedCategory.h"
#include "content/SharedList.h"
#include "match/StatisticsAnswer.h"
#include "platform/json/JsonRecord.h"

namespace spdlog {
class logger;
}

struct User {
    std::optional<std::string> username;          // sign-up name; with userEmail the merge key
    std::optional<std::string> userInternalName;  // nick name on the realtime service
    std::optional<std::string> userEmail;
    int userAge = 0;
    std::optional<std::string> division;          // absent for players of the second mode
    int quizScore = 0;                            // carried, always 0
    int totalScore = 0;
    float scores = 0;                             // carried, always 0
    std::optional<std::string> playTime;          // minutes and seconds; nothing fills it
    int totalRounds = 0;
    int totalWrongAnswers = 0;
    int totalCorrectAnswers = 0;
    int totalAttemptedQuestions = 0;
    SharedList<SavedCategory> savingCatgryData;   // one row per question category, never null
    SharedList<StatisticsAnswer> statsQuestAnsList;  // one row per answered question, never null

    // Both lists empty, every text absent, every number 0.
    User();
    // The registration screen of the second mode: the three values, empty nick name and play
    // time, one round, no division.
    User(std::string name, std::string email, int age);

    // Takes the figures of a newly received record of the same player: every field but
    // `division`, which stays as it was; the two lists are shared with `other` afterwards.
    void UpdateData(const User& other);

    // Equal fields and equal list contents.
    bool operator==(const User& other) const;

    // The form sent to peers and stored in pending files: indented, two spaces per level.
    std::string ToJson() const;
    // Not a JSON object, or a value of the wrong type, is a failure: a User() and the reason
    // (logged at error level when a log is given).
    static qb::json::Result<User> Read(std::string_view text, spdlog::logger* log = nullptr);
};
QB_JSON_RECORD(User, username, userInternalName, userEmail, userAge, division, quizScore, totalScore, scores,
               playTime, totalRounds, totalWrongAnswers, totalCorrectAnswers, totalAttemptedQuestions,
               savingCatgryData, statsQuestAnsList);
