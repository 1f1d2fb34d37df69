// The content server core in-process, spoken to with raw requests so that nothing between the
// test and the server tidies a path or a header.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <fstream>

#include "platform/runtime/Log.h"
#include "services/content/ContentFaults.h"
#include "services/content/ContentServer.h"
#include "services/content/RequestPath.h"
#include "tests/platform/net/RawHttp.h"
#include "tests/support/TestSupport.h"

using namespace qb;
using ::testing::HasSubstr;

namespace {

using qb::test::writeFile;

// The body starts after the first empty line, whose four characters are skipped. A reply without
// one gives an empty body, so a comparison fails instead of reading past the end.
std::string bodyOf(const std::string& reply) {
    const auto at = reply.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : reply.substr(at + 4);
}

class ContentServerTest : public ::testing::Test {
protected:
    // The secret lies beside the root and not in it, and a link inside the root points to it, so
    // both a climbing path and a followed link would bring it to light. The catalogue holds the
    // address marker twice, once with a path behind it and once alone.
    void SetUp() override {
        root = dir.path() / "root";
        writeFile(root / "api/v1/campaigns.json", R"({"logo":"{{BASE_URL}}/media/logo.png","n":"{{BASE_URL}}"})");
        writeFile(root / "media/logo.png", "PNG");
        writeFile(root / "privacypolicy/en.txt", "privacy");
        writeFile(root / "distancelearning/voicesbundlesstorage/en/voices", "bundle");
        writeFile(dir.path() / "secret.txt", "secret");
        std::filesystem::create_symlink(dir.path() / "secret.txt", root / "media/link.txt");
        start(dir.path() / "reports");
    }

    // The old server is destroyed before the new one is made, so two never run at once. The
    // capture is shared by all of them, which means that log counts add up over a restart. The
    // assertion at the end leaves only this function when it fails, not the test that called it.
    void start(const std::filesystem::path& reports, std::string baseUrl = "") {
        server.reset();
        ContentServerOptions o;
        o.root = root;
        o.reportsDir = reports;
        o.maxReportBytes = 1000;
        o.baseUrl = std::move(baseUrl);
        o.log = std::make_shared<spdlog::logger>("content", capture);
        server = std::make_unique<ContentServer>(o);
        ASSERT_TRUE(server->start());
    }

    std::string exchange(const std::string& request) { return test::rawExchange(server->port(), request); }
    // The target goes into the request line as it is. "Connection: close" makes the server end the
    // connection, so the exchange knows when the reply is complete.
    std::string get(const std::string& target, const std::string& host = "127.0.0.1") {
        return exchange("GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    }
    // The length is the number of bytes in the body, which for Arabic text is more than the number
    // of letters.
    std::string post(const std::string& target, const std::string& type, const std::string& body) {
        return exchange("POST " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: " + type +
                        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    // The directory is listed in no particular order, so a test may pick an entry by index only
    // while there is just one.
    std::vector<std::filesystem::path> reports() const {
        std::vector<std::filesystem::path> out;
        for (auto& e : std::filesystem::directory_iterator(server->reportsDir())) out.push_back(e.path());
        return out;
    }

    // Members are destroyed from the last to the first, so the server goes before the log it
    // writes to and the folder it serves from.
    test::TempDir dir;
    std::filesystem::path root;
    std::shared_ptr<LogCapture> capture = std::make_shared<LogCapture>();
    std::unique_ptr<ContentServer> server;
};

TEST_F(ContentServerTest, CatalogueFillsTheBaseAddress) {
    // The address the client used comes back in the catalogue, so the links work from wherever the
    // server was reached.
    auto reply = get("/api/v1/campaigns?gameId=2", "127.0.0.1:4321");
    EXPECT_EQ(test::statusOf(reply), 200);
    EXPECT_EQ(bodyOf(reply), R"({"logo":"http://127.0.0.1:4321/media/logo.png","n":"http://127.0.0.1:4321"})");

    // A Host header that is not a plain host:port is not echoed into the catalogue.
    reply = get("/api/v1/campaigns?gameId=2", "evil\"}");
    // Had the quote and brace of the header been copied, they would have ended the JSON string
    // early. The server falls back on its own address.
    EXPECT_THAT(bodyOf(reply), HasSubstr("\"" + server->url() + "/media/logo.png\""));

    // A configured address wins over the Host header. Its closing slash has to go, or the link
    // would read "//media".
    start(dir.path() / "reports", "https://content.example/");
    EXPECT_EQ(bodyOf(get("/api/v1/campaigns?gameId=2")),
              R"({"logo":"https://content.example/media/logo.png","n":"https://content.example"})");
}

TEST_F(ContentServerTest, ServesFilesUnderTheRoot) {
    struct Case {
        std::string target;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"/media/logo.png", 200, "PNG"},
        {"/privacypolicy/en.txt", 200, "privacy"},
        {"/distancelearning/voicesbundlesstorage/en/voices", 200, "bundle"},
        {"/media/nothing.png", 404, ""},
        {"/media/", 404, ""},                       // a folder is no file
        {"/media", 404, ""},
        {"/api/v1/campaigns", 400, ""},             // the catalogue wants its gameId
        {"/api/v1/campaigns?gameId=x", 400, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto reply = get(c.target);
        EXPECT_EQ(test::statusOf(reply), c.status);
        // The body of an error reply is left open; only the status is fixed for those cases.
        if (c.status == 200) {
            EXPECT_EQ(bodyOf(reply), c.body);
        }
    }
    // The file is removed while the server runs, and the next request must notice it without a
    // restart.
    std::filesystem::remove(root / "api/v1/campaigns.json");
    EXPECT_EQ(test::statusOf(get("/api/v1/campaigns?gameId=2")), 404);
}

// The targets climb out in plain form, percent-encoded in either case, half encoded, with
// backslashes and through a link. Others start with a double slash or no slash, or hold a zero
// byte. An encoded dot or slash has to be judged after decoding, where "%2e%2e" is the same as
// "..".
TEST_F(ContentServerTest, NothingOutsideTheRootIsServed) {
    const std::string targets[] = {
        "/../secret.txt",
        "/media/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/media/%2E%2E/%2e%2e/secret.txt",
        "/media/..%2f..%2fsecret.txt",
        "/.%2e/secret.txt",
        "//etc/passwd",
        "/%2Fetc/passwd",
        "/media/.\\..\\secret.txt",
        "/media/%00logo.png",
        "/./media/logo.png",
        "etc/passwd",
        "http://127.0.0.1/../secret.txt",
        "/media/link.txt",  // a link inside the root to a file outside it
    };
    for (const auto& t : targets) {
        SCOPED_TRACE(t);
        auto reply = get(t);
        const int status = test::statusOf(reply);
        // Both answers are fine: 400 for a path refused by its form and 404 for one that leads to
        // nothing served.
        EXPECT_TRUE(status == 400 || status == 404) << reply;
        // Many targets contain the word themselves, so this also forbids an error page that
        // repeats the requested path.
        EXPECT_THAT(reply, ::testing::Not(HasSubstr("secret")));
    }
    // At least one log line for each target, the link included, so that no refusal goes by in
    // silence.
    EXPECT_GE(capture->count("refused GET"), std::size(targets));
}

// A method the server knows but does not accept on a path gives 405 and must name the accepted
// ones in Allow. A method it does not know at all gives 501, without that header.
TEST_F(ContentServerTest, MethodsAndContentTypesAreChecked) {
    struct Case {
        std::string request;
        int status;
        std::string allow;
    };
    const std::string h = " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    const Case cases[] = {
        {"PUT /media/logo.png" + h + "Content-Length: 1\r\n\r\nx", 405, "GET, HEAD"},
        {"DELETE /media/logo.png" + h + "\r\n", 405, "GET, HEAD"},
        {"OPTIONS /media/logo.png" + h + "\r\n", 405, "GET, HEAD"},
        {"POST /media/logo.png" + h + "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}", 405, "GET, HEAD"},
        {"GET /api/v1/session_result" + h + "\r\n", 405, "POST"},
        {"BREW /media/logo.png" + h + "\r\n", 501, ""},
        {"HEAD /media/logo.png" + h + "\r\n", 200, ""},
    };
    for (const auto& c : cases) {
        // The search starts at index 6. For PUT, whose own space is at index 3, it finds the space
        // behind the path and the trace shows both; for DELETE the space at index 6 ends it, and
        // the trace shows the method alone.
        SCOPED_TRACE(c.request.substr(0, c.request.find(' ', 6)));
        auto reply = exchange(c.request);
        EXPECT_EQ(test::statusOf(reply), c.status) << reply;
        if (!c.allow.empty()) {
            EXPECT_THAT(reply, HasSubstr("Allow: " + c.allow + "\r\n"));
        }
    }
    EXPECT_TRUE(capture->contains("refused BREW"));
}

TEST_F(ContentServerTest, ReportsAreStoredWholeOrRefused) {
    // Line breaks, indentation, a non-ASCII letter and "2.0" would not all survive parsing and
    // writing out again, so this text shows whether the bytes are stored as they came.
    const std::string report = "{\n  \"a\": \"ع\",\n  \"b\": [1, 2.0]\n}";
    auto reply = post("/api/v1/session_result", "application/json; charset=utf-8", report);
    // The charset parameter after the media type must not lead to a refusal.
    ASSERT_EQ(test::statusOf(reply), 201) << reply;
    auto answer = nlohmann::json::parse(bodyOf(reply));
    EXPECT_EQ(answer["status"], "stored");
    EXPECT_EQ(answer["bytes"], report.size());
    auto stored = reports();
    ASSERT_EQ(stored.size(), 1u);
    // The answer gives only the file's name, so the path on the server does not reach the client.
    EXPECT_EQ(stored[0].filename().string(), answer["file"].get<std::string>());
    std::ifstream in(stored[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), report);

    // Each report gets its own file.
    EXPECT_EQ(test::statusOf(post("/api/v1/session_result", "application/json", "{}")), 201);
    EXPECT_EQ(reports().size(), 2u);

    struct Case {
        std::string name;
        std::string request;
        int status;
    };
    const std::string head = "POST /api/v1/session_result HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    // The limit is 1000 bytes. The chunked body has no declared length and sends hex 3e8, which is
    // 1000, and then 1 more, so the server has to count while it reads. The request with Expect
    // sends no body at all: it must be refused from its declared 5000 bytes, or both sides would
    // wait.
    const Case refusals[] = {
        {"not JSON", head + "Content-Type: application/json\r\nContent-Length: 5\r\n\r\nhello", 400},
        {"wrong type", head + "Content-Type: text/plain\r\nContent-Length: 2\r\n\r\n{}", 415},
        {"no type", head + "Content-Length: 2\r\n\r\n{}", 415},
        {"declared too large", head + "Content-Type: application/json\r\nContent-Length: 1001\r\n\r\n" + std::string(1001, ' '), 413},
        {"chunked too large", head + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                  "3e8\r\n" + std::string(1000, ' ') + "\r\n1\r\n \r\n0\r\n\r\n", 413},
        {"expect, too large", head + "Content-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: 5000\r\n\r\n", 413},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        auto r = exchange(c.request);
        EXPECT_EQ(test::statusOf(r), c.status) << r;
    }
    // Still the two files from above: a refused report may leave nothing behind, not even a part.
    EXPECT_EQ(reports().size(), 2u);
    EXPECT_GE(capture->count("refused POST"), std::size(refusals));
}

TEST_F(ContentServerTest, ReportsInsideTheRootAreNotServed) {
    // Places the reports where a plain file lookup under the root would find them.
    start(root / "reports");
    auto reply = post("/api/v1/session_result", "application/json", R"({"private":true})");
    ASSERT_EQ(test::statusOf(reply), 201);
    const std::string file = nlohmann::json::parse(bodyOf(reply))["file"];
    // The file exists at this very path, so the 404 can come only from a rule that keeps the
    // reports folder out.
    EXPECT_EQ(test::statusOf(get("/reports/" + file)), 404);
}

TEST_F(ContentServerTest, AFaultOnAReportDropsNothingElse) {
    // The fault is set for one path, on a server that is already running.
    server->faults().set("/api/v1/session_result", {.status = 503});
    EXPECT_EQ(test::statusOf(post("/api/v1/session_result", "application/json", "{}")), 503);
    // The fault has to answer before the report is stored, since a client that gets a 503 may send
    // it again and would then leave two.
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(test::statusOf(get("/media/logo.png")), 200);
}

TEST_F(ContentServerTest, StopsPromptlyWithAConnectionKeptOpen) {
    // A client that keeps its connection alive must not hold the stop for the keep-alive time;
    // the test's own timeout is the bound.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(server->port()));
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Without "Connection: close", HTTP/1.1 keeps the connection open after the reply.
    const std::string req = "GET /media/logo.png HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(::send(s, req.data(), req.size(), 0), static_cast<ssize_t>(req.size()));
    char buf[512];
    // Waiting for the reply makes sure that the server has taken the connection and is holding it
    // idle when the stop comes. Without it, the stop could run before there was anything to hold
    // it up.
    ASSERT_GT(::recv(s, buf, sizeof buf, 0), 0);
    // The client's socket is still open here and is closed only at the end, so the server has to
    // end the connection from its side.
    server->stop();
    EXPECT_FALSE(server->running());
    ::close(s);
}

TEST(RequestPath, Checks) {
    struct Case {
        std::string path;
        bool ok;
        std::vector<std::string> segments;
    };
    // A slash at the end leaves an empty last segment, so "/a/" stays distinct from "/a". Dots are
    // refused only when they make up a whole segment, which is why "a..b" and ".hidden" pass. The
    // path with a zero byte is built with its length, as a plain literal would end at that byte.
    const Case cases[] = {
        {"/", true, {""}},
        {"/a/b.png", true, {"a", "b.png"}},
        {"/a/", true, {"a", ""}},
        {"/a..b/c", true, {"a..b", "c"}},
        {"/.hidden", true, {".hidden"}},
        {"", false, {}},
        {"a/b", false, {}},
        {"/a/../b", false, {}},
        {"/..", false, {}},
        {"/./a", false, {}},
        {"/a//b", false, {}},
        {"//a", false, {}},
        {"/a\\b", false, {}},
        {std::string("/a\0b", 4), false, {}},
        {"/a\x7f", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto p = RequestPath::parse(c.path);
        EXPECT_EQ(p.ok(), c.ok) << p.why();
        if (c.ok) {
            EXPECT_EQ(p.segments(), c.segments);
        }
    }
    EXPECT_TRUE(isWithin("/a/b/c", "/a/b"));
    EXPECT_TRUE(isWithin("/a/b", "/a/b"));
    // The folder has to match by whole names: "/a/b" is a prefix of the text "/a/bc" but not one
    // of its parents.
    EXPECT_FALSE(isWithin("/a/bc", "/a/b"));
    EXPECT_FALSE(isWithin("/a", "/a/b"));
}

TEST(ContentFaults, PatternsAndJson) {
    ContentFaults f;
    // The patterns overlap on purpose, and the narrowest one that fits must answer.
    // "/media/big/b.png" fits three of them and gets 502 from the longest; "/media/a.png" gets 503
    // from its exact entry.
    f.set("*", {.status = 500});
    f.set("/media/*", {.status = 501});
    f.set("/media/big/*", {.status = 502});
    f.set("/media/a.png", {.status = 503});
    EXPECT_EQ(f.match("/media/a.png")->status, 503);
    EXPECT_EQ(f.match("/media/big/b.png")->status, 502);
    EXPECT_EQ(f.match("/media/b.png")->status, 501);
    EXPECT_EQ(f.match("/other")->status, 500);
    // Takes away the entry stored under exactly this text. The narrower patterns stay, but none of
    // them fits "/other".
    f.clear("*");
    EXPECT_FALSE(f.match("/other"));

    std::vector<ContentFaults::Entry> out;
    std::string error;
    ASSERT_TRUE(ContentFaults::parseJson(
        R"({"/a": {"delaySeconds": 0.5, "status": 503}, "/b/*": {"cutAfterBytes": 10, "dropConnection": true}})", out, error))
        << error;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].first, "/a");
    EXPECT_EQ(out[0].second.delaySeconds, 0.5);
    EXPECT_EQ(out[0].second.status, 503);
    EXPECT_EQ(out[1].second.cutAfterBytes, 10u);
    EXPECT_TRUE(out[1].second.dropConnection);

    // Each text breaks one rule: broken JSON, a list at the top, a path without its slash, a fault
    // that is no object, a status out of range, negative numbers, a number for a flag, and a key
    // that does not exist. An unknown key is an error so that a misspelt fault does not pass as no
    // fault.
    for (const char* bad : {"[", "[]", R"({"a": {}})", R"({"/a": 5})", R"({"/a": {"status": 42}})",
                            R"({"/a": {"delaySeconds": -1}})", R"({"/a": {"cutAfterBytes": -3}})",
                            R"({"/a": {"dropConnection": 1}})", R"({"/a": {"sloth": true}})"}) {
        SCOPED_TRACE(bad);
        // Emptied first, so that the last check shows that a failed parse leaves no entries
        // behind.
        out.clear();
        EXPECT_FALSE(ContentFaults::parseJson(bad, out, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
