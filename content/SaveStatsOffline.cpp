/*
 * Keeps player records as numbered text files until they can be handed over. Saving takes a User
 * from the bus or from the running quiz, reserves a number, creates an empty file and then fills
 * it. Replaying gathers matching paths in pendingFilesName and starts a routine that publishes
 * them one at a time. Both halves build their paths on pendingDirectoryPath, so onStart has to run
 * first.
 */
#include "content/SaveStatsOffline.h"

#include <cctype>
#include <fstream>

#include <spdlog/spdlog.h>

#include "content/User.h"
#include "match/MessageBus.h"
#include "match/QuizMngr.h"
#include "match/RXMsg.h"
#include "platform/runtime/App.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"

namespace {
// 4,194,304 bytes; a file of exactly this size is still read as a record.
constexpr std::size_t kMaxPendingBytes = 4u << 20;
}

void SaveStatsOffline::onStart() {
    MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& msg) {
        if (msg && msg->msgID() == MSG_ID::SAVE_STATS_OFFLINE) SaveUserOffline(msg->data().as<User>());
    });
    // The closing slash is needed because file names are appended directly.
    pendingDirectoryPath = app().persistentPath() + "/PendingUserData/";
    CreateDirectory();
}

void SaveStatsOffline::CreateDirectory() {
    auto& f = app().service<qb::Files>();
    if (f.folderExists(pendingDirectoryPath)) return;
    app().log().error("Directory Created : {}", pendingDirectoryPath);
    f.createFolders(pendingDirectoryPath);
}

void SaveStatsOffline::SaveUserOffline(const std::shared_ptr<User>& payload) {
    auto& p = app().service<qb::Preferences>();
    // The number is stored before any file exists, so a stop midway skips a number instead of
    // giving it out twice. From 7 the next save makes "PendingUserDataFile_8.txt".
    p.setInt("LastUserNum", p.getInt("LastUserNum") + 1);
    p.save();
    offlineUserFileNum = p.getInt("LastUserNum");
    userOfflineFileName = "PendingUserDataFile_" + std::to_string(offlineUserFileNum) + ".txt";
    userOfflineFilePath = pendingDirectoryPath + userOfflineFileName;
    // Must come before the IsFileLocked test, which also reports a missing file as locked and
    // would then drop the record.
    CreateOfflineUserTextFile();
    if (!payload) return;  // not a player record: the empty file stays
    // The record that was asked to be kept, not whoever plays on this device now.
    const std::string text = payload->ToJson();
    if (IsFileLocked(userOfflineFilePath)) return;
    app().log().error("Data Saved Locally");
    app().service<qb::Files>().writeText(userOfflineFilePath, text);
}

void SaveStatsOffline::CreateOfflineUserTextFile() {
    auto& f = app().service<qb::Files>();
    // A file already there keeps its content; only a missing one is created empty.
    if (f.fileExists(userOfflineFilePath)) return;
    app().log().error("Offline User File Created{}", userOfflineFilePath);
    // The folder may have been removed since onStart made it.
    f.createFolders(pendingDirectoryPath);
    f.writeText(userOfflineFilePath, "");
}

// Tries to open the file for reading and closes it again on return. True therefore means "cannot
// be opened", whatever the cause.
bool SaveStatsOffline::IsFileLocked(const std::string& path) const {
    std::ifstream in(app().service<qb::Files>().resolve(path), std::ios::binary);
    return !in.is_open();
}

void SaveStatsOffline::DummyDataSaving() {
    // With no running quiz the payload is null: a number is still used up and an empty file made,
    // which a later replay deletes.
    auto* quiz = QuizMngr::Instance();
    SaveUserOffline(quiz ? quiz->userDetailsRef : nullptr);
}

void SaveStatsOffline::CheckForPendingUserFiles() {
    auto& f = app().service<qb::Files>();
    const auto files = f.listFiles(pendingDirectoryPath);
    if (files.empty()) return;
    bool added = false;
    for (const auto& name : files) {
        const std::string path = pendingDirectoryPath + name;
        if (path.find("PendingUserDataFile_") == std::string::npos || path.size() < 5) continue;
        // Five from the end is the last character before a four-character extension: in
        // "PendingUserDataFile_12.txt" it is the "2". The size test above keeps the subtraction
        // from wrapping round.
        if (!std::isdigit(static_cast<unsigned char>(path[path.size() - 5]))) continue;
        pendingFilesName.push_back(path);
        added = true;
    }
    if (added) startRoutine(SendandDeletePendingFiles());
}

qb::Routine SaveStatsOffline::SendandDeletePendingFiles() {
    auto& f = app().service<qb::Files>();
    // A copy, because CheckForPendingUserFiles can append to the member while this routine is
    // suspended, which could invalidate the loop's iterators.
    const auto paths = pendingFilesName;
    for (const auto& path : paths) {
        // A file that cannot be read gives no text, matches none of the branches and stays in
        // place.
        auto text = f.readText(path);
        if (text && text->size() > kMaxPendingBytes) {
            app().log().error("The pending player file {} is too large; it is kept", path);
        } else if (text && !text->empty()) {
            auto read = User::Read(*text, &app().log());
            if (!read.ok()) {
                app().log().error("The pending player file {} holds no player record; it is kept", path);
            } else {
                auto msg = RXMsg::Create(this, MSG_ID::ADD_NEW_USER, RXPayload(std::make_shared<User>(read.value)));
                // The command is read as soon as Publish returns, so a receiver has to set
                // kTakenCommand during the call; a later reply leaves the file in place.
                MessageBus::Publish(app(), msg);
                // Deleted only once someone took the record: a message nobody hears keeps it.
                if (msg->command() == std::optional<std::string>(kTakenCommand)) f.deleteFile(path);
            }
        } else if (text) {
            f.deleteFile(path);  // an empty file carries nothing to lose
        }
        // Waits after every path, including those passed over, so three files take at least three
        // seconds.
        co_await qb::waitSeconds(1);
    }
    pendingFilesName.clear();
}
