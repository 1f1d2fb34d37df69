#pragma once
// The client side of the master-client layer on every device: asks the room's master for the
// remaining wait time and the room's name, turns the match start on the bus into a request to
// the master, sends the local player's progress to every peer, shows the match when the master
// says so, and runs the room's countdown question (with Timer on the same object).
//
// Error policy: a remote procedure whose sender may not send it, or whose arguments are not
// what it takes, is logged with the sender and dropped; nothing here throws.
#include <string>
#include <vector>

#include "lobby/LeftoverRecords.h"
#include "match/RXMsg.h"
#include "platform/realtime/RoomTypes.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Ref.h"

namespace qb {
class NetView;
class RoomClient;
class SceneObject;
}  // namespace qb

class ClientManager : public qb::Component {
public:
    static ClientManager* Instance();
    static constexpr int kViewId = 4;  // the networked view on this object, on every device

    qb::Ref<qb::NetView> serverRpcView;  // the view on ServerManager's object
    qb::Ref<qb::SceneObject> registrationCanvasGO;
    qb::Ref<qb::SceneObject> mainGameManagersHolder;
    qb::Ref<qb::SceneObject> mainGameCanvas;

    // The countdown side.
    int playersWaitTimeInRoom = 90;
    qb::Ref<qb::SceneObject> askStartGameGO;
    bool m_IsGameStarted = false;  // set when the master's "LoadGameData" arrives

    // Held without being filled.
    std::vector<ActivePlayerData> activePlayerList;
    std::vector<FinishPlayerData> winPlayerFinishList{FinishPlayerData{}};

    // Diagnostics: how often the match was loaded on this device.
    int gameLoads = 0;

    void AskMasterClientTimerStatus();
    void AskMasterClientToGiveRoomName();
    void SendUserProgressDataToMasterClient(const RXPayload& data);
    void SendServerToLoadMainGame();

    // Received from the master (checked: only the current master may send them).
    void StartTimerAtNewJoinedUser(int seconds);
    void LoadGameData();
    void ReceiveRoomName(const std::string& roomName, const std::string& nickName);
    // Not reachable from the network: nothing in the game sends them.
    void ShowQuestionOnClient(int id);
    void ReceiveOpponentAnsweringQuestionStatus();

    void StartTimerOnClient(int seconds);
    void StopTimerOnClient();
    void TimerFinish();
    void WaitMoreOnContinue(bool waitMore);

protected:
    void onWake() override;
    void onEnable() override;
    void onStart() override;

private:
    qb::RoomClient& client() const;
    bool fromMaster(const qb::RpcCall& call) const;
    qb::Routine loadGameRoutine();
};
