#pragma once
// A round's question selector: the category every client asks its own question from.
#include "platform/json/JsonRecord.h"

struct QuestionRecvFormat {
    int questID = 0;       // a question index drawn by the master; no receiver reads it
    int categoryID = 0;    // the category's index among the loaded categories
    int categoryCode = 0;  // categoryID + 1, the code the questions carry
    bool operator==(const QuestionRecvFormat&) const = default;
};
QB_JSON_RECORD(QuestionRecvFormat, questID, categoryID, categoryCode);
