#pragma once
// How the run of answers so far sounds: chooses the spoken comment after an answer.
enum class AnswersStatOngoingStates : int {
    CORRECT = 0,
    WRONG = 1,
    SCORRED_OK = 2,
    SCORRED_PERFECT = 3,
    SCORRED_BADLY = 4,
    CORRECT_AFTER_SEVERAL_WRONG = 5,
};

inline const char* toString(AnswersStatOngoingStates s) {
    switch (s) {
        case AnswersStatOngoingStates::CORRECT: return "CORRECT";
        case AnswersStatOngoingStates::WRONG: return "WRONG";
        case AnswersStatOngoingStates::SCORRED_OK: return "SCORRED_OK";
        case AnswersStatOngoingStates::SCORRED_PERFECT: return "SCORRED_PERFECT";
        case AnswersStatOngoingStates::SCORRED_BADLY: return "SCORRED_BADLY";
        case AnswersStatOngoingStates::CORRECT_AFTER_SEVERAL_WRONG: return "CORRECT_AFTER_SEVERAL_WRONG";
    }
    return "?";
}
