/*
 * Stores a campaign catalogue's content in a folder tree and runs the menu that picks a campaign
 * and language from it. The catalogue walks write JSON directly and fetch media one at a time,
 * while workers encode and write the files; the download walks finish by waiting for those
 * workers. Media names come from list positions or codes, and the loaders further down rebuild the
 * same names. Picks are kept in the preferences, which decide what is read later. Menu code mostly
 * changes plain state fields, and SyncView copies them to whichever widgets are present.
 */
#include "content/UpdateAPIManager.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <span>

#include <spdlog/spdlog.h>

#include "content/ContentLinks.h"
#include "content/QuizLoader.h"
#include "content/SharedPictures.h"
#include "content/UITextHolder.h"
#include "content/UpdateDataParser.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/render/PictureCodec.h"
#include "platform/rx/WorkerThreads.h"
#include "platform/runtime/App.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/TextGraphic.h"
#include "platform/runtime/SceneObject.h"
#include "match/QuizMngr.h"

namespace {

// An absent text equals nothing, not even an empty one: sameText(nullopt, "") is false.
bool sameText(const std::optional<std::string>& a, std::string_view b) { return a && *a == b; }

// Absent and empty count alike here, so a media link of "" is treated as no link.
bool hasText(const std::optional<std::string>& s) { return s && !s->empty(); }

// "<folder>/<campaign>/<language>/<i><ext>", or none when a name can't be a folder name.
std::optional<std::string> mediaPath(std::string_view folder, const std::optional<std::string>& campaign,
                                     const std::string& language, std::size_t i, std::string_view ext) {
    if (!campaign || !qb::isSafePathSegment(*campaign) || !qb::isSafePathSegment(language)) return std::nullopt;
    std::string p(folder);
    p += '/';
    p += *campaign;
    p += '/';
    p += language;
    p += '/';
    // The index is the question's position in the catalogue. SaveQuestionsToJsonFile names the
    // downloaded file by the same index, so the two must change together.
    p += std::to_string(i);
    p += ext;
    return p;
}

std::string screenText(std::string_view id) {
    auto* holder = UITextHolder::Instance();
    // Without a holder in the scene the answer is empty, the same as for an unknown identifier.
    return holder ? holder->GetUITextByIndentifier(id) : std::string();
}

// Cuts at the first dot: "a.png" gives "a" and "a.b.png" also gives "a". A name without a dot is
// kept whole, since substr accepts npos as its length.
std::string baseName(std::string_view name) { return std::string(name.substr(0, name.find('.'))); }

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Character codes become file names: whole numbers from 1 up to this.
constexpr int kMaxCharacterCode = 100000;

}  // namespace

UpdateAPIManager* UpdateAPIManager::Instance() { return qb::instanceOf<UpdateAPIManager>(); }

void UpdateAPIManager::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }

void UpdateAPIManager::onStart() {
    // Taken from the label before the first SyncView, which writes statusTextColor back into it;
    // otherwise the scene's own colour would be lost at once.
    if (auto* label = view.downloadStatusTxt.get()) statusTextColor = label->color();
    statusTextInitColor = statusTextColor;
    SetAllFilesPath();
    SyncView();
}

// State fields can be set at any moment without touching a widget; this copy makes them visible by
// the next frame.
void UpdateAPIManager::onFrame() { SyncView(); }

// ---- Store -------------------------------------------------------------------------------------

std::string UpdateAPIManager::GetExternalStoragePath() {
    auto& f = app().service<qb::Files>();
    std::string root = qb::Files::join(f.root(), rootFolderName);
    // A failure is only logged and the path is still returned, so the paths get set anyway and
    // later writes report their own errors.
    if (!f.createFolders(root)) app().log().error("The content store's folder {} cannot be made", root);
    return root;
}

// Derives each store path from one root, then refreshes what depends on the selection. It can be
// called repeatedly: the paths are simply assigned again, and the initTermsTexts hook runs each
// time.
void UpdateAPIManager::SetAllFilesPath() {
    const std::string r = GetExternalStoragePath();
    auto under = [&](const std::string& name) { return r + slashText + name; };
    campaingsFileFolderPath = r;
    allApiFilePath = under(allApiJsonFileName);
    campaignNamesFilePath = under(campaignsFileName);
    uiTextJsonFilePath = under(uiInterfaceTextFolderName);
    textTipsPath = under(textTipsFolderName);
    quizJsonFilePath = under(questionFolderName);
    questionImagesPath = under(questionImgsFolderName);
    questionVideosPath = under(questionVideosFolderName);
    characterImagesPath = under(characterImgsFolderName);
    campaignsCommonMediaFolderPath = under(commonCampaignMediaFolderName);
    videoTipsPath = under(videoTipsFolderName);
    // Set before the parser and the hook are called, so that code they reach which checks this
    // flag does not come back in here.
    pathsSet_ = true;
    const std::string selected = app().service<qb::Preferences>().getText(UpdateDataParser::kSelectedCampaign);
    // campaignID keeps its value when no campaign is selected or no parser exists.
    if (!selected.empty())
        if (auto* parser = UpdateDataParser::Instance()) campaignID = parser->GetCampaignIDByName(selected);
    if (auto& init = app().service<ContentLinks>().initTermsTexts) init();
}

std::optional<std::string> UpdateAPIManager::CampaignFolder(std::string_view folder,
                                                             const std::optional<std::string>& campaign,
                                                             const std::optional<std::string>& language) {
    // An absent language and an unusable one give different answers: without a language the result
    // is the campaign's own folder, with a name that can't be a folder there is no result. Callers
    // use the short form to test the campaign's name once before they walk its languages.
    if (!campaign || !qb::isSafePathSegment(*campaign)) return std::nullopt;
    std::string p = qb::Files::join(folder, *campaign);
    if (!language) return p;
    if (!qb::isSafePathSegment(*language)) return std::nullopt;
    return qb::Files::join(p, *language);
}

// Writes one texts file per campaign and language from the catalogue alone, without any download.
// UITextHolder::LoadUITextFromJson also calls it to rebuild a missing folder, so it must work
// before onStart has set the paths.
void UpdateAPIManager::SaveUITextToJsonFile(const CampaignsUpdateData* catalogue) {
    if (!catalogue) return;
    if (!pathsSet_) SetAllFilesPath();
    auto& f = app().service<qb::Files>();
    auto* holder = UITextHolder::Instance();
    // The files are read back by position, so the scene's own list sets the order when there is
    // one; the default list stands in for it otherwise.
    const std::vector<std::string> ids = holder ? holder->Identifiers() : UITextHolder::DefaultIdentifiers();
    for (const CampaignData& c : catalogue->campaigns) {
        auto campaignDir = CampaignFolder(uiTextJsonFilePath, c.name);
        if (!campaignDir) {
            app().log().error("Campaign \"{}\" has a name that cannot be a folder name: no screen texts stored",
                              c.name.value_or(""));
            continue;
        }
        f.createFolders(*campaignDir);
        for (std::size_t i = 0; i < c.translations.size(); ++i) {
            const auto& lang = c.translations[i].language;
            auto dir = CampaignFolder(uiTextJsonFilePath, c.name, lang);
            if (!dir) {
                app().log().error("Campaign \"{}\": language {} cannot be a folder name", *c.name, lang.value_or(""));
                continue;
            }
            // A fresh array per campaign and language: an identifier this language does not give
            // stays empty instead of showing another campaign's or language's text.
            UIInterfaceText texts;
            texts.textContent.assign(ids.size(), std::nullopt);
            for (std::size_t j = 0; j < ids.size(); ++j) {
                auto it = std::find_if(c.userInterfaceTexts.begin(), c.userInterfaceTexts.end(),
                                       [&](const UIUpdateData& u) { return sameText(u.identifier, ids[j]); });
                // A text whose translation list is shorter than the language's position counts as
                // lacking the language. With campaign languages en, de, fr, a text that lists only
                // fr has size 1 at i = 2 and stays null. The first entry wins when an identifier
                // occurs twice.
                if (it == c.userInterfaceTexts.end() || it->translations.size() <= i) continue;
                for (const auto& t : it->translations)
                    if (t.language == lang) {
                        // May itself be null. Such an entry is filled with the built-in text when
                        // the file is loaded.
                        texts.textContent[j] = t.text;
                        break;
                    }
            }
            f.createFolders(*dir);
            f.writeText(qb::Files::join(*dir, uiInteraceTextFileName), qb::json::writeIndented(texts));
        }
    }
}

void UpdateAPIManager::SaveTextTips(const CampaignsUpdateData* catalogue) {
    if (!catalogue) return;
    if (!pathsSet_) SetAllFilesPath();
    auto& f = app().service<qb::Files>();
    for (const CampaignData& c : catalogue->campaigns) {
        if (!CampaignFolder(textTipsPath, c.name)) continue;
        TextTipsHolder tips;
        tips.textTipData.assign(c.textTips.size(), std::nullopt);
        for (std::size_t i = 0; i < c.translations.size(); ++i) {
            const auto& lang = c.translations[i].language;
            bool lastPresent = true;
            for (std::size_t j = 0; j < c.textTips.size(); ++j) {
                const auto& tip = c.textTips[j];
                lastPresent = tip.translations.size() > i;
                if (!lastPresent) continue;
                // The array is reused for each language of the campaign, so the entry is emptied
                // before the search; a tip without this language would otherwise keep the previous
                // language's text.
                tips.textTipData[j] = std::nullopt;
                for (const auto& t : tip.translations)
                    if (t.language == lang) {
                        tips.textTipData[j] = t.text;
                        break;
                    }
            }
            if (!lastPresent) continue;
            auto dir = CampaignFolder(textTipsPath, c.name, lang);
            if (!dir) continue;
            f.createFolders(*dir);
            f.writeText(qb::Files::join(*dir, textTipsFileName), qb::json::writeIndented(tips));
        }
    }
}

// Builds and writes one question file per campaign and language, downloading the pictures and
// videos the questions name on the way. The shared pointer keeps the catalogue alive across the
// waits, which the references into it below depend on.
qb::Routine UpdateAPIManager::SaveQuestionsToJsonFile(std::shared_ptr<const CampaignsUpdateData> catalogue,
                                                     bool hardUpdate) {
    if (!catalogue) co_return;
    if (!pathsSet_) SetAllFilesPath();
    auto& f = app().service<qb::Files>();
    auto& log = app().log();
    // Read once, so that a pick made while downloads run doesn't change how the remaining
    // categories are matched.
    const std::string selectedLanguage = app().service<qb::Preferences>().getText(UpdateDataParser::kSelectedLanguage);
    for (const CampaignData& c : catalogue->campaigns) {
        if (!CampaignFolder(quizJsonFilePath, c.name)) {
            log.error("Campaign \"{}\" has a name that cannot be a folder name: no questions stored", c.name.value_or(""));
            continue;
        }
        for (std::size_t k = 0; k < c.translations.size(); ++k) {
            const auto& lang = c.translations[k].language;
            auto dir = CampaignFolder(quizJsonFilePath, c.name, lang);
            if (!dir) continue;
            // Holds one language's questions at a time and keeps them across the waits below, so
            // it is emptied before each language and again after the file is written.
            quiz_.questionList.clear();
            for (std::size_t i = 0; i < c.questions.size(); ++i) {
                auto q = FillQuestion(c, k, i, selectedLanguage, questionImagesPath, questionVideosPath, &log);
                // A question without this language is left out, but the others are not renumbered:
                // if question 3 is missing, question 4 still uses "4.png".
                if (!q) continue;
                const QuestionTranslations* t = nullptr;
                // The same search as in FillQuestion, repeated because a Question carries only
                // local paths while the links are in the translation.
                for (const auto& tr : c.questions[i].translations)
                    if (tr.language == lang) {
                        t = &tr;
                        break;
                    }
                // A path exists only when both folder names passed the check and the picture has a
                // link, which is why the folder below can be dereferenced without a test.
                if (q->spritePath && t) {
                    // Making the language's folder makes the campaign's with it.
                    const std::string folder = *CampaignFolder(questionImagesPath, c.name, lang);
                    if (!f.folderExists(folder)) {
                        f.createFolders(folder);
                        // A new folder holds no pictures yet, so even a normal update has to fetch
                        // them. The flag stays set for the questions that follow; nothing in this
                        // routine clears it.
                        canDownloadQuestImages = true;
                    }
                    // With neither a hard update nor the flag, nothing is fetched and the pictures
                    // already in the folder stay in use.
                    if (hardUpdate) {
                        log.info("Downloading Question Image with Hard Update : {}", i);
                        // The last argument lets the routine go on as soon as a worker has the
                        // picture; allStored at the end waits for the writing.
                        co_await downloadImage(t->image.value_or(""), std::to_string(i), folder, false);
                    } else if (canDownloadQuestImages) {
                        log.info("Downloading Question Image with Normal Update : {}", i);
                        co_await downloadImage(t->image.value_or(""), std::to_string(i), folder, false);
                    }
                }
                if (q->videoPath && t) {
                    const std::string folder = *CampaignFolder(questionVideosPath, c.name, lang);
                    if (!f.folderExists(folder)) {
                        f.createFolders(folder);
                        canDownloadQuestVideos = true;
                    }
                    if (hardUpdate || canDownloadQuestVideos)
                        co_await downloadVideo(t->video.value_or(""), std::to_string(i), folder + slashText, false);
                }
                quiz_.questionList.push_back(std::move(*q));
            }
            // Sorted by category code, with equal codes left in catalogue order: 3, -1, 3, 1
            // becomes -1, 1, 3, 3. The media paths were made from catalogue positions before this,
            // so sorting does not separate a question from its files.
            std::stable_sort(quiz_.questionList.begin(), quiz_.questionList.end(),
                             [](const Question& a, const Question& b) {
                                 return ParseCategoryCode(a.catgryCode.value_or("")).value_or(-1) <
                                        ParseCategoryCode(b.catgryCode.value_or("")).value_or(-1);
                             });
            f.createFolders(*dir);
            f.writeText(qb::Files::join(*dir, questionFileName), quiz_.ToJson());
            quiz_.questionList.clear();
        }
    }
    // The question files are already written here; this waits for the media still with the
    // workers, so the end of the routine means nothing is pending.
    co_await allStored();
}

// ---- Media -------------------------------------------------------------------------------------

std::uint64_t UpdateAPIManager::InFlightBytes() const { return current_ ? current_->downloadedBytes() : 0; }

// Fills *body on success and *error on failure, never both. The pointers lead into the caller's
// frame, which must stay suspended on this routine until it ends.
qb::Routine UpdateAPIManager::fetchMedium(std::string link, std::size_t maxBytes, std::optional<std::string>* body,
                                          std::string* error) {
    qb::HttpRequestOptions o;
    o.url = std::move(link);
    o.maxBodyBytes = maxBytes;
    o.totalTimeoutSeconds = mediaTimeoutSeconds;
    const auto sent = std::chrono::steady_clock::now();
    auto req = app().service<qb::HttpClient>().send(std::move(o));
    // Lets InFlightBytes report progress while the request runs. The local copy keeps the request
    // usable after current_ is reset.
    current_ = req;
    co_await qb::untilDone(req);
    // Reset in the same step in which the bytes join the statistics, so a reader adding
    // InFlightBytes to them does not count a transfer twice. Bytes of a failed transfer are
    // counted too.
    current_.reset();
    mediaStats.networkSeconds += secondsSince(sent);
    mediaStats.bytes += req->downloadedBytes();
    if (req->succeeded()) *body = req->takeBody();
    else *error = req->error();
    // Comes last, after the body, the error and the byte count have been read from the request.
    req->release();
}

qb::WaitAwaiter UpdateAPIManager::storeSlot() {
    // At least one store is allowed: a limit of 0 or less would make the condition false forever
    // and the caller would never go on.
    return qb::waitUntil([this] { return storesInFlight_ < std::max(1, maxStoresInFlight); });
}

qb::WaitAwaiter UpdateAPIManager::allStored() {
    // The counter covers the whole component, so this also waits for stores begun by another
    // routine.
    return qb::waitUntil([this] { return storesInFlight_ == 0; });
}

// Writes either the picture as PNG or, without a picture, the body as it came. The call itself
// does not wait for a free slot: callers await storeSlot first, and that is what keeps the number
// of stores within the limit.
void UpdateAPIManager::storeInBackground(std::string body, std::shared_ptr<const SharedPicture> picture,
                                         std::string path, std::string what) {
    struct Outcome {
        bool stored = false;
        std::string error;
        double codec = 0, write = 0;
    };
    // Counted here rather than when the worker starts, so storeSlot and allStored see the job at
    // once.
    ++storesInFlight_;
    // The Files copy: the worker may outlive this frame's objects, never the folder it writes to.
    auto work = [f = app().service<qb::Files>(), body = std::move(body), picture = std::move(picture),
                 path](std::stop_token) {
        Outcome o;
        const auto* data = reinterpret_cast<const std::uint8_t*>(body.data());
        std::span<const std::uint8_t> bytes(data, body.size());
        // Declared outside the branch because bytes points into it until the write is done.
        std::shared_ptr<const std::vector<std::uint8_t>> png;
        if (picture) {
            // Encoded once in the process: another App's worker may be making it, or have made it.
            const auto t0 = std::chrono::steady_clock::now();
            std::string why;
            bool encoded = false;
            png = picture->png(&why, &encoded);
            // Time on the codec only: waiting for another App's encoding is none.
            if (encoded) o.codec = secondsSince(t0);
            // Without an encoding nothing is written, so a file already at the path stays as it
            // is.
            if (!png) {
                o.error = "the picture cannot be encoded (" + why + ")";
                return o;
            }
            bytes = *png;
        }
        const auto t1 = std::chrono::steady_clock::now();
        o.stored = f.writeBytes(path, bytes);
        o.write = secondsSince(t1);
        if (!o.stored) o.error = "Can't write a new file";
        return o;
    };
    // The worker uses only what it captured; this component's counters and statistics are changed
    // in this callback alone.
    auto delivered = app().service<qb::WorkerThreads>().start(std::move(work), [this, path, what](Outcome o) {
        // Lowered for success and failure alike. A failed store that kept its slot would leave
        // allStored waiting without end.
        --storesInFlight_;
        mediaStats.codecSeconds += o.codec;
        mediaStats.writeSeconds += o.write;
        if (o.stored) {
            ++mediaStats.files;
        } else {
            ++mediaStats.failed;
            app().log().error("{}: {}; {} not stored", what, o.error, path);
        }
    });
    // The callback uses this component, so its delivery is bound to the component's life.
    tieToLife(delivered);
}

qb::Routine UpdateAPIManager::DownloadImage(std::string link, std::string fileName, std::string folder) {
    // The public form returns only when no store is pending, so the caller can open the file next;
    // the catalogue walks pass false to keep several stores going.
    co_await downloadImage(std::move(link), std::move(fileName), std::move(folder), true);
}

qb::Routine UpdateAPIManager::DownloadVideo(std::string link, std::string fileName, std::string folder) {
    co_await downloadVideo(std::move(link), std::move(fileName), std::move(folder), true);
}

// Fetches a picture and stores it as "<folder>/<fileName>.png" whatever its source format, so a
// link to a .jpg with the name "3" ends up as "3.png", the name the question file refers to. The
// type is judged by the link: one of the lower-case endings must occur somewhere in it, so
// "a.png?v=2" passes, and the reply of any other link is dropped.
qb::Routine UpdateAPIManager::downloadImage(std::string link, std::string fileName, std::string folder,
                                            bool waitStored) {
    // An entry without a link costs nothing, not even the frames waited at the end, so callers
    // pass value_or("") without testing first.
    if (link.empty()) co_return;
    auto& log = app().log();
    std::optional<std::string> body;
    std::string error;
    co_await fetchMedium(link, maxPictureBytes, &body, &error);
    // A failed download is logged and counted but does not stop the caller, which goes on with the
    // next medium.
    if (!body) {
        log.error("DownloadImage error: {}\tfilename : {}\tPath : {}\tLink : {}", error, fileName, folder, link);
        ++mediaStats.failed;
    } else if (link.find(".png") != std::string::npos || link.find(".jpg") != std::string::npos ||
               link.find(".jpeg") != std::string::npos || link.find(".tga") != std::string::npos) {
        // Decoded on the main thread (the decoder's error state belongs to it), once in the
        // process for the same reply: the other Apps that download it share the picture and its
        // encoding.
        const auto t0 = std::chrono::steady_clock::now();
        std::string why;
        bool decoded = false;
        auto picture = SharedPictures::decode(
            std::span(reinterpret_cast<const std::uint8_t*>(body->data()), body->size()), &why, &decoded);
        // Only a call that ran the decoder adds its time; a picture found already decoded adds
        // none.
        if (decoded) mediaStats.codecSeconds += secondsSince(t0);
        if (!picture) {
            log.error("DownloadImage: the reply of {} is no picture ({}); {} not stored", link, why, fileName);
            ++mediaStats.failed;
        } else {
            auto& f = app().service<qb::Files>();
            if (!f.folderExists(folder)) {
                log.info("Folder Not Found : {}", folder);
                f.createFolders(folder);
            }
            const std::string path = qb::Files::join(folder, fileName + ".png");
            if (f.isReadOnly(path) && f.fileExists(path)) f.clearReadOnly(path);  // mostly no file: one look
            // Waited for before the hand-over, so a slow disk holds back further downloads instead
            // of letting pictures pile up in memory.
            co_await storeSlot();
            // The body stays empty because the picture carries the content; the worker takes its
            // PNG.
            storeInBackground({}, std::move(picture), path, "DownloadImage " + link);
            if (waitStored) co_await allStored();
        }
    }
    // Three frames pass after each attempt, failed ones included, so a long run of quick replies
    // still leaves frames between the decodings.
    for (int n = 0; n < 3; ++n) co_await qb::endOfFrame();
}

qb::Routine UpdateAPIManager::downloadVideo(std::string link, std::string fileName, std::string folder,
                                            bool waitStored) {
    // A link containing this file name is passed over exactly like an empty one: no request and no
    // error.
    if (link.empty() || link.find("tutorVidServerSide.mp4") != std::string::npos) co_return;
    auto& log = app().log();
    std::optional<std::string> body;
    std::string error;
    co_await fetchMedium(link, maxVideoBytes, &body, &error);
    if (!body) {
        log.error("DownloadVideo error: {}", error);
        ++mediaStats.failed;
    } else {
        auto& f = app().service<qb::Files>();
        f.createFolders(folder);
        const std::string path = qb::Files::join(folder, fileName + ".mp4");
        if (f.isReadOnly(path) && f.fileExists(path)) f.clearReadOnly(path);  // mostly no file: one look
        co_await storeSlot();
        // The null picture selects the plain path in the worker: the reply is written byte for
        // byte, without decoding.
        storeInBackground(std::move(*body), nullptr, path, "DownloadVideo " + link);
        if (waitStored) co_await allStored();
    }
    // The same pause as after a picture.
    for (int n = 0; n < 3; ++n) co_await qb::endOfFrame();
}

std::shared_ptr<qb::Texture> UpdateAPIManager::TextureToTexture2D(const qb::Texture& source) {
    return qb::PictureCodec::readableCopy(source);
}

// Stores character pictures per campaign, with no language level in the path, since a character
// has one picture for all languages. A null catalogue still waits for the stores under way.
qb::Routine UpdateAPIManager::DownloadCharacterImages(std::shared_ptr<const CampaignsUpdateData> catalogue) {
    if (!pathsSet_) SetAllFilesPath();
    auto& log = app().log();
    if (catalogue) {
        for (const CampaignData& c : catalogue->campaigns) {
            auto folder = CampaignFolder(characterImagesPath, c.name);
            if (!folder) continue;
            for (const CharacterUpdateData& ch : c.characters) {
                if (!hasText(ch.image)) continue;
                app().service<qb::Files>().createFolders(*folder);
                if (!hasText(ch.code)) break;
                auto code = ParseCategoryCode(*ch.code);
                // The name is the code less one, so the lower limit of 1 makes "0.png" the first
                // possible name and no name is negative.
                if (!code || *code < 1 || *code > kMaxCharacterCode) {
                    log.error("Campaign \"{}\": character code \"{}\" is no whole number from 1 to {}; its picture is "
                              "not stored",
                              *c.name, *ch.code, kMaxCharacterCode);
                    continue;
                }
                // Code "7" is stored as "6.png", and " +7 " gives the same name because the parser
                // drops spaces and the plus. LoadCharacterImages builds its path with the same
                // subtraction.
                co_await downloadImage(*ch.image, std::to_string(*code - 1), *folder + slashText, false);
            }
        }
    }
    co_await allStored();
    co_await qb::nextFrame();
}

// Stores the screen pictures and videos of each campaign language under fixed names, which
// campaignPicture later looks for in the folder of the selected campaign and language.
qb::Routine UpdateAPIManager::DownloadUIImagesVideos(std::shared_ptr<const CampaignsUpdateData> catalogue) {
    if (!catalogue) co_return;
    if (!pathsSet_) SetAllFilesPath();
    auto& f = app().service<qb::Files>();
    for (const CampaignData& c : catalogue->campaigns) {
        auto campaignDir = CampaignFolder(campaignsCommonMediaFolderPath, c.name);
        if (!campaignDir) continue;
        f.createFolders(*campaignDir);
        for (const CampaignTranslations& t : c.translations) {
            auto dir = CampaignFolder(campaignsCommonMediaFolderPath, c.name, t.language);
            if (!dir) continue;
            f.createFolders(*dir);
            const std::string d = *dir + slashText;
            // The extension is cut from the configured name because the download adds its own.
            // Links a language lacks arrive as "" and are skipped inside the call.
            co_await downloadImage(t.logo.value_or(""), baseName(logoSpriteName), d, false);
            co_await downloadImage(t.backgroundImage.value_or(""), baseName(bgSpriteName), d, false);
            co_await downloadImage(t.splashScreenImage.value_or(""), baseName(splashSpriteName), d, false);
            co_await downloadImage(t.tutorBonusGameImage.value_or(""), baseName(tutorialSpriteName), d, false);
            co_await downloadVideo(t.backgroundVideo.value_or(""), baseName(bgVideoBonusGame), d, false);
            if (hasText(t.clientTutorialVideo))
                co_await downloadVideo(*t.clientTutorialVideo, std::string(kClientTutorialVideoName), d, false);
        }
    }
    co_await allStored();
}

qb::Routine UpdateAPIManager::DownloadVideoTips(std::shared_ptr<const CampaignsUpdateData> catalogue) {
    if (!pathsSet_) SetAllFilesPath();
    if (catalogue) {
        for (const CampaignData& c : catalogue->campaigns) {
            for (const auto& tip : c.videoTips) {
                // The tip's name becomes the file name, so it must pass the same check as a folder
                // name.
                if (!hasText(tip.name) || !qb::isSafePathSegment(*tip.name)) continue;
                // Walks the tip's own translations rather than the campaign's languages. The file
                // name is the same in each language and the folder tells them apart.
                for (const auto& t : tip.translations) {
                    auto dir = CampaignFolder(videoTipsPath, c.name, t.language);
                    if (!dir) continue;
                    co_await downloadVideo(t.video.value_or(""), *tip.name, *dir + slashText, false);
                }
            }
        }
    }
    co_await allStored();
    co_await qb::nextFrame();
}

// ---- Selection ---------------------------------------------------------------------------------

bool UpdateAPIManager::DoesCampaignTranslationHaveAnyQuestion(const CampaignData& campaign,
                                                              const CampaignTranslations& t) {
    // Requires an entry for the language in every question, not just in one: with 10 questions of
    // which 9 have "de", the answer for "de" is false. A campaign without questions passes,
    // because all_of is true for an empty list.
    return std::all_of(campaign.questions.begin(), campaign.questions.end(), [&](const QuestionsUpdateData& q) {
        return std::any_of(q.translations.begin(), q.translations.end(),
                           [&](const QuestionTranslations& qt) { return qt.language == t.language; });
    });
}

void UpdateAPIManager::BindDropdowns(qb::Dropdown* campaign, qb::Dropdown* language) {
    campaignDropDown_ = campaign;
    languageDropDown_ = language;
    view.campaignDropDown = campaign;
    view.languageDropDown = language;
    // Only the user's picks arrive here: the filling sets the positions without a notice, so a
    // pick never leads back into itself through the filling.
    if (campaign)
        campaign->onValueChanged.add(*this, [this](int v) {
            campaignValue = v;
            CampaignSelectionChange();
        });
    if (language)
        language->onValueChanged.add(*this, [this](int v) {
            languageValue = v;
            LanguageSelectionChange();
        });
    // Options may have been filled before the dropdowns were bound; this shows them at once.
    mirrorDropdowns();
}

void UpdateAPIManager::mirrorDropdowns() {
    auto mirror = [](qb::Dropdown* d, const std::vector<std::string>& options, int value) {
        if (!d) return;
        std::vector<qb::DropdownOption> o;
        for (const auto& t : options) o.push_back({t, nullptr});
        d->setOptions(std::move(o));
        // Set after the options, since the value is a position in the new list.
        d->setValueWithoutNotify(value);
    };
    mirror(campaignDropDown_.get(), campaignOptions, campaignValue);
    mirror(languageDropDown_.get(), languageOptions, languageValue);
}

// Rebuilds the menu's choices from the catalogue and the stored selection, repairing the selection
// where it no longer fits. The campaign is settled first, because the languages on offer depend on
// it; the dropdowns are refreshed last, once both positions are known.
void UpdateAPIManager::FillDropDownValues() {
    auto& p = app().service<qb::Preferences>();
    languageOptions.clear();
    languageValue = 0;
    auto* parser = UpdateDataParser::Instance();
    // Without a catalogue the stored selection is left alone, so it still applies once the
    // catalogue arrives.
    if (!parser || parser->campaignsUpdateData.campaigns.empty()) {
        mirrorDropdowns();
        return;
    }
    const auto& campaigns = parser->campaignsUpdateData.campaigns;
    const std::string selected = p.getText(UpdateDataParser::kSelectedCampaign);
    auto current = std::find_if(campaigns.begin(), campaigns.end(),
                                [&](const CampaignData& c) { return sameText(c.name, selected); });
    // A stored name that no campaign carries is taken as the first campaign, and stored so, so
    // that the languages, the id and the files read later all belong to one campaign.
    if (current == campaigns.end()) {
        current = campaigns.begin();
        // An empty selection is no mismatch worth a warning; it is given its first value further
        // down.
        if (!selected.empty()) {
            app().log().warn("The selected campaign \"{}\" is not in the catalogue; the first campaign is selected",
                             selected);
            p.setText(UpdateDataParser::kSelectedCampaign, current->name.value_or(""));
            p.save();
        }
    }
    campaignID = current->id;
    for (const auto& c : campaigns) {
        if (!c.name) continue;
        // The list is not emptied between fills, so this search keeps a second fill from adding
        // the names again.
        if (std::find(campaignOptions.begin(), campaignOptions.end(), *c.name) == campaignOptions.end())
            campaignOptions.push_back(*c.name);
    }
    for (const auto& t : current->translations) {
        // Only a language that all the campaign's questions have is offered, so a pick cannot lead
        // to a partly translated question set.
        if (!t.language || !DoesCampaignTranslationHaveAnyQuestion(*current, t)) continue;
        if (std::find(languageOptions.begin(), languageOptions.end(), *t.language) == languageOptions.end())
            languageOptions.push_back(*t.language);
    }
    if (p.getText(UpdateDataParser::kSelectedCampaign).empty() && !campaignOptions.empty()) {
        p.setText(UpdateDataParser::kSelectedCampaign, campaignOptions.front());
        p.save();
    }
    const std::string campaignNow = p.getText(UpdateDataParser::kSelectedCampaign);
    auto cit = std::find(campaignOptions.begin(), campaignOptions.end(), campaignNow);
    // With options A, B, C and "B" stored the position is 1; a name that isn't listed shows
    // position 0.
    campaignValue = cit == campaignOptions.end() ? 0 : static_cast<int>(cit - campaignOptions.begin());
    // A stored language the current campaign does not offer would make the question load fall
    // back to the built-in set without a word: the campaign's first offered language replaces it.
    const std::string lang = p.getText(UpdateDataParser::kSelectedLanguage);
    // When the campaign offers no language there is nothing to replace it with, and the stored one
    // stays.
    if (!languageOptions.empty() &&
        std::find(languageOptions.begin(), languageOptions.end(), lang) == languageOptions.end()) {
        p.setText(UpdateDataParser::kSelectedLanguage, languageOptions.front());
        p.save();
    }
    const std::string langNow = p.getText(UpdateDataParser::kSelectedLanguage);
    auto lit = std::find(languageOptions.begin(), languageOptions.end(), langNow);
    languageValue = lit == languageOptions.end() ? 0 : static_cast<int>(lit - languageOptions.begin());
    mirrorDropdowns();
}

// Decides whether the content-loaded note is due by comparing the selection with the one last
// announced. With "A" announced and "B" selected, "B" is recorded and the flag is set; a second
// call with "B" clears it again. A first selection, with nothing announced before, also counts as
// new. UITextHolder uses up the flag when it loads the texts.
void UpdateAPIManager::armNote(const char* lastKey, const char* key) {
    auto& p = app().service<qb::Preferences>();
    if ((p.has(lastKey) && p.getText(lastKey) != p.getText(key)) || (!p.has(lastKey) && p.has(key))) {
        p.setText(lastKey, p.getText(key));
        p.save();
        needToShowContentUpdMsg = true;
    } else {
        needToShowContentUpdMsg = false;
    }
}

// Applies a pick from the campaign dropdown. The order matters: the campaign is stored, the old
// language is removed, and only then can FillDropDownValues choose a language of the new campaign,
// so that listeners find a matching pair in the preferences.
void UpdateAPIManager::CampaignSelectionChange() {
    auto& p = app().service<qb::Preferences>();
    app().log().info("Pressing -> Previous Campaign : {}", p.getText(UpdateDataParser::kSelectedCampaign));
    if (campaignValue < 0 || campaignValue >= static_cast<int>(campaignOptions.size())) return;
    // A copy, not a reference: FillDropDownValues may add to campaignOptions, which can move its
    // strings before the event is raised.
    const std::string picked = campaignOptions[static_cast<std::size_t>(campaignValue)];
    p.setText(UpdateDataParser::kSelectedCampaign, picked);
    p.save();
    if (auto* parser = UpdateDataParser::Instance()) parser->ScheduleReload();
    // The language belonged to the previous campaign. With it gone, the refill stores the first
    // one the new campaign offers, even if both campaigns share the old language.
    p.remove(UpdateDataParser::kSelectedLanguage);
    p.save();
    FillDropDownValues();
    onCampaignChanged.raise(picked);
    armNote(UpdateDataParser::kLastSelectedCampaign, UpdateDataParser::kSelectedCampaign);
}

// Applies a pick from the language dropdown. No refill is needed, because the options depend on
// the campaign and not on the language.
void UpdateAPIManager::LanguageSelectionChange() {
    if (languageValue < 0 || languageValue >= static_cast<int>(languageOptions.size())) return;
    auto& p = app().service<qb::Preferences>();
    const std::string picked = languageOptions[static_cast<std::size_t>(languageValue)];
    p.setText(UpdateDataParser::kSelectedLanguage, picked);
    p.save();
    if (auto* parser = UpdateDataParser::Instance()) parser->ScheduleReload();
    // The picked language is already stored when listeners run, so they can read it from the
    // preferences; UITextHolder answers by rewriting its labels.
    onLangChanged.raise(picked);
    armNote(UpdateDataParser::kLastSelectedLanguage, UpdateDataParser::kSelectedLanguage);
}

// ---- Update menu -------------------------------------------------------------------------------

void UpdateAPIManager::UpdateDownloadProgress(float value) { downloadProgress = std::clamp(value, 0.0f, 1.0f); }

// Alpha is left out on purpose: SyncView doesn't write it either, so the transparency the label
// has in the scene is kept.
void UpdateAPIManager::SetStatusTextColor(qb::Color c) {
    statusTextColor.r = c.r;
    statusTextColor.g = c.g;
    statusTextColor.b = c.b;
}

void UpdateAPIManager::ShowProgressMsg(std::string text, qb::Color color, double seconds) {
    SetStatusTextColor(color);
    downloadStatusTxt = std::move(text);
    downloadStatusShown = true;
    // Only the visibility ends after the delay; the text stays in downloadStatusTxt.
    invoke("HideProgressMsg", seconds, [this] { downloadStatusShown = false; });
}

void UpdateAPIManager::DownloadingCompleted(bool success) {
    // A call with false changes nothing, the download lock included; ResetUIOnServerFailure
    // releases that lock for a failed manual update.
    if (!success) return;
    isDownloadingNow = false;
    UpdateDownloadProgress(1);
    UpdateDownloadProgress(0);
    auto& p = app().service<qb::Preferences>();
    p.setText(UpdateDataParser::kDownloadStatus, UpdateDataParser::kSuccessful);
    p.save();
    downloadStatusTxt = screenText("downldFinishedTxt");
    downloadStatusShown = true;
    ShowRestartScreenToApplyUpdate(true);
    UpdateDownloadProgress(0);
}

void UpdateAPIManager::ShowRestartScreenToApplyUpdate() {
    auto& links = app().service<ContentLinks>();
    // The popup's functions are hooks that may be unset, so each is tested before it is called.
    if (links.regFillDataPopupShown && links.regFillDataPopupShown() && links.showHideRegFillDataPopup)
        links.showHideRegFillDataPopup(false);
    restartScreenShown = true;
}

void UpdateAPIManager::ShowRestartScreenToApplyUpdate(bool afterDownload) {
    auto& links = app().service<ContentLinks>();
    if (links.regFillDataPopupShown && links.regFillDataPopupShown() && links.showHideRegFillDataPopup)
        links.showHideRegFillDataPopup(false);
    const std::string text = screenText(afterDownload ? "downloadCompletePopupTxt" : "setDefaultDataPopupTxt");
    // An empty text keeps the wording already set. If there is none, SyncView leaves the scene's
    // own text in the label.
    if (!text.empty()) downldCompleteRestartTxt = text;
    restartScreenShown = true;
}

qb::Routine UpdateAPIManager::ResetUIOnServerFailure(std::string error, ServerErrorOnScreen screen) {
    statusTextColor = qb::Color{1, 0, 0, 1};
    downloadStatusTxt = "Server Error.";
    downloadStatusShown = true;
    const std::string failed = screenText("updateFailedTxt");
    const std::string again = screenText("downloadAgainTxt");
    // The two cases offer different ways out: after a manual update the popup can only be closed
    // and the game goes on, while a failed check at launch offers retry and restart but no
    // closing.
    if (screen == ServerErrorOnScreen::ManualUpdate) {
        serverErrorMsgTxt = failed + "\n(" + error + ")\n" + again;
        closeServerErrorPopupBtnShown = true;
        retryFromServerErrorPopupBtnShown = false;
        restartFromServerErrorPopupBtnShown = false;
        // Only the menu's own download is over; a failed launch check (its retry may run while
        // a download from the menu goes on) leaves that download's lock alone.
        isDownloadingNow = false;
    } else {
        serverErrorMsgTxt = failed + "\n(" + error + ")";
        closeServerErrorPopupBtnShown = false;
        retryFromServerErrorPopupBtnShown = true;
        restartFromServerErrorPopupBtnShown = true;
    }
    ShowServerErrorPopup();
    UpdateDownloadProgress(0);
    // Only the status text is cleared after three seconds; the popup stays until something else
    // hides it.
    co_await qb::waitSeconds(3);
    downloadStatusTxt.clear();
}

// ---- The menu's views ----------------------------------------------------------------------

void UpdateAPIManager::APISubMenuAnimateBtnClick() {
    // One method both opens and closes: each call reverses the last, so the two menu openers below
    // also move the buttons the other way.
    flipflop = !flipflop;
    currentApiMenuState = flipflop ? APIMenuState::SubMenu : APIMenuState::None;
    startRoutine(moveSubMenu(flipflop));
}

qb::Routine UpdateAPIManager::moveSubMenu(bool show) {
    // A copy, because the routine sleeps between buttons and the member list may change meanwhile.
    const auto objects = apiSettingSubMenuBtnsToMove;
    for (const auto& ref : objects) {
        auto& mover = app().service<ContentLinks>().moveSubMenuButton;
        if (auto* o = ref.get()) {
            // Without the hook that moves the buttons they are just switched on or off, so the
            // menu works without animation.
            if (mover) mover(*o, show);
            else o->setActive(show);
        }
        // Staggers the buttons: five of them start over about half a second. An entry whose object
        // is gone still takes its turn.
        co_await qb::waitSeconds(0.1);
    }
}

void UpdateAPIManager::ClickOpenContentChangeMenu() {
    APISubMenuAnimateBtnClick();
    // Must follow the call above, which sets this state itself to SubMenu or None.
    currentApiMenuState = APIMenuState::ChangeContent;
    updateMenuShown = true;
    FillDropDownValues();
    if (auto* o = view.selectYourContentTextGO.get()) o->setActive(true);
    // Both menus share one panel. This one shows the dropdowns and hides the update button;
    // ClickOpenUpdateMenu does the reverse, so an element added to one has to be handled in the
    // other.
    if (auto* b = view.APIUpdateBtn.get()) b->object().setActive(false);
    if (auto* d = view.campaignDropDown.get()) d->object().setActive(true);
    if (auto* d = view.languageDropDown.get()) d->object().setActive(true);
    // Shows the panel now instead of at the next frame's copy.
    SyncView();
}

void UpdateAPIManager::ClickOpenUpdateMenu() {
    APISubMenuAnimateBtnClick();
    // Set after the button animation, which would otherwise overwrite it.
    currentApiMenuState = APIMenuState::Update;
    updateMenuShown = true;
    if (auto* b = view.APIUpdateBtn.get()) b->object().setActive(true);
    if (auto* o = view.selectYourContentTextGO.get()) o->setActive(false);
    if (auto* d = view.campaignDropDown.get()) d->object().setActive(false);
    if (auto* d = view.languageDropDown.get()) d->object().setActive(false);
    SyncView();
}

void UpdateAPIManager::CloseBtnClick(qb::SceneObject* toHide) {
    campaignSelectionMsgShown = false;
    campaignSelectionMsgTxt.clear();
    currentApiMenuState = APIMenuState::None;
    if (toHide) {
        // The state has to follow the object: with updateMenuShown still true, the SyncView below
        // would switch the menu on again.
        if (view.updateMenuGO.is(toHide)) updateMenuShown = false;
        toHide->setActive(false);
    }
    downloadStatusShown = false;
    if (auto* o = view.memoryScreenGO.get()) o->setActive(false);
    downloadStatusTxt.clear();
    SyncView();
}

void UpdateAPIManager::RestartApplication() {
    auto& links = app().service<ContentLinks>();
    if (links.regFillDataPopupShown && links.regFillDataPopupShown() && links.showHideRegFillDataPopup)
        links.showHideRegFillDataPopup(false);
    // Scene restart is a hook as well; without it the call only hides the popup.
    if (links.restartScene) links.restartScene();
}

void UpdateAPIManager::QuitApplication() {
    if (auto& quit = app().service<ContentLinks>().quitApplication) quit();
}

// Keeps the menu's controls disabled while a download runs and frees them afterwards. It compares
// the buttons' actual state as well as locked_, so the lock is restored if other code enables one
// of them in between.
void UpdateAPIManager::onFixedStep() {
    auto* update = view.APIUpdateBtn.get();
    auto* close = view.closeApiMenuBtn.get();
    auto setAll = [&](bool on) {
        if (update) update->setInteractable(on);
        if (close) close->setInteractable(on);
        if (auto* d = view.campaignDropDown.get()) d->setInteractable(on);
        if (auto* d = view.languageDropDown.get()) d->setInteractable(on);
    };
    if (isDownloadingNow) {
        if (!locked_ || (update && update->interactable()) || (close && close->interactable())) {
            // Shows the disabled update button during a download, even if the dropdown menu had
            // hidden it.
            if (update && !update->object().activeSelf()) update->object().setActive(true);
            setAll(false);
        }
        locked_ = true;
    } else if (locked_ || (update && !update->interactable()) || (close && !close->interactable())) {
        // Also reached without a lock when the update or close button is found disabled, so no
        // other code can keep those two disabled while no download runs.
        setAll(true);
        locked_ = false;
    }
}

void UpdateAPIManager::ShowExtraDownloadingScreen() {
    // A hide left over from an earlier close would otherwise hide the screen just shown: closed at
    // 0 s and shown again at 1 s, it would vanish at 1.5 s.
    cancelInvoke("HideExtraDownloadUpdateView");
    extraDownloadingScreenShown = true;
    ++extraDownloadingScreenShows;
    SyncView();
}

void UpdateAPIManager::CloseExtraDownloadingScreen() {
    app().log().info("Closing Extra Download Screen");
    invoke("HideExtraDownloadUpdateView", 1.5, [this] {
        extraDownloadingScreenShown = false;
        SyncView();
    });
}

// Shows for six seconds which campaign and language are in use. The name is passed by value
// because the routine outlives the call that starts it.
qb::Routine UpdateAPIManager::ShowHideCampaignContentLoadedMessage(std::string campaignName) {
    if (campaignName.empty() || isDownloadingNow) {
        app().log().info("The content-loaded note is not shown (no campaign, or a download runs)");
        campaignSelectionMsgShown = false;
        co_return;
    }
    std::string loaded;
    if (auto* holder = UITextHolder::Instance())
        for (const auto& id : holder->Identifiers())
            if (id.find("campaignLoadedTxt") != std::string::npos) {
                // The first identifier containing the word is used, so an entry with extra
                // characters around it is found as well. If none matches, the note shows only the
                // names.
                loaded = holder->GetUITextByIndentifier(id);
                break;
            }
    const std::string language = app().service<qb::Preferences>().getText(UpdateDataParser::kSelectedLanguage);
    // Campaign "Forest", language "en" and the text "is ready" give: "Forest - en" is ready, with
    // the quotes around the names.
    campaignSelectionMsgTxt = "\"" + campaignName + " - " + language + "\" " + loaded;
    campaignSelectionMsgShown = true;
    SyncView();
    co_await qb::waitSeconds(6);
    campaignSelectionMsgShown = false;
    campaignSelectionMsgTxt.clear();
    SyncView();
}

// Copies state to widgets, in that direction only: visibility or text set directly on a widget
// handled here is replaced at the next frame. Missing widgets are skipped, so the class also runs
// without a menu. Most values are compared first, to avoid setting what is already there.
void UpdateAPIManager::SyncView() {
    auto show = [](const qb::Ref<qb::SceneObject>& o, bool on) {
        if (auto* p = o.get(); p && p->activeSelf() != on) p->setActive(on);
    };
    auto label = [](const qb::Ref<qb::TextGraphic>& l, const std::string& text, bool on) {
        if (auto* p = l.get()) {
            if (p->text() != text) p->setText(text);
            if (p->object().activeSelf() != on) p->object().setActive(on);
        }
    };
    show(view.updateMenuGO, updateMenuShown);
    if (auto* l = view.downloadStatusTxt.get()) {
        label(view.downloadStatusTxt, downloadStatusTxt, downloadStatusShown);
        // Starts from the label's present colour so that its alpha survives.
        qb::Color c = l->color();
        c.r = statusTextColor.r;
        c.g = statusTextColor.g;
        c.b = statusTextColor.b;
        l->setColor(c);
    }
    if (auto* img = view.downProgressImgObj.get()) img->setFillAmount(downloadProgress);
    show(view.restartScreen, restartScreenShown);
    if (auto* l = view.downldCompleteRestartTxtGO.get(); l && !downldCompleteRestartTxt.empty())
        l->setText(downldCompleteRestartTxt);
    // This state belongs to the parser; without one the screen is left as it is.
    if (auto* parser = UpdateDataParser::Instance()) show(view.downloadConfirmationScreenGO, parser->downloadConfirmationShown);
    show(view.extraDownloadScreenGO, extraDownloadingScreenShown);
    label(view.campaignErrorMsgTxt, campaignErrorMsgTxt, campaignErrorMsgShown);
    label(view.campaignSelectionMsgTxt, campaignSelectionMsgTxt, campaignSelectionMsgShown);
    show(view.apiAlertSignGO, apiAlertSignShown);
    show(view.serverErrorMsgPopup, serverErrorPopupShown);
    if (auto* l = view.serverErrorMsgTxt.get(); l && l->text() != serverErrorMsgTxt) l->setText(serverErrorMsgTxt);
    show(view.closeServerErrorPopupBtn, closeServerErrorPopupBtnShown);
    show(view.retryFromServerErrorPopupBtn, retryFromServerErrorPopupBtnShown);
    show(view.restartFromServerErrorPopupBtn, restartFromServerErrorPopupBtnShown);
}

void UpdateAPIManager::ShowCampaignDownloadErrorMsg(std::string text) {
    campaignErrorMsgTxt = std::move(text);
    campaignErrorMsgShown = true;
}

// ---- Question-file records ---------------------------------------------------------------------

std::optional<int> UpdateAPIManager::ParseCategoryCode(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    // from_chars accepts a minus but no plus, so one leading plus is removed by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    // The whole text must be a number that fits an int: " +12 " gives 12, while "12a", "1.5" and
    // "99999999999" give none.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Finds the code of the character that belongs to a category, or -1. The category's name is
// compared with the characters' names in the selected language; if the campaign lacks that
// language, position 0 is used. With languages en, de and "de" selected, a character whose second
// translation is "Fox" and whose code is "4" gives 4 for the category "Fox".
int UpdateAPIManager::GetQuestTypeIndex(std::string_view campaignName, const std::optional<std::string>& categoryName,
                                        const CampaignData& campaign, std::string_view selectedLanguage) {
    (void)campaignName;
    // A category without a name matches no character, not even one without a name.
    if (!categoryName) return -1;
    std::optional<std::size_t> s;
    for (std::size_t p = 0; p < campaign.translations.size(); ++p) {
        if (sameText(campaign.translations[p].language, selectedLanguage)) {
            s = p;
            break;
        }
    }
    // Where a character lacks the translation looked at, it can't be the one: the walk goes on,
    // so the characters after it can still match.
    const std::size_t at = s.value_or(0);
    for (const CharacterUpdateData& ch : campaign.characters) {
        if (ch.translations.size() <= at) continue;
        if (!sameText(ch.translations[at].name, *categoryName)) continue;
        // The first character with the name decides. If its code is missing or unreadable the
        // answer is -1, and no later character is tried.
        if (!ch.code) return -1;
        return ParseCategoryCode(*ch.code).value_or(-1);
    }
    return -1;
}

std::optional<Question> UpdateAPIManager::FillQuestion(const CampaignData& campaign, std::size_t k, std::size_t i,
                                                       std::string_view selectedLanguage,
                                                       std::string_view questionImagesPath,
                                                       std::string_view questionVideosPath, spdlog::logger* log) {
    // Turns question i into the record for language k, the position in the campaign's language
    // list. There is no result when a position is out of range, the language has no name or the
    // question has no entry in it. Nothing is downloaded here; the media paths only say where the
    // files belong.
    if (k >= campaign.translations.size() || i >= campaign.questions.size()) return std::nullopt;
    const std::optional<std::string>& langK = campaign.translations[k].language;
    if (!langK) return std::nullopt;
    const std::string& lang = *langK;
    const QuestionsUpdateData& src = campaign.questions[i];

    const QuestionTranslations* t = nullptr;
    for (const auto& tr : src.translations) {
        if (sameText(tr.language, lang)) {
            t = &tr;
            break;
        }
    }
    if (!t) return std::nullopt;
    // Lists are expected in the order of the campaign's languages; one that is too short counts
    // as lacking language k, whatever its entries say.
    const bool hasK = src.translations.size() > k;

    Question q;
    q.id = src.id;
    // With a list too short for position k the question is still written, but without text,
    // picture or video.
    if (hasK) q.question = t->text;
    if (src.category) {
        q.categoryID = src.category->id;
        if (src.category->translations.size() > k) q.categoryName = src.category->translations[k].name;
        // Matched through the selected language, not language k, so the files of all languages
        // written in one run carry the same code for a question.
        q.typeIndex = GetQuestTypeIndex(campaign.name.value_or(""), src.category->name, campaign, selectedLanguage);
    } else {
        if (log)
            log->error("Question {} of campaign \"{}\" has no category: it is written without one (code -1)", src.id,
                       campaign.name.value_or(""));
        q.typeIndex = -1;
    }
    // Written from the parsed number, which evens out spellings: a character code of "04" becomes
    // "4".
    q.catgryCode = std::to_string(q.typeIndex);
    if (hasK && hasText(t->image)) q.spritePath = mediaPath(questionImagesPath, campaign.name, lang, i, ".png");
    if (hasK && hasText(t->video)) q.videoPath = mediaPath(questionVideosPath, campaign.name, lang, i, ".mp4");

    q.answers.reserve(src.answers.size());
    for (std::size_t j = 0; j < src.answers.size(); ++j) {
        const AnswerUpdateData& a = src.answers[j];
        Answer out;
        out.isCorrect = a.isCorrect;
        // The last answer marked correct wins if several are; if none is, rightAnswer keeps its
        // initial value.
        if (a.isCorrect) q.rightAnswer = static_cast<int>(j);
        // The untranslated answer is the fallback. Only a non-empty translation replaces it, and
        // the first entry for the language settles the matter even when it is empty.
        out.answer = a.answer;
        if (a.translations.size() > k) {
            for (const auto& at : a.translations) {
                if (!sameText(at.language, lang)) continue;
                if (hasText(at.answer)) out.answer = at.answer;
                break;
            }
        }
        q.answers.push_back(std::move(out));
    }
    return q;
}

// Rebuilds the loader's list of categories with their pictures for the selected campaign. The
// result is true when nothing was done, for lack of a parser, a loader or the campaign, and false
// once the list has been rebuilt.
bool UpdateAPIManager::LoadCharacterImages() {
    auto* parser = UpdateDataParser::Instance();
    auto* loader = QuizLoader::Instance();
    const std::string selected = app().service<qb::Preferences>().getText("SelectedCampaignPrefs");
    const std::string language = app().service<qb::Preferences>().getText("SelectedLanguagePrefs");
    if (!parser || !loader) return true;
    const CampaignData* campaign = nullptr;
    for (const auto& c : parser->campaignsUpdateData.campaigns)
        if (sameText(c.name, selected)) {
            campaign = &c;
            break;
        }
    if (!campaign) return true;
    if (!pathsSet_) SetAllFilesPath();
    auto& list = loader->categoryTexture.catgryScanTextureList;
    // Emptied only after the checks above, so a call that cannot proceed leaves the previous list
    // in use.
    list.clear();
    for (std::size_t p = 0; p < campaign->characters.size(); ++p) {
        const auto& ch = campaign->characters[p];
        const bool used = std::any_of(campaign->questions.begin(), campaign->questions.end(), [&](const auto& q) {
            return q.category && ch.name && sameText(q.category->name, *ch.name);
        });
        // A character that no question has as its category gets no entry. The untranslated names
        // are compared here, so the selected language has no influence.
        if (!used) continue;
        ScanTexture t;
        // The position among all the campaign's characters, not among those kept: if only the
        // first and third are used, the values are 0 and 2.
        t.catgrytypeIndex = static_cast<int>(p);
        t.catgryCode = ch.code;
        for (const auto& tr : ch.translations)
            if (sameText(tr.language, language)) {
                t.catgryName = tr.name;
                break;
            }
        // A picture that is missing or whose code names no file still makes its category: the
        // questions of that code are asked with the default picture.
        const auto code = ch.code ? ParseCategoryCode(*ch.code) : std::nullopt;
        if (code && qb::isSafePathSegment(selected)) {
            // The same name as DownloadCharacterImages gives the file, code less one: code "7"
            // reads "6.png".
            const std::string path =
                characterImagesPath + slashText + selected + slashText + std::to_string(*code - 1) + ".png";
            if (auto texture = loader->LoadPNG(path)) {
                t.catgryScanTexture.ref = texture;
                t.catgryIconSprite.ref = qb::Sprite::whole(texture);
            } else {
                app().log().info("Character File Not Found!!! {}\t-> {}", ch.name.value_or(""), path);
            }
        }
        list.push_back(std::move(t));
    }
    // Ordered by code, with a missing or unreadable code counted as 0 and so placed before code 1.
    // Equal codes keep the characters' order.
    std::stable_sort(list.begin(), list.end(), [](const ScanTexture& a, const ScanTexture& b) {
        auto ca = a.catgryCode ? ParseCategoryCode(*a.catgryCode) : std::nullopt;
        auto cb = b.catgryCode ? ParseCategoryCode(*b.catgryCode) : std::nullopt;
        return ca.value_or(0) < cb.value_or(0);
    });
    // Handed on only now, when the list is complete and in its final order.
    if (auto* quiz = QuizMngr::Instance()) quiz->SetProgressCatgryImages(loader->categoryTexture);
    loader->ReadDataForScanTexture();
    return false;
}

// ---- Campaign pictures on the screens ----------------------------------------------------------

std::shared_ptr<qb::Texture> UpdateAPIManager::LoadPNG(const std::string& path) {
    auto& f = app().service<qb::Files>();
    // A missing file is an ordinary case and gives null without a log entry; only bytes that
    // cannot be decoded are reported.
    if (!f.fileExists(path)) return nullptr;
    auto bytes = f.readBytes(path);
    if (!bytes) return nullptr;
    std::string error;
    // Takes a texture of its own rather than the shared one, since the result is handed out as
    // changeable.
    auto texture = SharedPictures::decodeCopy(*bytes, &error);
    if (!texture) app().log().error("SetStoredTexToUI_IMG error: {} cannot be decoded ({})", path, error);
    return texture;
}

std::shared_ptr<qb::Sprite> UpdateAPIManager::GetStoredTextureToUI_IMG(const std::string& path, int widthDivider,
                                                                      bool whole) {
    if (!app().service<qb::Files>().fileExists(path)) return nullptr;
    auto texture = LoadPNG(path);
    if (!texture || texture->empty()) return nullptr;
    // Checked even when the whole picture is wanted, and before the division below, where 0 would
    // be fatal.
    if (widthDivider < 1) {
        app().log().error("SetStoredTexToUI_IMG error: a width divider of {} for {}", widthDivider, path);
        return nullptr;
    }
    // The sprite covers the left part of the picture: 2048 pixels with a divider of 2 give the
    // first 1024 columns, or all 2048 with whole set.
    const int w = whole ? texture->width() : texture->width() / widthDivider;
    // Integer division can leave nothing: a picture 1 pixel wide divided by 2 has width 0.
    if (w <= 0) {
        app().log().error("SetStoredTexToUI_IMG error: {} is too narrow to divide", path);
        return nullptr;
    }
    return qb::Sprite::create(texture, qb::Rect{0, 0, static_cast<float>(w), static_cast<float>(texture->height())},
                              {0.5f, 0.5f}, 100);
}

void UpdateAPIManager::SetStoredTexToUI_IMG(const std::string& path, qb::Image* image, int widthDivider, bool whole) {
    auto sprite = GetStoredTextureToUI_IMG(path, widthDivider, whole);
    // When no sprite can be made the image keeps the one it has, so the scene's own picture
    // remains.
    if (sprite && image) image->setSprite(sprite);
}

// Gives the path of the selected campaign's version of a scene picture, or none, in which case the
// callers leave the scene as it is. The names come from the preferences and must pass as folder
// names, and the file must exist.
std::optional<std::string> UpdateAPIManager::campaignPicture(const std::string& sceneName) {
    if (!pathsSet_) SetAllFilesPath();
    auto& p = app().service<qb::Preferences>();
    auto dir = CampaignFolder(campaignsCommonMediaFolderPath, p.getText(UpdateDataParser::kSelectedCampaign),
                              p.getText(UpdateDataParser::kSelectedLanguage));
    if (!dir || !qb::isSafePathSegment(sceneName)) return std::nullopt;
    const std::string path = *dir + slashText + sceneName;
    if (!app().service<qb::Files>().fileExists(path)) return std::nullopt;
    const std::string base = baseName(sceneName);
    // The picture must also be one the scene knows: a sprite in imgsOther has to carry the name
    // without its extension. An empty list therefore keeps all campaign pictures off the screens.
    const bool known = std::any_of(imgsOther.begin(), imgsOther.end(),
                                   [&](const std::shared_ptr<qb::Sprite>& s) { return s && s->name() == base; });
    if (!known) return std::nullopt;
    return path;
}

void UpdateAPIManager::UpdateLogoImages() {
    auto path = campaignPicture(logoSpriteName);
    if (!path) return;
    // A divider of 1 keeps the full width. The picture is decoded once here and all logos share
    // the sprite.
    auto sprite = GetStoredTextureToUI_IMG(*path, 1, false);
    if (!sprite) return;
    for (const auto& ref : images.logos)
        if (auto* img = ref.get()) img->setSprite(sprite);
}

void UpdateAPIManager::UpdateSplashImages() {
    if (auto path = campaignPicture(splashSpriteName))
        SetStoredTexToUI_IMG(*path, images.splashScreenBackground.get(), 2, true);
}

void UpdateAPIManager::UpdateBackgroundImages() {
    auto path = campaignPicture(bgSpriteName);
    if (!path) return;
    // Backgrounds show only the left half of the stored picture, unlike the splash screen, which
    // passes whole and so ignores its divider.
    auto sprite = GetStoredTextureToUI_IMG(*path, 2, false);
    if (!sprite) return;
    for (const auto& ref : images.backgrounds)
        if (auto* img = ref.get()) img->setSprite(sprite);
}

void UpdateAPIManager::UpdateTutorialGameImage() {
    auto path = campaignPicture(tutorialSpriteName);
    auto* img = images.tutorGameImageBackground.get();
    if (!path || !img) return;
    auto sprite = GetStoredTextureToUI_IMG(*path, 1, false);
    if (!sprite) return;
    img->setSprite(sprite);
    // Has to follow setSprite, because the native size is that of the sprite just set.
    img->setNativeSize();
}
