#pragma once
// The master side of the lobby's exchanges and the keeper of every player's progress. This copy
// holds the merged progress list and the report trigger that the match calls at game over; the
// progress merge and the report itself come with the lobby and report pieces.
#include <memory>
#include <vector>

#include "content/User.h"
#include "platform/runtime/Component.h"

class ServerManager : public qb::Component {
public:
    static ServerManager* Instance();

    // Every player's latest progress as received, one entry per (username, userEmail).
    std::vector<std::shared_ptr<User>> AllUsersDataList;

    // Has the session report built and posted. Called once by the master at game over.
    void PostReportData();

protected:
    void onWake() override;
};
