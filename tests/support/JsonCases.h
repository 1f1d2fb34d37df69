#pragma once
// Texts that every JSON reader and writer of the project is checked against, in one place.
#include <string>
#include <vector>

namespace qb::test {

// One file of the public JSON conformance suite (test_parsing).
struct SuiteText {
    std::string name;  // "y_array_empty.json"
    std::string text;
    char verdict;      // 'y' must be taken, 'n' must be refused, 'i' either
};

// Every file of the suite, in name order. A missing or short suite is a test failure (reported
// where the suite is first asked for), never a quiet pass over nothing.
const std::vector<SuiteText>& jsonSuite();

// Strings that writers and readers get wrong: escapes, control characters, every UTF-8 length,
// and broken UTF-8 of every kind (cut short, bad continuation, overlong, surrogate, too big).
const std::vector<std::string>& trickyStrings();

}  // namespace qb::test
