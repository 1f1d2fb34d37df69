#pragma once
// The pending-player folder ("/PendingUserData/" of the persistent folder): one player record
// per file "PendingUserDataFile_<n>.txt", numbered by the preference "LastUserNum". A save is
// asked on the bus (SAVE_STATS_OFFLINE) or by a scene button; the replay publishes each record
// on the bus (ADD_NEW_USER) and deletes its file only once a receiver has taken it.
//
// Errors: a file that cannot be opened or written is left as it was; a file that is not a
// player record is logged, kept and passed over. Nothing throws.
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Routine.h"

class RXMsg;
class User;

class SaveStatsOffline : public qb::Component {
public:
    int offlineUserFileNum = 0;
    std::string userOfflineFileName;
    std::string userOfflineFilePath;
    std::string pendingDirectoryPath;
    std::vector<std::string> pendingFilesName;

    void CreateDirectory();
    void SaveUserOffline(const std::shared_ptr<User>& payload);
    void CreateOfflineUserTextFile();
    bool IsFileLocked(const std::string& path) const;
    void DummyDataSaving();
    void CheckForPendingUserFiles();
    qb::Routine SendandDeletePendingFiles();

    // Set by the receiver of an ADD_NEW_USER message that has taken its record; a file is
    // deleted only then. (No component of the game receives these yet, so the files stay.)
    static constexpr const char* kTakenCommand = "TAKEN";

protected:
    void onStart() override;
};
