#pragma once
// The offline report folder ("/TempDataLocalSave/" of the persistent folder): listed once, 10 s
// after start, by a routine that a worker thread hands to the main thread; the outcome is logged
// on the main thread. The posting of one stored report is offered for later use; nothing calls
// it.
//
// Errors: a missing or empty folder gives one log line; a failed hand-over gives "ERROR". A
// posted report whose reply lacks "SUCCESS" or whose request fails stays in the folder.
#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Routine.h"

class PostOfflineDataCtrl : public qb::Component {
public:
    std::string dataLocalSavePath;
    double startDelay = 10;
    std::vector<std::string> collectedReports;  // the last listing's report paths

    void CheckOfflineDataStatus();
    qb::Routine POST(std::string link, std::string path);
    // The listing, one step a frame.
    qb::Routine ListOfflineReports();

protected:
    void onStart() override;

private:
    qb::Routine startUp();
    std::string now() const;
};
