#pragma once
// A content server serving a small catalogue with its media, and game clients with the content
// pipeline's components on a data folder of their own, for the content pipeline's tests.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "content/AutoUpdateFromApiCtrl.h"
#include "content/UITextHolder.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "platform/json/Json.h"
#include "platform/runtime/App.h"
#include "services/content/ContentServer.h"
#include "tests/support/TestSupport.h"

namespace qb::test {

// The catalogue of the tests: "Alpha" (en, ar; two characters; three questions, pictures and a
// video), "Beta" (en; two questions), both B2B for "Pelv-Tarnvale", and "Gamma" (B2C, dropped).
// Links carry "{{BASE_URL}}".
Json kitCatalogue();

// A tiny PNG of w x h pixels.
std::string pngBytes(int w = 2, int h = 2);

class Site {
public:
    explicit Site(const Json& catalogue = kitCatalogue());
    void setCatalogue(const std::string& text);
    void put(const std::string& rel, const std::string& bytes);
    const std::string& url() const { return url_; }
    ContentServer& server() { return *server_; }
    std::size_t requestCount() const { return server_->seenRequests().size(); }
    std::filesystem::path root() const { return dir_.path() / "root"; }

private:
    TempDir dir_;
    std::unique_ptr<ContentServer> server_;
    std::string url_;
};

struct ClientOptions {
    bool launchCheck = false;  // an AutoUpdateFromApiCtrl on the content object
    bool offline = false;
};

class Client {
public:
    Client(const std::string& dataDir, const std::string& baseUrl, ClientOptions options = {});
    ~Client();

    App& app() { return *app_; }
    UpdateAPIManager& manager() { return *UpdateAPIManager::Instance(); }
    UpdateDataParser& parser() { return *UpdateDataParser::Instance(); }
    AutoUpdateFromApiCtrl* launchCheck();
    std::string store() const { return dataDir_ + "/UpdateData"; }

    // Steps 0.02 s frames until the test holds or the simulated seconds are over.
    bool runUntil(const std::function<bool()>& done, double seconds = 300);
    void run(double seconds);
    // Starts a download and runs it to its end (the event); true when the event came.
    bool download(double seconds = 300);

    int finishedEvents = 0;
    bool lastSuccess = false;
    std::string lastReply;
    int connects = 0;

private:
    std::string dataDir_;
    std::unique_ptr<App> app_;
    App::Scope* scope_ = nullptr;
};

// Every file under a folder with its bytes, by path relative to it.
std::map<std::string, std::string> treeOf(const std::filesystem::path& folder);

}  // namespace qb::test
