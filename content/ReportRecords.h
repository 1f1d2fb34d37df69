/*
 * Plain data for one match's report, with no logic of its own. GeneralStatReport is the root: it
 * holds three lists of UserScoreData and one UserStatReport per player, which in turn may hold
 * that player's answers. Each struct is followed by a QB_JSON_RECORD line naming its fields, and
 * that line has to change together with the struct.
 */
#pragma once
// The session report's records: the root with the match's header, totals, boards and one section
// per player. Fields are the JSON keys in order; written indented.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/ordered_map.hpp>

#include "match/StatisticsAnswer.h"
#include "platform/json/JsonRecord.h"

// One row shape serves three lists of the root. A row does not say which list it belongs to, so
// its score has meaning only through the list that holds it.
struct UserScoreData {
    std::optional<std::string> userName;
    std::optional<std::string> email;
    int score = 0;
};
QB_JSON_RECORD(UserScoreData, userName, email, score);

struct UserStatReport {
    std::optional<std::string> userName;
    std::optional<std::string> email;
    int age = 0;
    std::optional<std::string> division;
    std::optional<std::string> playTime;
    int playedNumOfRounds = 0;
    int placeInLeaderboard = 0;
    int numOfAskedQuestions = 0;
    int numOfCorrectAnswers = 0;
    float successRatePercentage = 0;
    // The three maps keep their entries in the order of insertion, where std::map would sort them
    // by key.
    qb::json::OrderedMap<int> numOfAskedQuestionsByCategory;
    qb::json::OrderedMap<int> numOfCorrectAnswersByCategory;
    qb::json::OrderedMap<float> successRatePercentageByCategory;
    // Optional around a vector, so a missing list can be told from an empty one; the root's
    // `users` has no such difference.
    std::optional<std::vector<StatisticsAnswer>> answerList;
};
QB_JSON_RECORD(UserStatReport, userName, email, age, division, playTime, playedNumOfRounds, placeInLeaderboard,
               numOfAskedQuestions, numOfCorrectAnswers, successRatePercentage, numOfAskedQuestionsByCategory,
               numOfCorrectAnswersByCategory, successRatePercentageByCategory, answerList);

struct GeneralStatReport {
    std::optional<std::string> reportLanguage;
    std::optional<std::string> date;
    std::optional<std::string> startTime;
    std::optional<std::string> campaign;
    int campaignID = 0;
    std::optional<std::string> gameName;
    std::optional<std::string> language;
    std::optional<std::string> teamName;
    int totalNumOfQuestions = 0;
    int totalNumOfAskedQuestions = 0;
    int totalNumOfCorrectAnswers = 0;
    float totalSuccessRatePercentage = 0;
    qb::json::OrderedMap<int> totalNumOfAskedQuestionsByCategory;
    qb::json::OrderedMap<int> totalNumOfCorrectAnswersByCategory;
    qb::json::OrderedMap<float> totalSuccessRatePercentageByCategory;
    // The field name is also the JSON key, so correcting the spelling here would change the
    // report's format.
    std::vector<UserScoreData> topKnowlegeablePlayers;
    std::vector<UserScoreData> topStrategistPlayers;
    std::vector<UserScoreData> leaderboard;
    int totalNumOfRounds = 0;
    std::optional<std::string> totalPlayTime;
    // Set separately from `users`; nothing here ties it to that list's size, so the code filling
    // the record must keep the two equal. The same goes for the totals above.
    int numOfUsers = 0;
    std::vector<UserStatReport> users;
};
QB_JSON_RECORD(GeneralStatReport, reportLanguage, date, startTime, campaign, campaignID, gameName, language, teamName,
               totalNumOfQuestions, totalNumOfAskedQuestions, totalNumOfCorrectAnswers, totalSuccessRatePercentage,
               totalNumOfAskedQuestionsByCategory, totalNumOfCorrectAnswersByCategory,
               totalSuccessRatePercentageByCategory, topKnowlegeablePlayers, topStrategistPlayers, leaderboard,
               totalNumOfRounds, totalPlayTime, numOfUsers, users);
