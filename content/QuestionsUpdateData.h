#pragma once
// One catalogue question with its translations, category and answers.
#include <optional>
#include <string>
#include <vector>

#include "content/AnswerUpdateData.h"
#include "content/CategoryAPI.h"
#include "content/QuestionTranslations.h"
#include "platform/json/JsonRecord.h"

struct QuestionsUpdateData {
    int id = 0;
    std::optional<std::string> question;  // in the campaign's default language
    std::vector<QuestionTranslations> translations;
    std::optional<CategoryAPI> category;  // absent or null: the question has no category
    std::vector<AnswerUpdateData> answers;  // in display order
    bool operator==(const QuestionsUpdateData&) const = default;
};
QB_JSON_RECORD(QuestionsUpdateData, id, question, translations, category, answers);
