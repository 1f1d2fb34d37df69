/*
 * Shows the legal texts in the selected language and refreshes their stored copies. init builds
 * the folders and links, keeps the labels' own texts as fall-backs and subscribes to language
 * changes; ChangeGDPRLang then fills both labels through changeLang, which reads the files with
 * ReadTextFromFile. DownloadGdrpDataFromServer writes the files those reads use, and runs init
 * itself if the folders are not set yet. Reading and fetching meet only in the stored files, so a
 * finished fetch does not itself touch a label.
 */
#include "content/GDRPScreenCtrl.h"

#include <algorithm>
#include <span>

#include <spdlog/spdlog.h>

#include "content/ServerRequests.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "platform/net/HttpClient.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/TextGraphic.h"

GDRPScreenCtrl* GDRPScreenCtrl::Instance() { return qb::instanceOf<GDRPScreenCtrl>(); }

void GDRPScreenCtrl::onWake() { qb::claimInstance(*this, qb::InstancePolicy::NewestWinsRemoveOld); }

void GDRPScreenCtrl::init() {
    auto& f = app().service<qb::Files>();
    const std::string root = qb::Files::join(f.root(), "UpdateData");
    termsAndConditionsLocalFolder = root + "/TermsAndConditions/";
    privacyPolicyLocalFolder = root + "/PrivacyPolicy/";
    const std::string base = app().service<ServerRequests>().baseAddress();
    downloadTermsAndConditionsLink = base + "/termsandConditions/";
    downloadPrivacyPolicyLink = base + "/privacypolicy/";
    // Taken before a language is applied below, because changeLang overwrites the labels and their
    // original text would be lost as a fall-back.
    if (auto* l = termsAndConditionsText.get()) defaultTermsAndConditions = l->text();
    if (auto* l = privacyPolicyText.get()) defaultPrivacyPolicy = l->text();
    if (!langHandler_.connected())
        langHandler_ = UpdateAPIManager::onLangChanged.in(app()).addForLife(
            *this, [this](const std::string& lang) { ChangeGDPRLang(lang); });
    auto& p = app().service<qb::Preferences>();
    if (p.has(UpdateDataParser::kSelectedLanguage)) ChangeGDPRLang(p.getText(UpdateDataParser::kSelectedLanguage));
}

void GDRPScreenCtrl::ChangeGDPRLang(const std::string& lang) {
    // Both labels are tried before the result is judged, so a missing terms label does not keep
    // the privacy text from changing.
    const bool terms = ChangeTermsAndConditionsLang(lang);
    const bool privacy = ChangePrivacyPolicyLang(lang);
    if (!terms || !privacy) {
        app().log().error("The terms or privacy label is missing: the texts no longer follow the language");
        langHandler_.disconnect();
    }
}

bool GDRPScreenCtrl::ChangeTermsAndConditionsLang(const std::string& lang) {
    return changeLang(lang, termsAndConditionsLocalFolder, termsAndConditionsText.get(), defaultTermsAndConditions);
}

bool GDRPScreenCtrl::ChangePrivacyPolicyLang(const std::string& lang) {
    return changeLang(lang, privacyPolicyLocalFolder, privacyPolicyText.get(), defaultPrivacyPolicy);
}

bool GDRPScreenCtrl::changeLang(const std::string& lang, const std::string& folder, qb::TextGraphic* label,
                                const std::string& fallback) {
    if (!label) return false;
    // Only the five fixed names are ever read: the code is compared, never put into a path.
    const bool known = std::find(std::begin(kLanguages), std::end(kLanguages), lang) != std::end(kLanguages);
    // Example: "en" reads the folder plus "en.txt", while "de" is not in kLanguages and shows the
    // fall-back. An empty folder means init has not run, and the fall-back is shown then too.
    label->setText(known && !folder.empty() ? ReadTextFromFile(folder + lang + ".txt") : fallback);
    // ReadTextFromFile reports each failure as an empty string, so this one test covers a missing,
    // unreadable, oversized or empty file.
    if (label->text().empty()) label->setText(fallback);
    return true;
}

std::string GDRPScreenCtrl::ReadTextFromFile(const std::string& path) {
    auto& f = app().service<qb::Files>();
    if (path.empty() || !f.fileExists(path)) {
        app().log().error("ReadTextFromFile readed file is not exist");
        return {};
    }
    auto text = f.readText(path);
    if (!text) {
        app().log().error("ReadTextFromFile exception in {}\n{} cannot be read", name(), path);
        return {};
    }
    // A text of exactly maxTextBytes still passes; the fetch is capped with the same field.
    if (text->size() > maxTextBytes) {
        app().log().error("ReadTextFromFile exception in {}\n{} is larger than {} bytes", name(), path, maxTextBytes);
        return {};
    }
    return *text;
}

qb::Routine GDRPScreenCtrl::DownloadGdrpDataFromServer() {
    auto& f = app().service<qb::Files>();
    // The folder string doubles as the mark that init has run; the links used below are set there
    // too.
    if (termsAndConditionsLocalFolder.empty()) init();
    f.createFolders(termsAndConditionsLocalFolder);
    f.createFolders(privacyPolicyLocalFolder);
    // Requests run one at a time. With five languages, two texts each and a 30 s limit, an
    // unresponsive server can hold this routine for about 300 s.
    for (std::string_view code : kLanguages) {
        const std::string file = std::string(code) + ".txt";
        co_await DownloadTextFile(downloadTermsAndConditionsLink + file, termsAndConditionsLocalFolder + file);
        co_await DownloadTextFile(downloadPrivacyPolicyLink + file, privacyPolicyLocalFolder + file);
    }
}

// The strings are taken by value because the routine uses them after it has been suspended, when a
// caller's temporaries could be gone.
qb::Routine GDRPScreenCtrl::DownloadTextFile(std::string downloadlink, std::string saveLocalFilePath) {
    qb::HttpRequestOptions get;
    get.url = downloadlink;
    get.maxBodyBytes = maxTextBytes;
    get.totalTimeoutSeconds = fetchTimeoutSeconds;
    auto req = app().service<qb::HttpClient>().send(std::move(get));
    co_await qb::untilDone(req);
    if (!req->succeeded()) {
        app().log().error("DownloadImage error: {}\tPath : {}\tLink : {}", req->error(), saveLocalFilePath,
                          downloadlink);
    } else {
        auto& f = app().service<qb::Files>();
        const auto bytes = req->bytes();
        if (!f.writeBytes(saveLocalFilePath, std::span<const std::uint8_t>(bytes.data(), bytes.size())))
            app().log().error("The text {} cannot be stored at {}", downloadlink, saveLocalFilePath);
    }
    co_await qb::endOfFrame();
    req->abort();
    co_await qb::endOfFrame();
    req->release();
    co_await qb::endOfFrame();
}

// The canvas follows the latest call: closing either view switches it off as well.
void GDRPScreenCtrl::showView(const qb::Ref<qb::SceneObject>& v, bool on) {
    if (auto* o = v.get()) o->setActive(on);
    if (auto* c = GDPRCanvas.get()) c->setActive(on);
}
