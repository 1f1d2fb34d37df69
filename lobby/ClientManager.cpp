/*
 * Links one device to the room's master in both directions. Requests go out as remote calls on
 * serverRpcView and are skipped when that view is unset; two of them are set off by bus messages.
 * Calls coming in are bound in onStart on this object's own view and must pass fromMaster before
 * their handler runs. The countdown is a loop of its own: Timer ends in TimerFinish, which opens a
 * question, and WaitMoreOnContinue answers it with a new wait or with the match start.
 */
#include "lobby/ClientManager.h"

#include "content/User.h"
#include "lobby/ChatManager.h"
#include "lobby/LobbyManager.h"
#include "lobby/ServerManager.h"
#include "lobby/Timer.h"
#include "match/Globals.h"
#include "match/MessageBus.h"
#include "match/QuestionRecvFormat.h"
#include "platform/realtime/NetView.h"
#include "platform/realtime/RoomClient.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"

ClientManager* ClientManager::Instance() { return qb::instanceOf<ClientManager>(); }

void ClientManager::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }

void ClientManager::onEnable() {
    Timer::timerFinished.add(*this, [this] { TimerFinish(); });
}

qb::RoomClient& ClientManager::client() const { return app().service<qb::RoomClient>(); }

void ClientManager::onStart() {
    // Subscribed before the view is looked up, so these two messages are still served when the
    // early return below leaves the remote procedures unbound.
    MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& msg) {
        if (msg->msgID() == MSG_ID::SEND_USER_PROGRESS_DATA) SendUserProgressDataToMasterClient(msg->data());
        else if (msg->msgID() == MSG_ID::CC_LOAD_MAIN_GAME) SendServerToLoadMainGame();
    });
    app().screen().sleepTimeout = -1;
    auto* view = get<qb::NetView>();
    if (!view) {
        app().log().error("ClientManager on \"{}\" has no networked view: the master cannot reach it",
                          object().name());
        return;
    }
    view->bind("StartTimerAtNewJoinedUser", [this](const qb::RpcCall& call) {
        auto seconds = call.intArg(0);
        // A refused sender is logged by fromMaster alone; the argument complaint below is kept for
        // a real master that sent the wrong type.
        if (!fromMaster(call)) return;
        if (!seconds) {
            app().log().error("StartTimerAtNewJoinedUser from {} dropped: no whole seconds", call.sender.nickName);
            return;
        }
        StartTimerAtNewJoinedUser(*seconds);
    });
    view->bind("LoadGameData", [this](const qb::RpcCall& call) {
        if (fromMaster(call)) LoadGameData();
    });
    view->bind("ReceiveRoomName", [this](const qb::RpcCall& call) {
        if (!fromMaster(call)) return;
        const std::string* room = call.textArg(0);
        const std::string* nick = call.textArg(1);
        if (!room || !nick) {
            app().log().error("ReceiveRoomName from {} dropped: it takes two texts", call.sender.nickName);
            return;
        }
        ReceiveRoomName(*room, *nick);
    });
}

// Compares actor numbers, not nick names, because a nick name is text that a player sets. The
// master is looked up at each call, so after a change of master the new one is accepted; with no
// known master the call is refused.
bool ClientManager::fromMaster(const qb::RpcCall& call) const {
    const qb::Player* master = client().masterClient();
    if (master && master->actorNumber == call.sender.actorNumber) return true;
    app().log().error("{} from {} (player {}) refused: only the room's master client sends it", call.method,
                      call.sender.nickName, call.sender.actorNumber);
    return false;
}

void ClientManager::AskMasterClientTimerStatus() {
    if (serverRpcView) serverRpcView->rpc("SendClientRemainingTime", qb::RpcTarget::MasterClient);
}

// Sends the own nick name along so that the reply can carry it back: ReceiveRoomName drops a reply
// that names another player.
void ClientManager::AskMasterClientToGiveRoomName() {
    if (serverRpcView)
        serverRpcView->rpc("SendClientRoomName", qb::RpcTarget::MasterClient, {client().nickName()});
}

// A payload that holds no User is dropped silently. The user travels as JSON text.
void ClientManager::SendUserProgressDataToMasterClient(const RXPayload& data) {
    auto user = data.as<User>();
    if (!user || !serverRpcView) return;
    serverRpcView->rpc("ReceiveUserProgressDataFromClient", qb::RpcTarget::All, {user->ToJson()});
}

void ClientManager::SendServerToLoadMainGame() {
    if (serverRpcView) serverRpcView->rpc("ReceiveMainGameLoadFromClient", qb::RpcTarget::MasterClient);
}

void ClientManager::StartTimerAtNewJoinedUser(int seconds) {
    if (auto* timer = get<Timer>()) timer->StartTimer(seconds);
}

void ClientManager::LoadGameData() {
    // The one place that marks the match as started; the disconnect watchdog and the countdown
    // question read it.
    m_IsGameStarted = true;
    // Counts repeated loads too: nothing here stops a second call, which runs the routine again.
    ++gameLoads;
    startRoutine(loadGameRoutine());
}

// The match objects go active first and the registration canvas goes at the end of the frame, so
// there is no moment with neither of them on screen.
qb::Routine ClientManager::loadGameRoutine() {
    if (mainGameManagersHolder) mainGameManagersHolder->setActive(true);
    if (mainGameCanvas) mainGameCanvas->setActive(true);
    if (auto* g = Globals::Instance()) g->isGameStarted = true;
    co_await qb::endOfFrame();
    if (registrationCanvasGO) registrationCanvasGO->setActive(false);
}

void ClientManager::ReceiveRoomName(const std::string& roomName, const std::string& nickName) {
    if (nickName != client().nickName()) return;
    if (auto* chat = ChatManager::Instance()) chat->UpdateChannelName(roomName);
}

// The id counts from one and the category index from zero: id 3 gives categoryID 2 and
// categoryCode 3.
void ClientManager::ShowQuestionOnClient(int id) {
    auto selector = std::make_shared<QuestionRecvFormat>();
    selector->categoryID = id - 1;
    selector->categoryCode = id;
    MessageBus::Publish(app(), RXMsg::Create(this, MSG_ID::SEND_SELECTED_QUESTION_DETAILS, RXPayload(selector)));
}

void ClientManager::ReceiveOpponentAnsweringQuestionStatus() {
    MessageBus::Publish(app(),
                        RXMsg::Create(this, MSG_ID::CC_RECEIVE_OPPONENT_ANSWERING_A_QUESTION_STATUS, RXPayload()));
}

void ClientManager::StartTimerOnClient(int seconds) {
    if (auto* timer = get<Timer>()) timer->StartTimer(seconds);
}

void ClientManager::StopTimerOnClient() {
    if (auto* timer = get<Timer>()) timer->StopTimer();
}

// Timers also run out on devices that are not the master; there, and once the match is loaded, the
// end of the countdown asks nothing.
void ClientManager::TimerFinish() {
    if (client().isMasterClient() && !m_IsGameStarted && askStartGameGO) askStartGameGO->setActive(true);
}

// True restarts the wait here and forwards the same number of seconds, 90 by default, through
// ServerManager. False goes through LobbyManager::StartGamePlay, whose bus message comes back to
// this class as SendServerToLoadMainGame.
void ClientManager::WaitMoreOnContinue(bool waitMore) {
    if (waitMore) {
        StartTimerOnClient(playersWaitTimeInRoom);
        if (auto* server = ServerManager::Instance())
            server->ForwardClientRemainingTime(static_cast<float>(playersWaitTimeInRoom));
    } else if (auto* lobby = LobbyManager::Instance()) {
        lobby->StartGamePlay();
    }
    if (askStartGameGO) askStartGameGO->setActive(false);
}
