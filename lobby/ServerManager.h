#pragma once
// The master side of the lobby's exchanges on every device, and the keeper of every player's
// progress: the master answers the wait-time and room-name requests and starts the match for
// everyone; every device merges each player's progress into AllUsersDataList, prunes the
// entries of players who left, hands the master role on when the master's app goes away, and
// the master triggers the session report at game over.
//
// Error policy: a remote procedure whose sender may not send it, a progress record that cannot
// be read or does not come from the player it names, is logged with the sender and dropped;
// figures in a record that no match can produce are clamped and logged. Nothing here throws.
#include <memory>
#include <string>
#include <vector>

#include "content/User.h"
#include "lobby/LeftoverRecords.h"
#include "platform/realtime/RoomTypes.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Ref.h"

namespace qb {
class NetView;
class RoomClient;
}  // namespace qb

class ServerManager : public qb::Component {
public:
    static ServerManager* Instance();
    static constexpr int kViewId = 5;  // the networked view on this object, on every device

    qb::Ref<qb::NetView> clientRpcView;  // the view on ClientManager's object
    // Every player's latest progress as received, one entry per (username, userEmail).
    std::vector<std::shared_ptr<User>> AllUsersDataList;
    std::shared_ptr<std::vector<Players>> playersList = std::make_shared<std::vector<Players>>();
    // The content server's session-result link (set from the settings at start-up).
    std::string sendLinkReport;  // empty: the App's content server link
    // Test-only: the report is posted twice, a fault the soak's checker must catch. Never set
    // by the game.
    bool plantReportTwice = false;
    float delay = 10;
    float nextIterationTime = 20;
    // The most rounds a match can have: counts in a progress record above it are clamped.
    int maxRounds = 28;

    // Diagnostics.
    int refused = 0;  // procedures and records dropped for their sender or content
    int loadsSent = 0;

    void ForwardClientRemainingTime(float seconds);
    void LoadMainGameForClients();
    // Has the session report built and posted. Called once by the master at game over.
    void PostReportData();
    void RemoveUsersCollectedDataIfDisconnected();

    // The procedures, as the service delivers them.
    void SendClientRemainingTime(const qb::Player& sender);
    void SendClientRoomName(const std::string& nickName, const qb::Player& sender);
    void ReceiveMainGameLoadFromClient(const qb::Player& sender);
    void ReceiveUserProgressDataFromClient(const std::string& text, const qb::Player& sender);
    // A progress record read from its text as User::Read reads it, lists of its own included.
    // Every App reads every record sent: the records read last are kept for the process.
    static qb::json::Result<User> ReadProgress(const std::string& text, spdlog::logger* log);

protected:
    void onWake() override;
    void onStart() override;
    void onFixedStep() override { RemoveUsersCollectedDataIfDisconnected(); }
    void onFocus(bool focused) override;
    void onPause(bool paused) override;
    void onQuit() override;

private:
    qb::RoomClient& client() const;
    void handOverAndFlush();
    void clamp(User& user, const qb::Player& sender);
};
