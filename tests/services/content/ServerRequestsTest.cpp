// The four requests of the content server, built by ServerRequests and sent to the server.
#include <gtest/gtest.h>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <fstream>

#include "content/ServerRequests.h"
#include "platform/net/HttpClient.h"
#include "services/content/ContentServer.h"
#include "tests/support/TestSupport.h"

namespace {

// The base is given with a trailing slash and read back without it, so each link joined to it has
// exactly one slash at the seam.
TEST(ServerRequests, LinksAreTheTablesOwn) {
    ServerRequests s("http://content.example:8080/");
    EXPECT_EQ(s.baseAddress(), "http://content.example:8080");
    EXPECT_EQ(s.campaignsLink(), "http://content.example:8080/api/v1/campaigns?gameId=2");
    EXPECT_EQ(s.sessionResultLink(), "http://content.example:8080/api/v1/session_result");
    EXPECT_EQ(s.termsLink(), "http://content.example:8080/termsandConditions/");
    EXPECT_EQ(s.privacyLink(), "http://content.example:8080/privacypolicy/");
    EXPECT_EQ(s.voicesBundlesLink(), "http://content.example:8080/distancelearning/voicesbundlesstorage/");

    const auto catalogue = s.campaigns();
    EXPECT_EQ(catalogue.method, qb::HttpMethod::Get);
    EXPECT_TRUE(catalogue.headers.empty());
    const auto report = s.sessionResult("{}");
    EXPECT_EQ(report.method, qb::HttpMethod::Post);
    EXPECT_EQ(report.body, "{}");
    ASSERT_EQ(report.headers.size(), 1u);
    EXPECT_EQ(report.headers[0].name, "Content-Type");
    EXPECT_EQ(report.headers[0].value, "application/json");
    // The builders that take a name give back a result that may be empty, hence the arrow here and
    // the star in the next test.
    EXPECT_EQ(s.voicesBundle("en", "voices")->url,
              "http://content.example:8080/distancelearning/voicesbundlesstorage/en/voices");

    // Each of these would leave the path without a name, point at a folder instead of a file, add
    // a path level or break the line. voicesBundle is tried with the bad name in either place,
    // since both its arguments end up in the path.
    for (auto bad : {"", ".", "..", "a/b", "a\\b", "a\nb"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(s.termsText(bad));
        EXPECT_FALSE(s.privacyText(bad));
        EXPECT_FALSE(s.voicesBundle(bad, "voices"));
        EXPECT_FALSE(s.voicesBundle("en", bad));
    }
}

TEST(ServerRequests, TheServerAnswersEachOfThem) {
    qb::test::TempDir dir;
    // The parent folders are made first because an ofstream creates a file but no folders. Binary
    // mode keeps the bytes as given.
    auto put = [&](const std::string& rel, const std::string& bytes) {
        std::filesystem::create_directories((dir.path() / "root" / rel).parent_path());
        std::ofstream(dir.path() / "root" / rel, std::ios::binary) << bytes;
    };
    put("api/v1/campaigns.json", R"({"campaigns":[]})");
    put("termsandConditions/ar.txt", "شروط");
    put("privacypolicy/ru.txt", "политика");
    // The length is passed because the bytes hold zeros: built from the bare literal, the string
    // would stop after four of the six.
    put("distancelearning/voicesbundlesstorage/en/voices", std::string("PK\3\4\0\0", 6));

    qb::ContentServerOptions o;
    o.root = dir.path() / "root";
    o.reportsDir = dir.path() / "reports";
    o.log = std::make_shared<spdlog::logger>("content", std::make_shared<spdlog::sinks::null_sink_mt>());
    qb::ContentServer server(o);
    ASSERT_TRUE(server.start());

    // The address is asked for only after start has succeeded.
    ServerRequests s(server.url());
    qb::HttpClient client;
    // All five are sent before the first wait, so none depends on an earlier one having finished.
    auto catalogue = client.send(s.campaigns());
    auto report = client.send(s.sessionResult("{\n  \"a\": 1\n}"));
    auto terms = client.send(*s.termsText("ar.txt"));
    auto privacy = client.send(*s.privacyText("ru.txt"));
    auto bundle = client.send(*s.voicesBundle("en", "voices"));
    for (auto* r : {&catalogue, &report, &terms, &privacy, &bundle}) {
        // A request that never finishes ends the test here, before its text or status is looked at
        // below.
        ASSERT_TRUE(client.wait(**r, 10));
        EXPECT_TRUE((*r)->succeeded()) << (*r)->url() << ": " << (*r)->error();
    }
    EXPECT_EQ(catalogue->text(), R"({"campaigns":[]})");
    EXPECT_EQ(report->responseCode(), 201);
    EXPECT_EQ(terms->text(), "شروط");
    EXPECT_EQ(privacy->text(), "политика");
    EXPECT_EQ(bundle->text(), std::string("PK\3\4\0\0", 6));
}

}  // namespace
