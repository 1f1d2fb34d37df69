// quizbingo-content as a program: started by the test on a free loopback port, stopped by a
// signal at the end; fetched from by the curl program and by our client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "platform/net/HttpClient.h"
#include "tests/platform/net/RawHttp.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TestSupport.h"

using namespace qb;
using ::testing::HasSubstr;

namespace {

using qb::test::readFile;
using qb::test::writeFile;

std::string program() { return (test::binaryDir() / "services/content/quizbingo-content").string(); }

// Each test gets its own temporary folder holding the served root, the reports and the logs. A
// test must call launch() before it uses proc or base; launch() can be called again, and the
// folder and its reports then carry over to the next process.
class ContentProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path() / "root";
        writeFile(root / "api/v1/campaigns.json", R"({"logo":"{{BASE_URL}}/media/logo.png"})");
        // The bytes run 0 to 250 and start over, so byte 251 is 0 again. NUL, CR and LF all occur,
        // so text handling or a cut at a NUL would show when the fetched copy is compared. The
        // period of 251 also keeps blocks of 256 bytes from looking alike.
        std::string png(5000, '\0');
        for (size_t i = 0; i < png.size(); ++i) png[i] = static_cast<char>(i % 251);
        writeFile(root / "media/logo.png", png);
        writeFile(root / "termsandConditions/en.txt", "terms\n");
        // Writing the rules here changes nothing by itself; they apply only to a test that passes
        // this file with --faults.
        writeFile(dir.path() / "faults.json", R"({"/termsandConditions/*": {"dropConnection": true}})");
    }

    // Starts the program; false when it did not report its address.
    bool launch(std::vector<std::string> extra = {}) {
        // Port 0 lets the kernel pick a free port, so the real one is known only from the line the
        // program prints.
        std::vector<std::string> argv = {program(), "--root", root.string(), "--port", "0",
                                         "--reports", (dir.path() / "reports").string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        proc = std::make_unique<test::TestProcess>(argv, (dir.path() / "server.log").string());
        if (!proc->started()) return false;
        auto line = proc->readLine(20);  // "quizbingo-content listening on http://127.0.0.1:PORT"
        if (!line) return false;
        const auto at = line->find("http://");
        if (at == std::string::npos) return false;
        base = line->substr(at);
        return true;
    }

    // Without -f curl exits 0 on an HTTP error status too, so the exit check covers only failed
    // transfers. curl's own limit of 10 s ends before the 15 s waits here, so a stuck transfer
    // fails with curl's message.
    std::string curl(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {curlPath, "-sS", "--max-time", "10"};
        argv.insert(argv.end(), args.begin(), args.end());
        test::TestProcess c(argv);
        std::string out = c.readAll(15);
        EXPECT_EQ(c.waitExit(15), 0);
        return out;
    }

    test::TempDir dir;
    std::filesystem::path root;
    std::unique_ptr<test::TestProcess> proc;
    std::string base;
    std::string curlPath = test::findProgram("curl");
};

TEST_F(ContentProgramTest, CurlFetchesAndPosts) {
    if (curlPath.empty()) GTEST_SKIP() << "the curl program is not installed";
    ASSERT_TRUE(launch());

    const auto out = dir.path() / "logo.png";
    // -o sends the body to the file, which leaves only the status from -w on standard output.
    EXPECT_EQ(curl({"-o", out.string(), "-w", "%{http_code}\n", base + "/media/logo.png"}), "200\n");
    EXPECT_EQ(readFile(out), readFile(root / "media/logo.png"));

    // The expected address is the one curl connected to, port included, in place of {{BASE_URL}}.
    EXPECT_EQ(curl({base + "/api/v1/campaigns?gameId=2"}), "{\"logo\":\"" + base + "/media/logo.png\"}");

    // The line breaks and indentation matter: --data-binary sends them unchanged, and the
    // comparison below fails if the server stores a reformatted report.
    const std::string report = "{\n  \"gameName\": \"Tarnvale\"\n}";
    writeFile(dir.path() / "report.json", report);
    const std::string reply = curl({"-H", "Content-Type: application/json", "--data-binary",
                                    "@" + (dir.path() / "report.json").string(), base + "/api/v1/session_result"});
    EXPECT_THAT(reply, HasSubstr("\"stored\""));
    std::vector<std::filesystem::path> stored;
    for (auto& e : std::filesystem::directory_iterator(dir.path() / "reports")) stored.push_back(e.path());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(readFile(stored[0]), report);

    EXPECT_EQ(proc->signalAndWait(SIGTERM, 10), 0);
}

TEST_F(ContentProgramTest, ClientFetchesAndFaultsComeFromFlagsAndFile) {
    // One fault comes from the flag and one from the file, to show that both apply together. The
    // catalogue path matches neither and must still be served.
    ASSERT_TRUE(launch({"--fault", R"(/media/*={"status":503})", "--faults", (dir.path() / "faults.json").string()}));
    HttpClient client;
    auto catalogue = client.get(base + "/api/v1/campaigns?gameId=2");
    auto media = client.get(base + "/media/logo.png");
    auto terms = client.get(base + "/termsandConditions/en.txt");
    for (auto* r : {&catalogue, &media, &terms}) ASSERT_TRUE(client.wait(**r, 10));
    EXPECT_EQ(catalogue->text(), "{\"logo\":\"" + base + "/media/logo.png\"}");
    // A 503 is a full reply with a status, while a dropped connection gives no reply at all, so
    // the client has to report the two differently.
    EXPECT_TRUE(media->isHttpError());
    EXPECT_EQ(media->responseCode(), 503);
    EXPECT_TRUE(terms->isNetworkError());

    EXPECT_EQ(proc->signalAndWait(SIGINT, 10), 0);
    EXPECT_THAT(readFile(dir.path() / "server.log"), HasSubstr("stopping"));
}

TEST_F(ContentProgramTest, BadInvocationsFailWithAMessage) {
    // This is valid JSON, so the failure has to come from checking the type of status, not from
    // parsing.
    writeFile(dir.path() / "broken.json", "{\"/a\": {\"status\": \"soon\"}}");
    struct Case {
        std::string name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"fault file with a wrong value", {"--faults", (dir.path() / "broken.json").string()}},
        {"fault flag without JSON", {"--fault", "/a=nope"}},
        {"port out of range", {"--port", "70000"}},
        {"missing root", {"--root", (dir.path() / "none").string()}},
        {"unknown log level", {"--log-level", "loud"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's arguments go last. For the missing root, --root therefore appears twice, and
        // the later one must win for the program to fail.
        std::vector<std::string> argv = {program(), "--root", root.string(), "--port", "0",
                                         "--reports", (dir.path() / "reports").string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        test::TestProcess p(argv, (dir.path() / "bad.log").string());
        ASSERT_TRUE(p.started());
        const int code = p.waitExit(10);
        EXPECT_GT(code, 0);
        EXPECT_LT(code, 128);  // an exit, not a crash
        EXPECT_FALSE(readFile(dir.path() / "bad.log").empty());
    }
}

TEST_F(ContentProgramTest, ReportsAreWholeAfterAKillDuringAFlood) {
    // Reports posted without pause from four connections while the program is killed, again and
    // again; every file left must be one whole report.
    std::string report = "{\"filler\":\"" + std::string(256 * 1024, 'r') + "\"}";
    // The body is 262157 bytes: 262144 of filler and 13 around it. That size gives a kill a fair
    // chance to land inside a write.
    const std::string request = "POST /api/v1/session_result HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                "Content-Length: " + std::to_string(report.size()) + "\r\n\r\n" + report;
    for (int round = 0; round < 12; ++round) {
        ASSERT_TRUE(launch());
        const int port = std::stoi(base.substr(base.rfind(':') + 1));
        std::atomic<bool> stop{false};
        std::vector<std::thread> posters;
        // The threads use stop, port and request by reference and must be joined before the round
        // ends. An ASSERT that returned before the join would destroy running threads and
        // terminate the test program.
        for (int i = 0; i < 4; ++i)
            posters.emplace_back([&] {
                while (!stop) test::rawExchange(port, request, 0.05);
            });
        // The delay grows from 60 ms in round 0 to 247 ms in round 11, so the kills fall at
        // different points of the work.
        std::this_thread::sleep_for(std::chrono::milliseconds(60 + 17 * round));
        // SIGKILL cannot be caught, so the program gets no chance to finish or tidy up. stop is
        // set only afterwards, which keeps posts coming at the moment of the kill.
        proc->signalAndWait(SIGKILL, 10);
        stop = true;
        for (auto& t : posters) t.join();
    }
    // The folder is never emptied between rounds, so this checks the reports left by all twelve.
    size_t whole = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path() / "reports")) {
        const std::string name = e.path().filename().string();
        if (!name.starts_with("report-")) continue;  // an unfinished one, removed at the next start
        EXPECT_EQ(readFile(e.path()), report) << name;
        ++whole;
    }
    // Without this the loop above would pass on a folder with no finished report.
    EXPECT_GT(whole, 0u);
    // launch() returns once the address is printed, so leftovers must be gone by then for the
    // check below to hold.
    ASSERT_TRUE(launch());
    for (auto& e : std::filesystem::directory_iterator(dir.path() / "reports"))
        EXPECT_TRUE(e.path().filename().string().starts_with("report-")) << e.path();
    EXPECT_EQ(proc->signalAndWait(SIGTERM, 10), 0);
}

}  // namespace
