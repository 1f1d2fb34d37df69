// The HTTP client against the content server on a free loopback port (in-process), a canned
// raw server for replies the content server never gives, and a server we did not write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <fstream>
#include <set>

#include "platform/net/HttpClient.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Log.h"
#include "services/content/ContentServer.h"
#include "tests/platform/net/RawHttp.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TestSupport.h"

using namespace qb;
using ::testing::HasSubstr;

namespace {

using qb::test::readFile;
using qb::test::writeFile;

std::string binaryBytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7) % 256);
    return s;
}

const std::string kTerms = "Terms of use\nشروط الاستخدام\n";

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path() / "root";
        writeFile(root / "termsandConditions/en.txt", kTerms);
        writeFile(root / "media/pic.png", binaryBytes(1000));
        writeFile(root / "api/v1/campaigns.json", R"({"campaigns":[]})");
        ContentServerOptions o;
        o.root = root;
        o.reportsDir = dir.path() / "reports";
        o.log = std::make_shared<spdlog::logger>("content", capture);
        server = std::make_unique<ContentServer>(o);
        ASSERT_TRUE(server->start());
    }

    std::string url(const std::string& path) const { return server->url() + path; }

    std::shared_ptr<HttpRequest> run(HttpRequestOptions o) {
        auto r = client.send(std::move(o));
        EXPECT_TRUE(client.wait(*r, 10)) << r->url();
        return r;
    }
    std::shared_ptr<HttpRequest> get(const std::string& link) {
        HttpRequestOptions o;
        o.url = link;
        return run(o);
    }

    test::TempDir dir;
    std::filesystem::path root;
    std::shared_ptr<LogCapture> capture = std::make_shared<LogCapture>();
    std::unique_ptr<ContentServer> server;
    HttpClient client;  // declared last: gone before the server stops
};

TEST_F(HttpClientTest, GetsTextAndBytes) {
    auto text = get(url("/termsandConditions/en.txt"));
    EXPECT_TRUE(text->succeeded());
    EXPECT_EQ(text->responseCode(), 200);
    EXPECT_EQ(text->text(), kTerms);
    EXPECT_EQ(text->error(), "");
    EXPECT_EQ(text->downloadProgress(), 1.0);

    auto bytes = get(url("/media/pic.png"));
    ASSERT_TRUE(bytes->succeeded());
    const std::string want = binaryBytes(1000);
    ASSERT_EQ(bytes->bytes().size(), want.size());
    EXPECT_TRUE(std::equal(bytes->bytes().begin(), bytes->bytes().end(),
                           reinterpret_cast<const std::uint8_t*>(want.data())));
    EXPECT_EQ(bytes->responseHeader("content-type").value_or(""), "image/png");
}

TEST_F(HttpClientTest, PostIsStoredByteForByteWithOnlyItsHeader) {
    const std::string report = "{\n  \"language\": \"ar\",\n  \"campaign\": \"حملة\",\n  \"totalPlayTime\": null\n}";
    HttpRequestOptions o;
    o.method = HttpMethod::Post;
    o.url = url("/api/v1/session_result");
    o.body = report;
    o.headers = {{"Content-Type", "application/json"}};
    auto r = run(o);
    ASSERT_TRUE(r->succeeded()) << r->error();
    EXPECT_EQ(r->responseCode(), 201);
    EXPECT_EQ(r->uploadProgress(), 1.0);

    auto reply = nlohmann::json::parse(r->text());
    EXPECT_EQ(reply["status"], "stored");
    const auto stored = server->reportsDir() / reply["file"].get<std::string>();
    EXPECT_EQ(readFile(stored), report);

    // The server saw the one header the request names, beside the protocol's own.
    auto seen = server->seenRequests();
    ASSERT_FALSE(seen.empty());
    std::set<std::string> names;
    std::string contentType;
    for (const auto& [k, v] : seen.back().headers) {
        if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT") continue;  // httplib's own
        names.insert(k);
        if (k == "Content-Type") contentType = v;
    }
    EXPECT_EQ(contentType, "application/json");
    EXPECT_EQ(names, (std::set<std::string>{"Host", "Content-Length", "Content-Type"}));
}

TEST_F(HttpClientTest, HttpErrorStatusSetsTheHttpErrorFlag) {
    auto r = get(url("/media/missing.png"));
    EXPECT_TRUE(r->isDone());
    EXPECT_TRUE(r->isHttpError());
    EXPECT_FALSE(r->isNetworkError());
    EXPECT_EQ(r->responseCode(), 404);
    EXPECT_EQ(r->error(), "HTTP/1.1 404 Not Found");
}

TEST_F(HttpClientTest, RefusedConnectionSetsTheNetworkErrorFlag) {
    auto r = get("http://127.0.0.1:" + std::to_string(test::closedPort()) + "/x");
    EXPECT_TRUE(r->isNetworkError());
    EXPECT_FALSE(r->isHttpError());
    EXPECT_EQ(r->responseCode(), 0);
    EXPECT_FALSE(r->error().empty());
}

TEST_F(HttpClientTest, TotalTimeoutFires) {
    server->faults().set("/media/pic.png", {.delaySeconds = 10});
    HttpRequestOptions o;
    o.url = url("/media/pic.png");
    o.totalTimeoutSeconds = 0.5;
    auto r = run(o);
    EXPECT_TRUE(r->isNetworkError());
    EXPECT_THAT(r->error(), HasSubstr("timed out"));
}

// Finishing in poll: one poll() ends even a slow reply, so that a simulation gets it in the
// frame after it asked whatever the machine's speed.
TEST_F(HttpClientTest, FinishingInPollEndsEveryRunningRequestInOnePoll) {
    HttpSettings s = client.settings();
    s.finishInPoll = true;
    client.setSettings(s);
    server->faults().set("/media/pic.png", {.delaySeconds = 0.3});
    HttpRequestOptions slow;
    slow.url = url("/media/pic.png");
    auto a = client.send(slow);
    auto b = client.send([&] {
        HttpRequestOptions o;
        o.url = url("/termsandConditions/en.txt");
        return o;
    }());
    // Many receive buffers long: the one poll drains it to the end.
    const std::string big = binaryBytes(3u << 20);
    writeFile(root / "media/big.bin", big);
    auto c = client.send([&] {
        HttpRequestOptions o;
        o.url = url("/media/big.bin");
        return o;
    }());
    client.poll();
    EXPECT_TRUE(a->isDone());
    EXPECT_TRUE(b->isDone());
    EXPECT_TRUE(a->succeeded()) << a->error();
    EXPECT_EQ(b->text(), kTerms);
    ASSERT_TRUE(c->isDone());
    EXPECT_TRUE(c->text() == big) << c->text().size() << " bytes of " << big.size();
}

TEST(HttpClient, OtherSchemesAreRefusedWithoutARequest) {
    test::CannedServer canned("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    const std::string hostPort = "127.0.0.1:" + std::to_string(canned.port());
    HttpClient client;
    for (const std::string& link : std::vector<std::string>{"ftp://" + hostPort + "/x", "file:///etc/passwd", "gopher://" + hostPort + "/",
                                   "no link at all", ""}) {
        SCOPED_TRACE(link);
        auto r = client.get(link);
        EXPECT_TRUE(r->isDone());  // at once, before any poll
        EXPECT_TRUE(r->isNetworkError());
        EXPECT_FALSE(r->error().empty());
        int calls = 0;
        r->onDone([&](HttpRequest&) { ++calls; });
        EXPECT_EQ(calls, 0);
        client.poll();
        client.poll();
        EXPECT_EQ(calls, 1);
    }
    EXPECT_EQ(canned.connections(), 0);
    // The same server over http is reached, so the refusals above were the scheme's.
    auto ok = client.get(canned.url());
    ASSERT_TRUE(client.wait(*ok, 10));
    EXPECT_TRUE(ok->succeeded());
}

TEST_F(HttpClientTest, BodyOverTheCapIsCutOffWithAnError) {
    // A reply without a declared length is only caught while it is written.
    test::CannedServer unannounced("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(1000, 'x'));
    struct Case {
        std::string name;
        std::string link;
        size_t cap;
        bool ok;
    };
    const Case cases[] = {
        {"declared length over the cap", url("/media/pic.png"), 999, false},
        {"declared length at the cap", url("/media/pic.png"), 1000, true},
        {"no declared length, over the cap", unannounced.url(), 100, false},
        {"no declared length, at the cap", unannounced.url(), 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequestOptions o;
        o.url = c.link;
        o.maxBodyBytes = c.cap;
        auto r = run(o);
        EXPECT_EQ(r->succeeded(), c.ok) << r->error();
        EXPECT_LE(r->text().size(), c.cap);
        if (!c.ok) {
            EXPECT_TRUE(r->isNetworkError());
            EXPECT_THAT(r->error(), HasSubstr("size cap"));
        }
    }
}

TEST_F(HttpClientTest, AbortStopsARequest) {
    server->faults().set("/media/pic.png", {.delaySeconds = 10});
    auto r = client.get(url("/media/pic.png"));
    int calls = 0;
    r->onDone([&](HttpRequest& q) {
        ++calls;
        EXPECT_EQ(q.error(), "Request aborted");
    });
    client.poll();
    EXPECT_FALSE(r->isDone());
    EXPECT_EQ(client.runningCount(), 1u);
    r->abort();
    EXPECT_TRUE(r->isDone());
    EXPECT_TRUE(r->isNetworkError());
    EXPECT_EQ(client.runningCount(), 0u);
    r->abort();  // harmless once ended
    client.poll();
    client.poll();
    EXPECT_EQ(calls, 1);
    r->release();
    EXPECT_TRUE(r->released());
    EXPECT_TRUE(r->text().empty());
}

TEST_F(HttpClientTest, EveryFaultSwitchBehavesAsNamed) {
    struct Case {
        std::string name;
        ContentFault fault;
        double timeout;
        HttpRequest::Outcome outcome;
        long code;
        size_t bodyBytes;
        std::string error;
    };
    using O = HttpRequest::Outcome;
    const Case cases[] = {
        // A delay longer than the request's patience times it out; a shorter one only delays.
        {"delay, waited out", {.delaySeconds = 0.3}, 10, O::Success, 200, 1000, ""},
        {"delay, not waited out", {.delaySeconds = 10}, 0.3, O::NetworkError, 0, 0, "timed out"},
        {"error status", {.status = 503}, 10, O::HttpError, 503, 0, "HTTP/1.1 503 Service Unavailable"},
        {"cut-off body", {.cutAfterBytes = 10}, 10, O::NetworkError, 200, 10, ""},
        {"dropped connection", {.dropConnection = true}, 10, O::NetworkError, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->faults().set("/media/*", c.fault);
        HttpRequestOptions o;
        o.url = url("/media/pic.png");
        o.totalTimeoutSeconds = c.timeout;
        auto r = run(o);
        EXPECT_EQ(r->outcome(), c.outcome) << r->error();
        EXPECT_EQ(r->responseCode(), c.code);
        if (c.outcome != O::HttpError) {
            EXPECT_EQ(r->text().size(), c.bodyBytes);
        }
        if (!c.error.empty()) {
            EXPECT_THAT(r->error(), HasSubstr(c.error));
        }
        // Other paths are untouched, and so is this one once the fault is cleared.
        EXPECT_TRUE(get(url("/termsandConditions/en.txt"))->succeeded());
        server->faults().clearAll();
        EXPECT_TRUE(get(url("/media/pic.png"))->succeeded());
    }
}

TEST_F(HttpClientTest, RedirectsAreBoundedAndStayOnHttp) {
    test::CannedServer toFile("HTTP/1.1 302 Found\r\nLocation: " + url("/media/pic.png") + "\r\nContent-Length: 0\r\n\r\n");
    test::CannedServer toFtp("HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n\r\n");
    test::CannedServer loop("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");

    auto followed = get(toFile.url());
    EXPECT_TRUE(followed->succeeded()) << followed->error();
    EXPECT_EQ(followed->text().size(), 1000u);

    auto ftp = get(toFtp.url());
    EXPECT_TRUE(ftp->isNetworkError());

    auto endless = get(loop.url());
    EXPECT_TRUE(endless->isNetworkError());
    EXPECT_EQ(loop.connections(), static_cast<int>(client.settings().maxRedirects) + 1);
}

TEST_F(HttpClientTest, ARequestWhosePointerWasDroppedStillEnds) {
    std::string reply;
    client.post(url("/api/v1/session_result"), "{}", {{"Content-Type", "application/json"}})
        ->onDone([&](HttpRequest& r) { reply = r.text(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (reply.empty() && std::chrono::steady_clock::now() < deadline) {
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_THAT(reply, HasSubstr("stored"));
    EXPECT_EQ(client.runningCount(), 0u);
}

TEST_F(HttpClientTest, RejectsHeaderInjection) {
    struct Case {
        const char* name;
        HttpHeader header;
    };
    const Case cases[] = {
        {"a line break in the value", {"X-Note", "a\r\nX-Evil: 1"}},
        {"a bare newline in the value", {"X-Note", "a\nX-Evil: 1"}},
        {"a NUL in the value", {"X-Note", std::string("a\0b", 3)}},
        {"a line break in the name", {"X-Evil: 1\r\nX-Note", "a"}},
        {"a colon in the name", {"X-Evil:1", "a"}},
        {"a space in the name", {"X Note", "a"}},
        {"an empty name", {"", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = client.get(url("/media/pic.png"), {c.header});
        EXPECT_TRUE(r->isDone());  // refused at once, never handed to the transfer
        EXPECT_TRUE(r->isNetworkError());
        EXPECT_THAT(r->error(), HasSubstr("Invalid request header"));
    }
    // A clean request through the same client reaches the server, and is the only one it saw.
    auto clean = run({.url = url("/media/pic.png"), .headers = {{"X-Note", "a"}}});
    EXPECT_TRUE(clean->succeeded()) << clean->error();
    const auto seen = server->seenRequests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/media/pic.png");
}

TEST_F(HttpClientTest, ClientGoneEndsItsRequests) {
    server->faults().set("/media/pic.png", {.delaySeconds = 10});
    std::shared_ptr<HttpRequest> r;
    int calls = 0;
    {
        HttpClient shortLived;
        r = shortLived.get(url("/media/pic.png"));
        shortLived.poll();
        EXPECT_FALSE(r->isDone());
    }
    EXPECT_TRUE(r->isDone());
    EXPECT_TRUE(r->isNetworkError());
    EXPECT_EQ(r->error(), "HTTP client closed");
    r->onDone([&](HttpRequest&) { ++calls; });  // nothing left to call it; must not touch the client
    r->abort();                                  // ended already: keeps its outcome
    EXPECT_EQ(r->error(), "HTTP client closed");
    client.poll();
    EXPECT_EQ(calls, 0);
}

// A routine waits for a request in an App that pumps its client once a frame.
class Fetcher : public Component {
public:
    std::string link;
    bool done = false;
    long code = 0;
    Routine fetch() {
        auto r = app().service<HttpClient>().get(link);
        co_await untilDone(r);
        code = r->responseCode();
        done = true;
    }
};

TEST_F(HttpClientTest, ARoutineWaitsForARequest) {
    App app;
    auto& f = app.createObject("fetcher").add<Fetcher>();
    f.link = url("/termsandConditions/en.txt");
    f.startRoutine(f.fetch());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!f.done && std::chrono::steady_clock::now() < deadline) {
        app.step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(f.done);
    EXPECT_EQ(f.code, 200);
}

TEST(HttpClient, FetchesFromAServerWeDidNotWrite) {
    const std::string python = test::findProgram("python3");
    if (python.empty()) GTEST_SKIP() << "python3 is not installed: no outside server to fetch from";
    test::TempDir dir;
    writeFile(dir.path() / "hello.txt", "hello from elsewhere\n");
    test::TestProcess py({python, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", dir.str()},
                         (dir.path() / "py.log").string());
    ASSERT_TRUE(py.started());
    // "Serving HTTP on 127.0.0.1 port 12345 (http://127.0.0.1:12345/) ..."
    auto line = py.readLine(20);
    if (!line) GTEST_SKIP() << "python3 -m http.server did not start";
    const auto at = line->find(" port ");
    ASSERT_NE(at, std::string::npos) << *line;
    const int port = std::stoi(line->substr(at + 6));

    HttpClient client;
    auto ok = client.get("http://127.0.0.1:" + std::to_string(port) + "/hello.txt");
    auto missing = client.get("http://127.0.0.1:" + std::to_string(port) + "/nothing.txt");
    ASSERT_TRUE(client.wait(*ok, 10));
    ASSERT_TRUE(client.wait(*missing, 10));
    EXPECT_EQ(ok->text(), "hello from elsewhere\n");
    EXPECT_TRUE(missing->isHttpError());
    EXPECT_EQ(missing->error(), "HTTP/1.0 404 File not found");
}

}  // namespace
