#pragma once
// One question of a question file ("Question.json", one per campaign and language), as the match
// consumes it.
#include <optional>
#include <string>
#include <vector>

#include "content/Answer.h"
#include "content/RuntimeRef.h"
#include "platform/json/JsonRecord.h"

namespace qb {
class AudioClip;
class Sprite;
}  // namespace qb

struct Question {
    int id = 0;                                 // the catalogue question's id
    std::optional<std::string> question;        // the text in the file's language
    int index = 0;                              // never filled
    int categoryID = 0;                         // the id of the catalogue category
    std::optional<std::string> categoryName;    // the category's name in the file's language
    int typeIndex = 0;                          // the category code; -1 when unmatched
    std::optional<std::string> catgryCode;      // typeIndex as decimal text; files are ordered by it
    std::vector<Answer> answers;                // catalogue order
    RuntimeRef<qb::AudioClip> audio;            // never filled
    std::optional<std::string> videoPath;       // absolute local path; the file may be missing
    std::optional<std::string> spritePath;      // absolute local path; the file may be missing
    RuntimeRef<qb::Sprite> quest_sprite;        // filled by the question loader from spritePath
    int rightAnswer = 0;                        // position of the answer marked correct (the last one)
    float bonus = 0;                            // never filled
    float time = 0;                             // never filled
    bool operator==(const Question&) const = default;
};
QB_JSON_RECORD(Question, id, question, index, categoryID, categoryName, typeIndex, catgryCode, answers, audio,
               videoPath, spritePath, quest_sprite, rightAnswer, bonus, time);
