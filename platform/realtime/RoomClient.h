#pragma once
// The client of the realtime room service, one per App (app.service<qb::RoomClient>()).
//
// Everything the service reports is raised on the calling thread inside service(): as an App
// extension the client services itself in the App's Pump phase and sends what was queued during
// the frame at its end (EndOfFrame), so all that one client sends in one frame leaves as one
// batch. A standalone client (the benchmarks) is serviced by its owner.
//
// Requests that make no sense in the current state (connect while connecting or connected,
// join while in a room, a call while in no room, an oversized message) are refused at once:
// they return false, log why and change nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/realtime/Room.h"
#include "platform/realtime/RoomListener.h"
#include "platform/realtime/RoomTypes.h"
#include "platform/realtime/wire/ClientSession.h"
#include "platform/runtime/Connection.h"

namespace qb {

class App;

class RoomClient {
public:
    using LinkMaker = std::function<std::unique_ptr<wire::ClientLink>()>;

    // As an App extension: links come from app.service<wire::ServiceLinks>(), the log is the App's.
    explicit RoomClient(App& app);
    RoomClient(std::shared_ptr<spdlog::logger> log, LinkMaker makeLink);
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    // --- connection ---------------------------------------------------------------------------
    bool connect(const AppSettings& settings);
    // Leaves everything; onDisconnected(ClientRequest) follows.
    void disconnect();
    // The settings of the current connect; changes reach the service until the link is up.
    AppSettings& settings() { return settings_; }
    // How long the connection survives without service() (an App in the background).
    void setKeepAliveInBackground(double seconds);
    double keepAliveInBackground() const { return keepAlive_; }
    RoomClientState state() const { return state_; }
    bool isConnected() const;  // welcomed by the service (in a room or not)
    bool isReady() const { return state_ == RoomClientState::Ready; }  // free to join
    const std::string& userId() const { return userId_; }  // empty until connected
    // The service's proof of this session for the chat service (empty until connected). A
    // secret: never logged; an App's chat client finds it by itself.
    const std::string& sessionTicket() const { return ticket_; }
    // Any time; seen by the room at once when in one. False for a text that is not a name.
    bool setNickName(std::string nick);
    const std::string& nickName() const { return nick_; }

    // --- lobby --------------------------------------------------------------------------------
    bool joinLobby();
    bool leaveLobby();  // inLobby() is false at once
    bool inLobby() const { return inLobby_; }
    const std::vector<RoomInfo>& roomList() const { return roomList_; }

    // --- rooms --------------------------------------------------------------------------------
    bool joinRoom(const std::string& name);
    bool joinOrCreateRoom(const std::string& name, const RoomOptions& options);
    bool createRoom(const std::string& name, const RoomOptions& options);
    bool leaveRoom();  // inRoom() is false at once
    bool inRoom() const { return state_ == RoomClientState::InRoom; }
    const Room* room() const { return inRoom() ? &room_ : nullptr; }
    bool setRoomOpen(bool open);
    bool setRoomVisible(bool visible);
    bool setRoomProperties(const Properties& changed);
    bool setLobbyProperties(std::vector<std::string> names);
    const Player* localPlayer() const { return inRoom() ? room_.local() : nullptr; }
    const Player* masterClient() const { return inRoom() ? room_.master() : nullptr; }
    bool isMasterClient() const;
    // Only the master may hand the role over; the change arrives as onMasterChanged.
    bool setMasterClient(const Player& player);

    // --- remote procedures --------------------------------------------------------------------
    // Handlers for calls of `method` on view `viewId`; several may share a name, called in
    // the order they were bound.
    Connection bind(int viewId, std::string method, RpcHandler handler);
    bool call(int viewId, std::string_view method, RpcTarget target, RpcArgs args = {});
    bool callPlayer(int viewId, std::string_view method, const Player& to, RpcArgs args = {});
    // Sends everything queued now instead of at the end of the frame.
    void flush();

    // --- callbacks ----------------------------------------------------------------------------
    Connection addListener(RoomListener& listener);
    // Reads what arrived and raises the callbacks, then sends what was queued.
    void service();

    std::uint64_t packetsSent() const { return session_.packetsSent(); }
    std::uint64_t messagesSent() const { return session_.messagesSent(); }

private:
    struct ListenerEntry {
        std::shared_ptr<bool> alive;
        RoomListener* listener;
    };
    struct HandlerEntry {
        std::shared_ptr<bool> alive;
        RpcHandler fn;
    };

    template <class Fn> void raise(Fn&& fn);
    bool requireReady(const char* what);
    bool requireRoom(const char* what);
    bool sendCreate(wire::Msg kind, const std::string& name, const RoomOptions& options);
    bool sendRpc(int viewId, std::string_view method, wire::Target target, int actor, const RpcArgs& args);
    bool onMessage(wire::Msg kind, wire::WireReader& r);
    void onClosed(wire::CloseReason why);
    bool onRoomJoined(wire::WireReader& r);
    bool onRpc(wire::WireReader& r);
    void setMaster(int actor);
    Player toPlayer(const wire::PlayerRecord& p) const;
    void resetRoom();
    void setTicket(std::string ticket);
    bool onRoomList(wire::WireReader& r);

    App* app_ = nullptr;
    int pumpHook_ = 0;
    int endHook_ = 0;
    std::shared_ptr<spdlog::logger> log_;
    LinkMaker makeLink_;
    wire::ClientSession session_;
    wire::ClientSession::Handlers handlers_;

    RoomClientState state_ = RoomClientState::Disconnected;
    AppSettings settings_;
    double keepAlive_ = 0;
    std::string userId_;
    std::string ticket_;
    std::string nick_;
    bool inLobby_ = false;
    std::vector<RoomInfo> roomList_;
    std::vector<std::uint32_t> roomOrder_;  // each listed room's creation order, beside roomList_
    Room room_;
    DisconnectCause pendingCause_ = DisconnectCause::None;  // why the link is going away
    bool reportDisconnect_ = false;  // a disconnect before the link existed, raised at service()

    std::vector<ListenerEntry> listeners_;
    // Found by view and method name without copying the name of every call that arrives.
    struct RpcKeyLess {
        using is_transparent = void;
        using View = std::pair<int, std::string_view>;
        static View view(const std::pair<int, std::string>& k) { return {k.first, k.second}; }
        static View view(const View& k) { return k; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return view(a) < view(b);
        }
    };
    std::map<std::pair<int, std::string>, std::vector<HandlerEntry>, RpcKeyLess> rpcHandlers_;
};

}  // namespace qb
