/*
 * Builds, updates and compares player records and turns them into JSON and back. The two lists are
 * held through shared pointers, so construction has to allocate them, an update shares them, and
 * comparison looks through the pointers at the rows.
 */
#include "content/User.h"

#include "platform/json/Json.h"

User::User()
    : savingCatgryData(makeSharedList<SavedCategory>()), statsQuestAnsList(makeSharedList<StatisticsAnswer>()) {}

// Delegates to User() first, so both lists exist before the body runs.
User::User(std::string name, std::string email, int age) : User() {
    username = std::move(name);
    userEmail = std::move(email);
    userAge = age;
    // An empty text, not an absent one; operator== treats the two as different.
    userInternalName = std::string();
    playTime = std::string();
    totalRounds = 1;
}

void User::UpdateData(const User& other) {
    username = other.username;
    userInternalName = other.userInternalName;
    userEmail = other.userEmail;
    userAge = other.userAge;
    quizScore = other.quizScore;
    totalScore = other.totalScore;
    scores = other.scores;
    playTime = other.playTime;
    totalRounds = other.totalRounds;
    totalWrongAnswers = other.totalWrongAnswers;
    totalCorrectAnswers = other.totalCorrectAnswers;
    totalAttemptedQuestions = other.totalAttemptedQuestions;
    // Shares the list objects instead of copying rows: a row added later through either record
    // shows in both.
    savingCatgryData = other.savingCatgryData;
    statsQuestAnsList = other.statsQuestAnsList;
}

namespace {
// A null list counts as empty: null equals a list of no rows but differs from a list of one.
template <class T>
bool sameList(const SharedList<T>& a, const SharedList<T>& b) {
    if (a == b) return true;
    if (!a || !b) return (!a || a->empty()) && (!b || b->empty());
    return *a == *b;
}
}  // namespace

// Compares `division` too, which UpdateData leaves alone, so two records can still differ right
// after an update.
bool User::operator==(const User& o) const {
    return username == o.username && userInternalName == o.userInternalName && userEmail == o.userEmail &&
           userAge == o.userAge && division == o.division && quizScore == o.quizScore &&
           totalScore == o.totalScore && scores == o.scores && playTime == o.playTime &&
           totalRounds == o.totalRounds && totalWrongAnswers == o.totalWrongAnswers &&
           totalCorrectAnswers == o.totalCorrectAnswers && totalAttemptedQuestions == o.totalAttemptedQuestions &&
           sameList(savingCatgryData, o.savingCatgryData) && sameList(statsQuestAnsList, o.statsQuestAnsList);
}

std::string User::ToJson() const { return qb::json::writeIndented(*this); }

qb::json::Result<User> User::Read(std::string_view text, spdlog::logger* log) {
    return qb::json::readLogged<User>(text, log, "a player record");
}
