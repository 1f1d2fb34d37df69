// The record readers over the public JSON conformance suite: texts that must be accepted are
// (as the value of a key no record knows, which every reader passes over), texts that must be
// rejected are (on their own and as such a value), and nothing crashes or hangs.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/CampaignsUpdateData.h"
#include "content/Quiz.h"
#include "content/User.h"
#include "content/UserRegistrationData.h"
#include "tests/support/JsonCases.h"

namespace {

struct Reader {
    const char* name;
    std::function<bool(const std::string&)> ok;
};

const std::vector<Reader>& readers() {
    static const std::vector<Reader> r = {
        {"catalogue", [](const std::string& t) { return CampaignsUpdateData::Read(t).ok(); }},
        {"question file", [](const std::string& t) { return Quiz::Read(t).ok(); }},
        {"player record", [](const std::string& t) { return User::Read(t).ok(); }},
        {"sign-up form", [](const std::string& t) { return UserRegistrationData::Read(t).ok(); }},
    };
    return r;
}

TEST(JsonTestSuite, ReadersAcceptAndRejectAsTheSuiteSays) {
    for (const auto& [name, text, verdict] : qb::test::jsonSuite()) {
        const std::string wrapped = "{\"x\":" + text + "}";
        for (const Reader& r : readers()) {
            const bool alone = r.ok(text);
            const bool inside = r.ok(wrapped);
            if (verdict == 'y') {
                EXPECT_TRUE(inside) << r.name << " refused " << name;
            } else if (verdict == 'n') {
                EXPECT_FALSE(alone) << r.name << " took " << name;
                EXPECT_FALSE(inside) << r.name << " took " << name << " inside an object";
            }
        }
    }
}

}  // namespace
