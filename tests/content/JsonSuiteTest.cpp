// The record readers over the public JSON conformance suite: texts that must be accepted are
// (as the value of a key no record knows, which every reader passes over), texts that must be
// rejected are (on their own and as such a value), and nothing crashes or hangs.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/CampaignsUpdateData.h"
#include "content/Quiz.h"
#include "content/User.h"
#include "content/UserRegistrationData.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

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
    const fs::path dir = qb::test::testdataDir() / "JSONTestSuite/test_parsing";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 300u);
    int accepted = 0, rejected = 0, either = 0;
    for (const fs::path& p : files) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        const std::string text = s.str();
        const std::string wrapped = "{\"x\":" + text + "}";
        const std::string name = p.filename().string();
        const char kind = name[0];
        for (const Reader& r : readers()) {
            const bool alone = r.ok(text);
            const bool inside = r.ok(wrapped);
            if (kind == 'y') {
                EXPECT_TRUE(inside) << r.name << " refused " << name;
            } else if (kind == 'n') {
                EXPECT_FALSE(alone) << r.name << " took " << name;
                EXPECT_FALSE(inside) << r.name << " took " << name << " inside an object";
            }
        }
        (kind == 'y' ? accepted : kind == 'n' ? rejected : either)++;
    }
    EXPECT_GT(accepted, 90);
    EXPECT_GT(rejected, 180);
    EXPECT_GT(either, 30);
}

}  // namespace
