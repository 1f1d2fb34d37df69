/*
 * Builds a small catalogue with its media, serves it from a real ContentServer on a temporary
 * folder, and runs a game App against that server frame by frame. A Site writes its files first,
 * then starts the server and takes the address from it. A Client gets that address and a data
 * folder that may outlive it, so a later Client can open the same store. The parser's finished
 * event feeds the Client's counters, and download() watches them to learn that a run has ended.
 * Simulated time moves only when a test steps the App, while the server works in real time, so
 * runUntil() has to hold the two together.
 */
#include "tests/content/ContentKit.h"

#include <chrono>
#include <thread>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "content/ContentLinks.h"
#include "content/ServerRequests.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/render/PictureCodec.h"
#include "platform/runtime/SceneObject.h"

namespace qb::test {

namespace {

Json translation(const std::string& lang, const std::string& text) { return {{"language", lang}, {"text", text}}; }

}  // namespace

// Encodes a one-coloured texture with the platform's own codec. The string is built from the byte
// range because a PNG holds zero bytes, which would cut a C string short.
std::string pngBytes(int w, int h) {
    Texture t(w, h, Color::rgba8(200, 30, 30));
    auto png = PictureCodec::encodePng(t);
    return std::string(png.begin(), png.end());
}

Json kitCatalogue() {
    const std::string b = "{{BASE_URL}}/media/";
    // With video false, the background and client tutorial links become empty texts while the
    // server tutorial link stays. Alpha therefore offers bonus.mp4 and client.mp4 in en but not in
    // ar.
    auto campaignLang = [&](const std::string& lang, bool video) {
        return Json{{"language", lang},
                    {"name", "Alpha " + lang},
                    {"logo", b + "logo.png"},
                    {"backgroundImage", b + "bg.jpg"},
                    {"splashScreenImage", b + "splash.png?v=2"},
                    {"tutorBonusGameImage", b + "tutorial.webp"},
                    {"backgroundVideo", video ? b + "bonus.mp4" : ""},
                    {"serverTutorialVideo", b + "server.mp4"},
                    {"clientTutorialVideo", video ? b + "client.mp4" : ""}};
    };
    // Each language gets the same picture and video link and only the text differs: question 100
    // reads "Q100 en" and "Q100 ar". An empty link stands for a question without that medium.
    auto question = [&](int id, const std::string& category, std::vector<std::string> langs, const std::string& image,
                        const std::string& video) {
        Json tr = Json::array();
        for (auto& l : langs) tr.push_back({{"language", l}, {"text", "Q" + std::to_string(id) + " " + l}, {"image", image}, {"video", video}});
        return Json{{"id", id},
                    {"question", "Q" + std::to_string(id)},
                    {"translations", tr},
                    {"category", {{"id", 40}, {"name", category}, {"translations", Json::array()}}},
                    {"answers",
                     Json::array({{{"answer", "yes"}, {"isCorrect", true}}, {{"answer", "no"}, {"isCorrect", false}}})}};
    };
    auto character = [&](const std::string& name, const std::string& code, const std::string& image) {
        return Json{{"name", name},
                    {"code", code},
                    {"image", image},
                    {"translations", Json::array({{{"language", "en"}, {"name", name}}, {{"language", "ar"}, {"name", name}}})}};
    };
    // Question 100 has only a picture, 101 only a video and 102 neither, and the category of 102
    // matches no character. The characters are listed with code 2 before code 1, so list order and
    // code order differ. "downldFinishedTxt" exists in en alone.
    Json alpha{{"id", 6},
               {"name", "Alpha"},
               {"distributionModel", "B2B"},
               {"compatibleGames", {"Pelv-Tarnvale"}},
               {"translations", Json::array({campaignLang("en", true), campaignLang("ar", false)})},
               {"characters", Json::array({character("Animals", "2", b + "c2.png"), character("Space", "1", b + "c1.png")})},
               {"textTips", Json::array({{{"text", "tip"}, {"translations", Json::array({translation("en", "tip en"), translation("ar", "tip ar")})}}})},
               {"userInterfaceTexts",
                Json::array({{{"identifier", "downldUITxt"},
                              {"translations", Json::array({translation("en", "Texts"), translation("ar", "نصوص")})}},
                             {{"identifier", "downldFinishedTxt"}, {"translations", Json::array({translation("en", "Done")})}}})},
               {"questions", Json::array({question(100, "Space", {"en", "ar"}, b + "q0.png", ""),
                                          question(101, "Animals", {"en", "ar"}, "", b + "q1.mp4"),
                                          question(102, "Nothing", {"en", "ar"}, "", "")})}};
    // Leaves out the text tips and interface texts, and its one translation has just a logo, so
    // the pipeline also meets a campaign with absent keys.
    Json beta{{"id", 9},
              {"name", "Beta"},
              {"distributionModel", "B2B"},
              {"compatibleGames", {"Pelv-Tarnvale"}},
              {"translations", Json::array({{{"language", "en"}, {"logo", b + "logo.png"}}})},
              {"characters", Json::array({character("Food", "1", b + "c1.png")})},
              {"questions", Json::array({question(200, "Food", {"en"}, "", ""), question(201, "Food", {"en"}, "", "")})}};
    // A copy by value, so the changes below don't reach beta. The model "B2C" is the one
    // difference that matters to the filter.
    Json gamma = beta;
    gamma["id"] = 12;
    gamma["name"] = "Gamma";
    gamma["distributionModel"] = "B2C";
    return Json{{"campaigns", Json::array({alpha, beta, gamma})}};
}

Site::Site(const Json& catalogue) {
    setCatalogue(qb::json::writeIndented(catalogue));
    // The same 2 x 2 picture goes under each of these names, tutorial.webp included, so the
    // extension there says nothing about the bytes.
    for (const char* name : {"logo.png", "splash.png", "c1.png", "c2.png", "q0.png", "tutorial.webp"}) put(std::string("media/") + name, pngBytes());
    // A JPEG-named link whose bytes are a PNG: stored all the same (the decoder reads the bytes).
    put("media/bg.jpg", pngBytes(3, 1));
    put("media/bonus.mp4", "bonus video bytes");
    put("media/client.mp4", "client video bytes");
    put("media/q1.mp4", "question video bytes");
    put("media/server.mp4", "never fetched");
    ContentServerOptions o;
    o.root = root();
    // Beside the served root, not inside it, so reports never mix with the content files.
    o.reportsDir = dir_.path() / "reports";
    o.log = std::make_shared<spdlog::logger>("content", std::make_shared<spdlog::sinks::null_sink_mt>());
    server_ = std::make_unique<ContentServer>(o);
    server_->start();
    // Read after start() and kept as a copy, which url() hands out by reference.
    url_ = server_->url();
}

// Takes raw text instead of Json so that a test can also serve a reply that is no JSON at all,
// even while the server is running.
void Site::setCatalogue(const std::string& text) { put(ContentServer::kCatalogueFile, text); }

void Site::put(const std::string& rel, const std::string& bytes) { writeFile(root() / rel, bytes); }

Client::Client(const std::string& dataDir, const std::string& baseUrl, ClientOptions options) : dataDir_(dataDir) {
    AppOptions ao;
    ao.name = "client";
    ao.persistentPath = dataDir;
    ao.consoleLogLevel = "off";
    app_ = std::make_unique<App>(ao);
    // Held by a raw pointer so that the destructor decides when the scope closes, which must be
    // after the App is gone.
    scope_ = new App::Scope(*app_);
    app_->captureLog();
    app_->service<ServerRequests>().setBaseAddress(baseUrl);
    app_->service<Reachability>().setMode(options.offline ? ReachabilityMode::Never : ReachabilityMode::Always);
    auto& links = app_->service<ContentLinks>();
    links.connectToMasterServer = [this] { ++connects; };
    // The handler writes to this Client, so the object has to stay in place for as long as the App
    // can raise the event.
    UpdateDataParser::onUpdateFinished.in(*app_).add([this](bool ok, const std::string& reply) {
        ++finishedEvents;
        lastSuccess = ok;
        lastReply = reply;
    });
    // Copied to a local so the scene builder holds its own value; the options parameter ends with
    // the constructor.
    const bool check = options.launchCheck;
    app_->addScene("Main", [check](App& a) {
        auto& content = a.createObject("Content");
        content.add<UITextHolder>();
        content.add<UpdateAPIManager>();
        if (check) content.add<AutoUpdateFromApiCtrl>();
        a.createObject("UpdateDataParser").add<UpdateDataParser>();
    });
    app_->loadScene(0);
    app_->step(0.02);
}

Client::~Client() {
    // The App goes first, while its scope is still open and the counters its handlers write to
    // still exist.
    app_.reset();
    delete scope_;
}

AutoUpdateFromApiCtrl* Client::launchCheck() { return app_->findComponent<AutoUpdateFromApiCtrl>(true); }

// Checks the condition before each frame and stops at whichever limit comes first, simulated or
// real. The default 300 s are at most about 15000 frames of 0.02 s.
bool Client::runUntil(const std::function<bool()>& done, double seconds) {
    const double end = app_->time() + seconds;
    // Bounds the real time too, so a condition that never holds cannot keep a slow run going for
    // long.
    const auto wallEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto& http = app_->service<HttpClient>();
    while (app_->time() < end && std::chrono::steady_clock::now() < wallEnd) {
        if (done()) return true;
        // The server and the workers that store the media run in real time: frames wait for them.
        auto* m = UpdateAPIManager::Instance();
        if (http.runningCount() > 0 || (m && m->StoresInFlight() > 0))
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        app_->step(0.02);
    }
    // Asked once more because the last frame may have fulfilled the condition just as the time ran
    // out.
    return done();
}

void Client::run(double seconds) { app_->run(seconds, 0.02); }

// True means only that the run ended; whether it succeeded is in lastSuccess. A failed fetch still
// returns true, while an offline start raises no event and gives false after the full time.
bool Client::download(double seconds) {
    // Counted before the start, so an event raised within the call itself isn't missed.
    const int before = finishedEvents;
    parser().DownloadCampainsUpdData();
    // Waits for both signs, since the event alone does not prove that the parser has finished its
    // run.
    return runUntil([&] { return finishedEvents > before && !parser().downloadRunning(); }, seconds);
}

// A missing folder gives an empty map, and empty folders leave no entry. The map is sorted by
// path, so two trees compare equal whatever order the file system lists them in.
std::map<std::string, std::string> treeOf(const std::filesystem::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) return out;
    for (auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file()) out[std::filesystem::relative(e.path(), folder).string()] = readFile(e.path());
    return out;
}

}  // namespace qb::test
