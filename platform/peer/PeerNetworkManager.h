#pragma once
// A small host-and-client network manager over ENet for play on the local network: it starts a
// host (a server with a local client) or a client at a text address, tells whether a server
// runs and which address the client went to, and raises the client's start and stop. The App
// keeps one reference to its manager (singleton()), which clearSingleton() drops. Everything
// runs on the main thread: the manager's frame step services the sockets.
//
// Error policy: never throws; a host or client that cannot start is logged and reported by the
// return value.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/runtime/Component.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace qb {

class PeerNetworkManager : public Component {
public:
    ~PeerNetworkManager() override;

    // The App's manager, or none; set when a manager wakes.
    static PeerNetworkManager* singleton(App& app);
    static void clearSingleton(App& app);

    std::string networkAddress = "localhost";
    std::uint16_t port = 7777;  // 0: any free port (the host's is port() then)
    std::size_t maxConnections = 16;

    bool StartHost();
    bool StartClient();
    void StopHost();
    void StopClient();
    bool isServerActive() const { return server_ != nullptr; }
    bool isClientActive() const { return clientStarted_; }
    bool isClientConnected() const { return clientConnected_; }
    // The address the client was started at ("localhost" for a host's own client).
    const std::string& clientServerAddress() const { return clientAddress_; }
    std::uint16_t boundPort() const { return boundPort_; }
    std::size_t connectedPeers() const { return peers_; }

protected:
    void onWake() override;
    void onFrame() override;
    void onDestroy() override;
    // What extensions override; each calls the base's.
    virtual void OnStartClient() {}
    virtual void OnStopClient() {}
    virtual void OnServerAddPlayer() {}

private:
    bool connectClient(const std::string& host, std::uint16_t port);

    ENetHost* server_ = nullptr;
    ENetHost* client_ = nullptr;
    ENetPeer* clientPeer_ = nullptr;
    bool clientStarted_ = false;
    bool clientConnected_ = false;
    std::string clientAddress_;
    std::uint16_t boundPort_ = 0;
    std::size_t peers_ = 0;
};

}  // namespace qb
