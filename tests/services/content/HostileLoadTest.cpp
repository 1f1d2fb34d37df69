// The content server core under clients that break its bounds: oversized heads, slow and
// silent connections, many connections from one address, a full reports folder. Clients come
// from chosen loopback addresses (127.0.0.x) so that one address's bound can be seen apart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/runtime/Log.h"
#include "services/content/ContentServer.h"
#include "tests/platform/net/RawHttp.h"
#include "tests/support/TestSupport.h"

using namespace qb;
using ::testing::HasSubstr;
using ::testing::Not;
using Clock = std::chrono::steady_clock;

namespace {

using qb::test::connectFrom;
using qb::test::sendAll;

using qb::test::writeFile;

// All the server sends until it closes or `seconds` pass; `closed` tells which.
std::string readUntilClosed(int s, double seconds, bool* closed = nullptr) {
    std::string out;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    char buf[65536];
    if (closed) *closed = false;
    while (Clock::now() < until) {
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0) {
            if (closed) *closed = true;
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

size_t replies(const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("HTTP/1.1 "); at != std::string::npos; at = text.find("HTTP/1.1 ", at + 1)) ++n;
    return n;
}

class HostileLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path() / "root";
        writeFile(root / "api/v1/campaigns.json", R"({"logo":"{{BASE_URL}}/media/logo.png"})");
        writeFile(root / "media/logo.png", "PNG");
    }

    void start(const std::function<void(ContentServerOptions&)>& tune = {}) {
        server.reset();
        ContentServerOptions o;
        o.root = root;
        o.reportsDir = dir.path() / "reports";
        o.log = std::make_shared<spdlog::logger>("content", capture);
        o.log->set_level(spdlog::level::debug);
        if (tune) tune(o);
        server = std::make_unique<ContentServer>(o);
        ASSERT_TRUE(server->start());
    }

    std::string exchange(const std::string& request, double seconds = 3) {
        return test::rawExchange(server->port(), request, seconds);
    }
    std::string get(const std::string& target, const std::string& host = "127.0.0.1") {
        return exchange("GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    }
    int post(const std::string& body) {
        return test::statusOf(exchange("POST /api/v1/session_result HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                       "Content-Type: application/json\r\nContent-Length: " +
                                       std::to_string(body.size()) + "\r\n\r\n" + body));
    }
    std::vector<std::string> storedNames() const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(dir.path() / "reports")) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    test::TempDir dir;
    std::filesystem::path root;
    std::shared_ptr<LogCapture> capture = std::make_shared<LogCapture>();
    std::unique_ptr<ContentServer> server;
};

TEST_F(HostileLoadTest, OversizedHeadsAreRefusedAndNothingAfterThemIsServed) {
    start();
    // Each head is followed on the same connection by an ordinary request; after a refusal the
    // connection ends, so that request must not be answered (it would be answered from the
    // refused head's leftovers otherwise).
    const std::string next = "GET /media/logo.png HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    std::string manyLines;
    for (int i = 0; i < 600; ++i) manyLines += "X-Filler-" + std::to_string(i) + ": " + std::string(50, 'f') + "\r\n";
    struct Case {
        std::string name;
        std::string head;
        int status;
        size_t replies;
    };
    const Case cases[] = {
        {"a header line at the bound", "GET /media/logo.png HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(7990, 'a') + "\r\n\r\n", 200, 2},
        {"a header line over the bound", "GET /media/logo.png HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n", 431, 1},
        {"a header line over httplib's own bound", "GET /media/logo.png HTTP/1.1\r\nX-Big: " + std::string(70000, 'a') + "\r\n\r\n", 431, 1},
        {"a request line over the bound", "GET /media/" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 431, 1},
        {"headers over the bound in all", "GET /media/logo.png HTTP/1.1\r\nHost: x\r\n" + manyLines + "\r\n", 431, 1},
        {"a request line httplib cannot read", "GET /media/logo.png\r\n\r\n", 400, 1},
        {"a path we refuse", "GET /media/../logo.png HTTP/1.1\r\nHost: x\r\n\r\n", 400, 1},
        {"a missing file keeps the connection", "GET /media/none.png HTTP/1.1\r\nHost: x\r\n\r\n", 404, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reply = exchange(c.head + next);
        EXPECT_EQ(test::statusOf(reply), c.status) << reply.substr(0, 200);
        EXPECT_EQ(replies(reply), c.replies) << reply.substr(0, 400);
    }
    EXPECT_EQ(capture->count("refused a request from 127.0.0.1"), 4u);
    EXPECT_TRUE(capture->contains("a header line is over 8000 bytes"));
}

TEST_F(HostileLoadTest, OnlyTheLatestRequestKeepsItsHeaders) {
    start();
    const std::string big(7000, 'h');
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(test::statusOf(exchange("GET /media/logo.png HTTP/1.1\r\nHost: x\r\nX-Big: " + big + "\r\nConnection: close\r\n\r\n")), 200);
    const auto seen = server->seenRequests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].headers.empty());
    EXPECT_TRUE(seen[1].headers.empty());
    EXPECT_FALSE(seen[2].headers.empty());
}

TEST_F(HostileLoadTest, SlowAndSilentClientsDoNotStarveAnOrdinaryRequest) {
    start([](ContentServerOptions& o) { o.requestMs = 1500; });
    // 300 clients from ten addresses (30 each, within the per-address bound) each send part of
    // a head and then nothing, more than enough to hold every worker of a server that gives a
    // worker to each connection.
    std::vector<int> slow;
    for (int i = 0; i < 300; ++i) {
        const int s = connectFrom(server->port(), 2 + i % 10);
        ASSERT_GE(s, 0);
        sendAll(s, i % 2 ? "GET /media/logo.png HTTP/1.1\r\nHo" : "POST /api/v1/session_result HTTP/1.1\r\nHost: x\r\n");
        slow.push_back(s);
    }
    const auto begin = Clock::now();
    const std::string reply = get("/media/logo.png");
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    EXPECT_EQ(test::statusOf(reply), 200);
    // A starved request would wait for the slow ones' 1.5 s deadline; the margin below it is for
    // a machine under load.
    EXPECT_LT(seconds, 1.2);

    // The slow ones are cut at the request deadline with a 408, and the connection ends.
    bool closed = false;
    const std::string cut = readUntilClosed(slow[0], 4, &closed);
    EXPECT_EQ(test::statusOf(cut), 408) << cut;
    EXPECT_TRUE(closed);
    for (int s : slow) ::close(s);
    EXPECT_TRUE(capture->contains("the request did not arrive whole within 1500 ms"));
}

TEST_F(HostileLoadTest, ABodySentSlowlyEndsAtTheRequestDeadline) {
    start([](ContentServerOptions& o) { o.requestMs = 600; });
    const int s = connectFrom(server->port(), 1);
    ASSERT_GE(s, 0);
    sendAll(s, "POST /api/v1/session_result HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{");
    // A byte every 100 ms keeps each read's own wait short; only the deadline ends it.
    const auto begin = Clock::now();
    bool closed = false;
    std::string reply;
    while (!closed && Clock::now() - begin < std::chrono::seconds(4)) {
        sendAll(s, " ");
        reply += readUntilClosed(s, 0.1, &closed);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    ::close(s);
    EXPECT_TRUE(closed);
    EXPECT_LT(seconds, 2.0);
    EXPECT_EQ(test::statusOf(reply), 400) << reply;
    EXPECT_TRUE(storedNames().empty());
}

TEST_F(HostileLoadTest, OneAddressHoldsAtMostItsShareOfConnections) {
    start([](ContentServerOptions& o) { o.maxConnectionsPerAddress = 4; });
    std::vector<int> held;
    for (int i = 0; i < 4; ++i) held.push_back(connectFrom(server->port(), 2));
    // The loop counts a connection once it has taken it; a request from each shows it has.
    for (int s : held) sendAll(s, "GET /media/logo.png HTTP/1.1\r\nHost: x\r\n\r\n");
    for (int s : held) EXPECT_EQ(test::statusOf(readUntilClosed(s, 0.3)), 200);

    const int fifth = connectFrom(server->port(), 2);
    sendAll(fifth, "GET /media/logo.png HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::string refused = readUntilClosed(fifth, 3);
    ::close(fifth);
    EXPECT_THAT(refused, Not(HasSubstr("PNG")));
    EXPECT_TRUE(capture->contains("refused a connection from 127.0.0.2"));

    const int other = connectFrom(server->port(), 3);
    sendAll(other, "GET /media/logo.png HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(test::statusOf(readUntilClosed(other, 3)), 200);
    ::close(other);

    // A closed connection gives its place back.
    ::close(held.back());
    held.pop_back();
    int status = 0;
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
        const int again = connectFrom(server->port(), 2);
        sendAll(again, "GET /media/logo.png HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        status = test::statusOf(readUntilClosed(again, 1));
        ::close(again);
    }
    EXPECT_EQ(status, 200);
    for (int s : held) ::close(s);
}

TEST_F(HostileLoadTest, TheReportsFolderIsCappedInCountAndBytes) {
    struct Case {
        std::string name;
        std::size_t maxReports;
        std::uint64_t maxBytes;
        std::vector<std::string> bodies;
        std::vector<int> statuses;
    };
    const Case cases[] = {
        {"count", 2, 1000, {"{}", "{}", "{}"}, {201, 201, 507}},
        {"bytes", 10, 10, {"[1,2]", "[3,4]", "5"}, {201, 201, 507}},
        {"one report larger than the cap", 10, 4, {"[1,2,3]"}, {507}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.path() / "reports");
        start([&](ContentServerOptions& o) {
            o.maxReports = c.maxReports;
            o.maxReportsBytes = c.maxBytes;
        });
        std::vector<int> got;
        for (const auto& b : c.bodies) got.push_back(post(b));
        EXPECT_EQ(got, c.statuses);
    }
    EXPECT_TRUE(capture->contains("the reports folder is full"));

    // A restarted server counts what is stored; what a crash left half written is removed.
    std::filesystem::remove_all(dir.path() / "reports");
    writeFile(dir.path() / "reports/report-20260101T000000Z-000001.json", "[1,2,3,45]");
    writeFile(dir.path() / "reports/.report-20260101T000000Z-000002-42.part", "{\"cut");
    start([](ContentServerOptions& o) {
        o.maxReports = 10;
        o.maxReportsBytes = 11;
    });
    EXPECT_EQ(post("12"), 507);  // 10 bytes are stored already
    EXPECT_EQ(post("1"), 201);
    EXPECT_EQ(storedNames().size(), 2u);
    for (const auto& n : storedNames()) {
        EXPECT_TRUE(n.starts_with("report-") && n.ends_with(".json")) << n;
    }
}

TEST_F(HostileLoadTest, TheCatalogueIsFilledOncePerFileChange) {
    start();
    const std::string first = "{\"logo\":\"http://h1:1/media/logo.png\"}";
    for (int i = 0; i < 20; ++i) ASSERT_THAT(get("/api/v1/campaigns?gameId=2", "h1:1"), HasSubstr(first));
    EXPECT_EQ(server->catalogueFills(), 1);

    // Another base address is filled in once as well, and the first stays cached.
    EXPECT_THAT(get("/api/v1/campaigns?gameId=2", "h2:2"), HasSubstr("http://h2:2/media/logo.png"));
    EXPECT_THAT(get("/api/v1/campaigns?gameId=2", "h1:1"), HasSubstr(first));
    EXPECT_EQ(server->catalogueFills(), 2);

    // A changed file is read again, even when its size and time stay the same.
    const auto file = root / "api/v1/campaigns.json";
    const auto when = std::filesystem::last_write_time(file);
    writeFile(file, R"({"icon":"{{BASE_URL}}/media/logo.png"})");
    std::filesystem::last_write_time(file, when);
    EXPECT_THAT(get("/api/v1/campaigns?gameId=2", "h1:1"), HasSubstr("{\"icon\":\"http://h1:1/media/logo.png\"}"));
    EXPECT_EQ(server->catalogueFills(), 3);

    std::filesystem::remove(file);
    EXPECT_EQ(test::statusOf(get("/api/v1/campaigns?gameId=2", "h1:1")), 404);
}

TEST_F(HostileLoadTest, RefusalsLogThePathWithoutItsQuery) {
    start();
    const std::string targets[] = {
        "/media/none.png?token=s3cret",
        "/media/../x?token=s3cret",
        "/api/v1/session_result?token=s3cret",
    };
    for (const auto& t : targets) EXPECT_GE(test::statusOf(get(t)), 400) << t;
    EXPECT_TRUE(capture->contains("/media/none.png"));
    for (const auto& line : capture->lines()) EXPECT_THAT(line.text, Not(HasSubstr("s3cret")));
}

}  // namespace

TEST_F(HostileLoadTest, ManyClientsConnectingAtOnceAreAllTakenWithoutARetry) {
    // Simulated players connect in the same frame. A connection the kernel's queue has no room
    // for is retried only a second later, so a full queue shows as a second's wait.
    start([](ContentServerOptions& o) { o.maxConnectionsPerAddress = 1000; });
    constexpr int kThreads = 12, kEach = 8, kClients = kThreads * kEach;
    std::vector<int> sockets(kClients, -1);
    std::atomic<int> ready{0};
    const auto began = Clock::now();
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                ++ready;
                while (ready < kThreads) std::this_thread::yield();
                for (int i = 0; i < kEach; ++i) {
                    const int s = connectFrom(server->port(), 10 + t);
                    if (s >= 0) sendAll(s, "GET /media/logo.png HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
                    sockets[t * kEach + i] = s;
                }
            });
    }
    int answered = 0;
    for (int s : sockets) {
        if (s < 0) continue;
        answered += test::statusOf(readUntilClosed(s, 3)) == 200;
        ::close(s);
    }
    EXPECT_EQ(answered, kClients);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - began).count(), 0.9);
}
