#pragma once
// The quiz stage's state of one category of the loaded campaign.
#include <optional>
#include <string>

#include "content/ScanTexture.h"

struct Category {
    std::optional<std::string> headerName;
    int ansVal = 0;  // the last answer here: 1 correct, 2 wrong, 0 before any
    int rewardPoints = 0;
    int visitedCount = 0;
    int categoryScores = 0;
    int noOfCorrectAnswers = 0;
    int categoryScannedCount = 0;
    int categoryCompletedTimes = 0;
    int categoryCorrectAnswerCount = 0;
    int categorybeforeMultiplierScore = 0;
    bool scanResult = false;  // the last answer here was correct
    bool isCategoryCompleted = false;
    ScanTexture catgryScanTextureDetails;
};
