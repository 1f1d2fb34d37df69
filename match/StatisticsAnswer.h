#pragma once
// One answered question of the local player, kept in `User.statsQuestAnsList` and sent with the
// player's progress. `questIndex` and `categoryID` stay in memory: the JSON form has only the
// four other keys, and a row read back has 0 in both.
#include <optional>
#include <string>
#include <utility>

#include "platform/json/JsonRecord.h"

struct StatisticsAnswer {
    int questIndex = 0;   // position in the loaded question list; -1 when the question is not there
    int categoryID = 0;   // the question's categoryID
    int questionID = 0;
    int questionCategory = 0;  // the server's category id (the same value as categoryID)
    std::optional<std::string> categoryName;
    bool isCorrect = false;

    StatisticsAnswer() = default;
    StatisticsAnswer(int questIndex_, int categoryID_, int questionID_, int questionCategory_,
                     std::optional<std::string> categoryName_, bool isCorrect_)
        : questIndex(questIndex_),
          categoryID(categoryID_),
          questionID(questionID_),
          questionCategory(questionCategory_),
          categoryName(std::move(categoryName_)),
          isCorrect(isCorrect_) {}
    bool operator==(const StatisticsAnswer&) const = default;
};
QB_JSON_RECORD(StatisticsAnswer, questionID, questionCategory, categoryName, isCorrect);
