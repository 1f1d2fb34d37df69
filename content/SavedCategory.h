#pragma once
// One player's figures for one question category, a row of `User.savingCatgryData`.
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"

struct SavedCategory {
    std::optional<std::string> headerName;
    int catgryScannedTimes = 0;       // questions of this category shown to the player
    int categoryCorrectAnsCount = 0;
    int categoryWrongAnsCount = 0;
    bool operator==(const SavedCategory&) const = default;
};
QB_JSON_RECORD(SavedCategory, headerName, catgryScannedTimes, categoryCorrectAnsCount, categoryWrongAnsCount);
