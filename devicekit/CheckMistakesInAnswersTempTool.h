#pragma once
// A developer tool: Shift+Y collects the loaded questions that have answers but none marked
// correct, and keeps the list on the component. The same check runs over content folders with
// `quizbingo check-content DIR` (CheckContent).
//
// Error policy: none in the component. CheckContent reports unreadable files on `err` and goes
// on with the others.
#include <ostream>
#include <string>
#include <vector>

#include "content/Question.h"
#include "platform/runtime/Component.h"

class CheckMistakesInAnswersTempTool : public qb::Component {
public:
    std::vector<Question> questionsWithMistakes;

    void ShowQuestionsWithMistakesInAnswers();

    // The questions of `questions`, in order, with at least one answer and none correct.
    static std::vector<Question> FindQuestionsWithMistakes(const std::vector<Question>& questions);

protected:
    void onFrame() override;
};

// Walks `dir` for question files ("Question.json") and catalogues (a JSON object with
// "campaigns") and prints every question without a correct answer, one a line, on `out`.
// Returns 0 when none is found, 1 when some are, 2 when no readable file was there.
int CheckContent(const std::string& dir, std::ostream& out, std::ostream& err);
