#pragma once
// A grouping of one player's category rows and answer rows; declared for the record set, used by
// nothing yet.
#include <optional>
#include <string>
#include <vector>

#include "content/SavedCategory.h"
#include "match/StatisticsAnswer.h"
#include "platform/json/JsonRecord.h"

struct UserCatgryQuestAnsListData {
    std::optional<std::string> username;
    std::optional<std::string> email;
    std::vector<SavedCategory> catgryData;
    std::vector<StatisticsAnswer> questAnsList;
    bool operator==(const UserCatgryQuestAnsListData&) const = default;
};
QB_JSON_RECORD(UserCatgryQuestAnsListData, username, email, catgryData, questAnsList);
