/*
 * Keeps up to two ENet hosts, one that serves and one for the local client, and works both without
 * blocking in each frame step. Starting opens the sockets and sends off a connection request; the
 * frame step later turns ENet's events into the connected flag and the peer count. A host start
 * also joins its own server over loopback, and stopping takes the client down before the server.
 */
#include "platform/peer/PeerNetworkManager.h"

#include <enet/enet.h>

#include "platform/realtime/wire/EnetClientLink.h"
#include "platform/runtime/App.h"
#include "platform/text/Text.h"

namespace qb {

namespace {
struct PeerSingleton {
    PeerNetworkManager* manager = nullptr;
    // The manager's life token: the raw pointer beside it may be used only while this is set and
    // reads true.
    std::shared_ptr<const bool> life;
};
}  // namespace

PeerNetworkManager::~PeerNetworkManager() {
    if (client_) enet_host_destroy(client_);
    if (server_) enet_host_destroy(server_);
}

PeerNetworkManager* PeerNetworkManager::singleton(App& app) {
    auto& s = app.service<PeerSingleton>();
    return s.life && *s.life ? s.manager : nullptr;
}

void PeerNetworkManager::clearSingleton(App& app) { app.service<PeerSingleton>() = {}; }

// The last manager to wake replaces an earlier one.
void PeerNetworkManager::onWake() { app().service<PeerSingleton>() = {this, lifeToken()}; }

void PeerNetworkManager::onDestroy() {
    StopClient();
    StopHost();
}

bool PeerNetworkManager::StartHost() {
    if (server_) return true;
    if (!wire::ensureEnet()) return false;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "0.0.0.0");
    address.port = port;
    server_ = enet_host_create(&address, maxConnections, 1, 0, 0);
    if (!server_) {
        app().log().error("peer network: cannot host on port {}", port);
        return false;
    }
    // Read back from the socket, because a port of 0 lets the system choose one. The host's own
    // client must connect to this number and not to the setting.
    boundPort_ = server_->address.port;
    app().log().info("peer network: hosting on port {}", boundPort_);
    // The host plays too: its own client joins its server.
    clientAddress_ = "localhost";
    if (!connectClient("127.0.0.1", boundPort_)) return false;
    clientStarted_ = true;
    OnStartClient();
    return true;
}

bool PeerNetworkManager::connectClient(const std::string& host, std::uint16_t to) {
    if (!wire::ensureEnet()) return false;
    client_ = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!client_) return false;
    ENetAddress address{};
    if (enet_address_set_host(&address, host.c_str()) != 0) {
        app().log().error("peer network: '{}' is not an address", text::logSafe(host));
        enet_host_destroy(client_);
        client_ = nullptr;
        return false;
    }
    address.port = to;
    // This only begins the handshake. The connection counts as made when onFrame() meets the
    // CONNECT event, so a true result here does not mean that a server answered.
    clientPeer_ = enet_host_connect(client_, &address, 1, 0);
    return clientPeer_ != nullptr;
}

bool PeerNetworkManager::StartClient() {
    if (clientStarted_) return true;
    clientAddress_ = networkAddress;
    if (!connectClient(networkAddress == "localhost" ? "127.0.0.1" : networkAddress, port)) return false;
    clientStarted_ = true;
    OnStartClient();
    return true;
}

void PeerNetworkManager::StopClient() {
    if (!clientStarted_) return;
    // ENet raises no local disconnect event for this call, so the fields are cleared by hand
    // below. It comes before the host is destroyed because the peer's memory belongs to the host.
    if (clientPeer_) enet_peer_disconnect_now(clientPeer_, 0);
    if (client_) {
        enet_host_flush(client_);
        enet_host_destroy(client_);
    }
    client_ = nullptr;
    clientPeer_ = nullptr;
    clientStarted_ = clientConnected_ = false;
    OnStopClient();
}

void PeerNetworkManager::StopHost() {
    StopClient();
    if (server_) enet_host_destroy(server_);
    server_ = nullptr;
    peers_ = 0;
}

void PeerNetworkManager::onFrame() {
    ENetEvent ev;
    // The host pointer is tested again on each turn because OnServerAddPlayer() may stop the host
    // from inside the loop.
    while (server_ && enet_host_service(server_, &ev, 0) > 0) {
        if (ev.type == ENET_EVENT_TYPE_CONNECT) {
            ++peers_;
            OnServerAddPlayer();
        } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
            if (peers_) --peers_;
        } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            enet_packet_destroy(ev.packet);  // no messages of its own yet
        }
    }
    while (client_ && enet_host_service(client_, &ev, 0) > 0) {
        if (ev.type == ENET_EVENT_TYPE_CONNECT) {
            clientConnected_ = true;
        } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
            // ENet has reset this peer, so StopClient() must not disconnect it again. The client
            // still counts as started until StopClient() runs.
            clientPeer_ = nullptr;
            clientConnected_ = false;
            app().log().warn("peer network: the client's connection to {} ended", text::logSafe(clientAddress_));
            break;
        } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            enet_packet_destroy(ev.packet);
        }
    }
}

}  // namespace qb
