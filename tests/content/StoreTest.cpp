// The content store: its paths, the campaign names file and id lookup, the derived files, the
// media roads and the wipe.
#include <gtest/gtest.h>

#include "platform/net/HttpClient.h"
#include "platform/render/PictureCodec.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"
#include "tests/content/ContentKit.h"

namespace {

using qb::Json;
using qb::test::Client;
using qb::test::Site;
using qb::test::TempDir;
using qb::test::treeOf;

// Sends the kit's Json through the client's own reader, so a test starts from the types the
// manager really works on. The value returned is the caller's own copy, which later lines may
// change. A failed read is recorded with its error, and the test goes on with whatever value came
// back.
CampaignsUpdateData catalogueOf(const Json& j) {
    auto r = UpdateDataParser::ReadCatalogue(qb::json::writeCompact(j), nullptr);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.value;
}

// Runs a routine of the manager to its end.
void await(Client& c, qb::Routine r) {
    // The wait is on this routine's handle alone. ASSERT_TRUE leaves only this helper, so after a
    // timeout the failure is recorded and the calling test carries on.
    auto h = c.manager().startRoutine(std::move(r));
    ASSERT_TRUE(c.runUntil([&] { return !c.manager().isRoutineRunning(h); }));
}

TEST(ContentStore, PathsAndNames) {
    TempDir data;
    // The address is only a placeholder for the constructor: this test never starts a download, it
    // just reads the paths the manager has set up.
    Client c(data.str(), "http://127.0.0.1:1");
    auto& m = c.manager();
    const std::string r = data.str() + "/UpdateData";
    // Every path hangs off the UpdateData folder. The names are compared letter by letter,
    // "Campaings" and the missing extension of api_json included, since a store already on disk is
    // found only under the same spelling.
    const std::vector<std::pair<std::string, std::string>> paths = {
        {m.campaingsFileFolderPath, r},
        {m.allApiFilePath, r + "/api_json"},
        {m.campaignNamesFilePath, r + "/CampaingsNamesAndIds.json"},
        {m.uiTextJsonFilePath, r + "/UIText"},
        {m.textTipsPath, r + "/TextTips"},
        {m.quizJsonFilePath, r + "/Questions"},
        {m.questionImagesPath, r + "/QuestionsImgs"},
        {m.questionVideosPath, r + "/QuestionsVideos"},
        {m.characterImagesPath, r + "/CharactersImgs"},
        {m.campaignsCommonMediaFolderPath, r + "/CampaignsCommonMedia"},
        {m.videoTipsPath, r + "/VideoTips"},
    };
    for (auto& [got, want] : paths) EXPECT_EQ(got, want);
    // The test creates no folder itself, so the root must exist once the client has been built.
    EXPECT_TRUE(std::filesystem::is_directory(r));
}

TEST(ContentStore, CampaignIdByName) {
    TempDir data;
    Client c(data.str(), "http://127.0.0.1:1");
    auto& parser = c.parser();
    // No catalogue at all: the built-in campaign's id.
    EXPECT_EQ(parser.GetCampaignIDByName("Alpha"), 6);
    // The lookup without a catalogue must leave no names file behind: the lookups below would read
    // it instead of the catalogue set in memory.
    EXPECT_FALSE(c.app().service<qb::Files>().fileExists(c.manager().campaignNamesFilePath));

    parser.campaignsUpdateData = catalogueOf(qb::test::kitCatalogue());
    // Alpha's id equals the built-in default, so Beta's 9 and Gamma's 12 are what show that the
    // catalogue is used. Once there is a catalogue, an unknown name gives -1 and no longer the
    // default; "alpha" shows that case matters.
    const std::vector<std::pair<std::string, int>> table = {{"Alpha", 6}, {"Beta", 9}, {"Gamma", 12}, {"alpha", -1}, {"", -1}};
    for (auto& [name, id] : table) EXPECT_EQ(parser.GetCampaignIDByName(name), id) << name;
    // No save was called: the lookups themselves wrote this file from the catalogue.
    EXPECT_EQ(qb::test::readFile(c.manager().campaignNamesFilePath), R"({"Alpha":6,"Beta":9,"Gamma":12})");
    EXPECT_TRUE(c.app().captureLog().contains("CampaignName not found in campaignsData"));

    // A broken names file answers -1; two campaigns of one name make no names file.
    qb::test::writeFile(c.manager().campaignNamesFilePath, "{\"Alpha\":");
    // The catalogue in memory still holds Alpha, yet the answer is -1: an existing names file is
    // taken as it is and is not rebuilt when it can't be parsed.
    EXPECT_EQ(parser.GetCampaignIDByName("Alpha"), -1);
    // With the file gone, the next lookup has to build it again, this time from a catalogue where
    // Beta has been renamed to a second Alpha.
    std::filesystem::remove(c.manager().campaignNamesFilePath);
    parser.campaignsUpdateData.campaigns[1].name = "Alpha";
    EXPECT_EQ(parser.GetCampaignIDByName("Alpha"), 6);  // no file could be written: the default
}

// One call saves the texts of every campaign and language, so a slot left filled from the pair
// before would show up in the next file, for example "Done" from Alpha/en in Alpha/ar.
TEST(ContentStore, ScreenTextsDoNotCarryOverBetweenCampaignsOrLanguages) {
    TempDir data;
    Client c(data.str(), "http://127.0.0.1:1");
    auto cat = catalogueOf(qb::test::kitCatalogue());
    c.manager().SaveUITextToJsonFile(&cat);
    // A stored text carries no identifier: its place in textContent is the identifier's place in
    // this list. So each file must have as many slots as the list, with a null where a text is
    // missing.
    const auto ids = UITextHolder::DefaultIdentifiers();
    auto read = [&](const std::string& rel) {
        auto r = qb::json::read<UIInterfaceText>(qb::test::readFile(c.store() + "/UIText/" + rel + "/UIText.json"));
        EXPECT_TRUE(r.ok()) << rel;
        EXPECT_EQ(r.value.textContent.size(), ids.size());
        return r.value.textContent;
    };
    // Turns an identifier into its slot number. The identifier must be in the list: for an unknown
    // one the result is ids.size(), one past the last slot.
    const auto at = [&](const std::string& id) {
        return static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
    };
    auto alphaEn = read("Alpha/en"), alphaAr = read("Alpha/ar"), betaEn = read("Beta/en");
    EXPECT_EQ(alphaEn[at("downldUITxt")], "Texts");
    EXPECT_EQ(alphaAr[at("downldUITxt")], "نصوص");
    EXPECT_EQ(alphaEn[at("downldFinishedTxt")], "Done");
    // Alpha gives "downldFinishedTxt" in en only, Beta gives nothing: neither takes another's text.
    EXPECT_EQ(alphaAr[at("downldFinishedTxt")], std::nullopt);
    for (auto& t : betaEn) EXPECT_EQ(t, std::nullopt);
}

TEST(ContentStore, TextTipsAndQuestionFiles) {
    Json j = qb::test::kitCatalogue();
    // Beta: a tip with a single translation, so only its first language gets a file.
    j["campaigns"][1]["translations"].push_back({{"language", "ru"}});
    j["campaigns"][1]["textTips"] = Json::array({{{"text", "t"}, {"translations", Json::array({{{"language", "en"}, {"text", "tip"}}})}}});
    TempDir data;
    Client c(data.str(), "http://127.0.0.1:1");
    auto cat = catalogueOf(j);
    c.manager().SaveTextTips(&cat);
    // The whole file is compared, so the two-space indent and the bare strings, without language
    // or id, are part of the format.
    EXPECT_EQ(qb::test::readFile(c.store() + "/TextTips/Alpha/ar/TextTips.json"),
              "{\n  \"textTipData\": [\n    \"tip ar\"\n  ]\n}");
    EXPECT_TRUE(std::filesystem::exists(c.store() + "/TextTips/Beta/en/TextTips.json"));
    EXPECT_FALSE(std::filesystem::exists(c.store() + "/TextTips/Beta/ru"));
    // An empty list still makes a file here, while Beta's ru, which has a tip but no translation
    // of it, gets not even a folder.
    EXPECT_EQ(qb::test::readFile(c.store() + "/TextTips/Gamma/en/TextTips.json"), "{\n  \"textTipData\": []\n}");

    c.app().service<qb::Preferences>().setText("SelectedLanguagePrefs", "en");
    // The routine may run over several frames, so it is handed a shared catalogue that stays alive
    // as long as it is needed.
    await(c, c.manager().SaveQuestionsToJsonFile(std::make_shared<const CampaignsUpdateData>(cat), false));
    auto quiz = Quiz::Read(qb::test::readFile(c.store() + "/Questions/Alpha/en/Question.json"));
    ASSERT_TRUE(quiz.ok());
    std::vector<std::pair<int, std::string>> order;
    // A question without any code would show as an empty string, which keeps it apart from the
    // "-1" written for an unmatched category.
    for (auto& q : quiz.value.questionList) order.push_back({q.id, q.catgryCode.value_or("")});
    // Unmatched first, then by code: Space is code 1, Animals code 2.
    EXPECT_EQ(order, (std::vector<std::pair<int, std::string>>{{102, "-1"}, {100, "1"}, {101, "2"}}));
    // Entry 1 of the sorted list is question 100, yet its picture is 0.png: the picture's number
    // does not follow the sorted order.
    EXPECT_EQ(quiz.value.questionList[1].spritePath, c.store() + "/QuestionsImgs/Alpha/en/0.png");
    // Beta's ru has no question: an empty file all the same.
    EXPECT_EQ(qb::test::readFile(c.store() + "/Questions/Beta/ru/Question.json"), "{\n  \"questionList\": []\n}");
}

TEST(ContentStore, NamesThatCannotBeFoldersStayOutOfTheStore) {
    Json j = qb::test::kitCatalogue();
    // Three kinds of bad name: one that climbs out of its folder, a language with a line break,
    // and one whose slash would make a nested folder. Each writer below gets the same catalogue,
    // so each has to refuse them.
    j["campaigns"][0]["name"] = "../../escape";
    j["campaigns"][1]["translations"][0]["language"] = "e\nn";
    j["campaigns"][2]["name"] = "a/b";
    TempDir data;
    Client c(data.str(), "http://127.0.0.1:1");
    auto cat = catalogueOf(j);
    auto shared = std::make_shared<const CampaignsUpdateData>(cat);
    c.manager().SaveUITextToJsonFile(&cat);
    c.manager().SaveTextTips(&cat);
    await(c, c.manager().SaveQuestionsToJsonFile(shared, true));
    await(c, c.manager().DownloadCharacterImages(shared));
    await(c, c.manager().DownloadUIImagesVideos(shared));
    // Only Beta's folders, and no language folder for its bad language.
    for (auto& [path, bytes] : treeOf(data.path()))
        EXPECT_TRUE(path.rfind("prefs.sqlite", 0) == 0 || path.rfind("UpdateData/CharactersImgs/Beta/", 0) == 0) << path;
    // From a folder inside UpdateData the name leads to "escape" in the data folder, which the
    // loop above would list. From UpdateData itself it leads one level higher, beside the data
    // folder, where only this check looks.
    EXPECT_FALSE(std::filesystem::exists(data.path().parent_path() / "escape"));
}

TEST(ContentStore, TheWipeKeepsWhatItKeeps) {
    Site site;
    TempDir data;
    Client c(data.str(), site.url());
    ASSERT_TRUE(c.download());
    auto& p = c.app().service<qb::Preferences>();
    // These preferences and the two text files are added by hand so that the wipe meets both
    // things it must remove and things it must keep.
    p.setText("CurApiJsonHashSum", "0123456789abcdef0123456789abcdef");
    p.setText("LastSelectedLanguagePrefs", "en");
    qb::test::writeFile(c.store() + "/TermsAndConditions/en.txt", "terms");
    qb::test::writeFile(c.store() + "/PrivacyPolicy/en.txt", "privacy");
    c.parser().SetToDefault();  // the wipe, then the restart popup
    EXPECT_TRUE(c.manager().restartScreenShown);
    std::vector<std::string> left;
    for (auto& [k, v] : treeOf(c.store())) left.push_back(k);
    // The terms and privacy files go with the rest, and of the whole store only api_json_Full
    // stays.
    EXPECT_EQ(left, (std::vector<std::string>{"api_json_Full"}));
    EXPECT_TRUE(std::filesystem::is_directory(c.store()));
    // Only the four selection keys are dropped; the download status and the catalogue's hash
    // outlive the wipe.
    for (const char* key : {"SelectedCampaignPrefs", "SelectedLanguagePrefs", "LastSelectedCampaignPrefs", "LastSelectedLanguagePrefs"})
        EXPECT_FALSE(p.has(key)) << key;
    EXPECT_EQ(p.getText("DownloadStatus"), "Successful");
    EXPECT_TRUE(p.has("CurApiJsonHashSum"));
    // A second wipe finds the store already emptied, and files that are not there must not be
    // logged as errors.
    const auto errors = c.app().captureLog().countAtLeast(spdlog::level::err);
    c.parser().DeleteAllDownloadedFiles();
    EXPECT_EQ(c.app().captureLog().countAtLeast(spdlog::level::err), errors);
}

TEST(MediaDownloads, PicturesAreStoredAsPngOrNotAtAll) {
    Site site;
    site.put("media/broken.png", "these bytes are no picture");
    // The bytes are a good picture, so when this link is refused below, only its name can be the
    // reason.
    site.put("media/photo.JPG", qb::test::pngBytes());
    TempDir data;
    Client c(data.str(), site.url());
    auto& m = c.manager();
    const std::string dir = data.str() + "/pics";
    struct Case {
        std::string link;
        bool stored;
    };
    const std::vector<Case> cases = {
        {site.url() + "/media/bg.jpg", true},             // JPEG by name, stored as PNG
        {site.url() + "/media/splash.png?v=2", true},     // ".png" in the query counts
        {site.url() + "/media/tutorial.webp", false},     // not one of the four kinds
        {site.url() + "/media/photo.JPG", false},         // upper case does not count
        {site.url() + "/media/broken.png", false},        // bytes that do not decode
        {site.url() + "/media/missing.png", false},       // 404
        {"file:///etc/passwd.png", false},                // not http or https
        {"", false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].link);
        // The case's index is the file's name, so case 0 leaves the 0.png that the read-only step
        // further down replaces.
        await(c, m.DownloadImage(cases[i].link, std::to_string(i), dir));
        const std::string file = dir + "/" + std::to_string(i) + ".png";
        EXPECT_EQ(std::filesystem::exists(file), cases[i].stored);
        if (cases[i].stored) {
            auto pic = qb::PictureCodec::decodeFile(file);
            ASSERT_TRUE(pic);
            // Bytes 1 to 3 of every PNG file spell "PNG". Checking them shows that the JPEG link
            // was stored in PNG format and not just under a .png name.
            EXPECT_EQ(qb::test::readFile(file).substr(1, 3), "PNG");
        }
    }
    EXPECT_TRUE(c.app().captureLog().contains("is no picture"));
    EXPECT_TRUE(c.app().captureLog().contains("DownloadImage error: "));

    // A reply over the size cap is not stored.
    m.maxPictureBytes = 16;
    await(c, m.DownloadImage(site.url() + "/media/logo.png", "capped", dir));
    EXPECT_FALSE(std::filesystem::exists(dir + "/capped.png"));
    m.maxPictureBytes = 16u << 20;

    // A read-only file is replaced by a new download.
    const std::string file = dir + "/0.png";
    // The replace option clears all other permission bits, leaving a file its owner can read but
    // not write.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read, std::filesystem::perm_options::replace);
    // The same link now gives a picture 5 wide, and the width read at the end tells whether the
    // new one took the old one's place.
    site.put("media/bg.jpg", qb::test::pngBytes(5, 4));
    await(c, m.DownloadImage(site.url() + "/media/bg.jpg", "0", dir));
    auto pic = qb::PictureCodec::decodeFile(file);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width(), 5);
}

// Players of one process that download the same picture store the same PNG, encoded once: the
// second spends no time on the codec. A changed picture behind the same link is its own.
TEST(MediaDownloads, TheSamePictureIsEncodedOncePerProcess) {
    Site site;
    // Bytes after the picture's end: the store's own encoding has none.
    site.put("media/shared.jpg", qb::test::pngBytes(7, 3) + "trailing bytes");
    TempDir firstData, secondData;
    const std::string link = site.url() + "/media/shared.jpg";
    {
        Client first(firstData.str(), site.url());
        await(first, first.manager().DownloadImage(link, "p", firstData.str() + "/pics"));
        // This holds only if nothing earlier in the process has encoded the same bytes, so the
        // picture needs a size and ending of its own. The first client is gone before the second
        // starts, so what they share belongs to the process and not to a client.
        EXPECT_GT(first.manager().mediaStats.codecSeconds, 0);
    }
    Client second(secondData.str(), site.url());
    await(second, second.manager().DownloadImage(link, "p", secondData.str() + "/pics"));
    const std::string stored = qb::test::readFile(firstData.str() + "/pics/p.png");
    // The trailing bytes are missing from the file: the store writes its own encoding and not the
    // reply as it came.
    EXPECT_EQ(stored, qb::test::pngBytes(7, 3));
    EXPECT_EQ(qb::test::readFile(secondData.str() + "/pics/p.png"), stored);
    // Zero codec time with one file counted means the picture was stored without being decoded or
    // encoded again.
    EXPECT_EQ(second.manager().mediaStats.codecSeconds, 0);
    EXPECT_EQ(second.manager().mediaStats.files, 1);

    // The link stays and the bytes change. Were the shared pictures kept by link, the width below
    // would still be 7.
    site.put("media/shared.jpg", qb::test::pngBytes(3, 7));
    await(second, second.manager().DownloadImage(link, "p", secondData.str() + "/pics"));
    auto pic = qb::PictureCodec::decodeFile(secondData.str() + "/pics/p.png");
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width(), 3);
}

TEST(MediaDownloads, CharacterPicturesAreNamedCodeMinusOne) {
    Json j = qb::test::kitCatalogue();
    auto& chars = j["campaigns"][0]["characters"];
    // Traced by code: "1" gives 0.png, "03" is read as 3 and gives 2.png, "5" gives 4.png. Code 4
    // has no picture, so there is no 3.png, and "7" comes after the empty code, so there is no
    // 6.png.
    chars = Json::array({{{"name", "a"}, {"code", "1"}, {"image", "{{BASE_URL}}/media/c1.png"}},
                         {{"name", "b"}, {"code", "03"}, {"image", "{{BASE_URL}}/media/c2.png"}},
                         {{"name", "no picture"}, {"code", "4"}, {"image", ""}},
                         {{"name", "bad"}, {"code", "two"}, {"image", "{{BASE_URL}}/media/c1.png"}},
                         {{"name", "zero"}, {"code", "0"}, {"image", "{{BASE_URL}}/media/c1.png"}},
                         {{"name", "huge"}, {"code", "99999999999"}, {"image", "{{BASE_URL}}/media/c1.png"}},
                         {{"name", "c"}, {"code", "5"}, {"image", "{{BASE_URL}}/media/c2.png"}},
                         {{"name", "stop"}, {"code", ""}, {"image", "{{BASE_URL}}/media/c1.png"}},
                         {{"name", "after"}, {"code", "7"}, {"image", "{{BASE_URL}}/media/c1.png"}}});
    Site site(j);
    TempDir data;
    Client c(data.str(), site.url());
    // The served catalogue has the links resolved; read it as the client would.
    qb::HttpClient client;
    auto reply = client.get(site.url() + "/api/v1/campaigns?gameId=2");
    ASSERT_TRUE(client.wait(*reply, 10));
    auto cat = std::make_shared<const CampaignsUpdateData>(UpdateDataParser::ReadCatalogue(reply->text(), nullptr).value);
    await(c, c.manager().DownloadCharacterImages(cat));
    std::vector<std::string> files;
    for (auto& [k, v] : treeOf(c.store() + "/CharactersImgs/Alpha")) files.push_back(k);
    // An empty code ends the campaign's pictures; codes that are no whole number from 1 are
    // passed over and logged.
    EXPECT_EQ(files, (std::vector<std::string>{"0.png", "2.png", "4.png"}));
    // The three are "two", "0" and 99999999999, which is too large for a 32-bit int. The empty
    // code and the entry without a picture are not logged this way.
    EXPECT_EQ(c.app().captureLog().count("is no whole number"), 3u);
    // The empty code ends only Alpha's list; the campaigns after it still get their pictures.
    EXPECT_TRUE(std::filesystem::exists(c.store() + "/CharactersImgs/Beta/0.png"));
}

}  // namespace
