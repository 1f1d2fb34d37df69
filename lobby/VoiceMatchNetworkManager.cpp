/*
 * Ties peer hosting and joining to the room's voice channel. SendLobbyUpdate posts the match
 * status with the address from HostingIp, and OnStartClient builds the positional channel's name
 * from that same method. When the player's own account appears in that channel, rejoin waits for
 * the room channel to drop and joins it again with text alone. OnStopClient ends the listening and
 * leaves the channels.
 */
#include "lobby/VoiceMatchNetworkManager.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "lobby/LobbyManager.h"
#include "platform/runtime/App.h"

using qb::voice::ConnectionState;

void VoiceMatchNetworkManager::DestroyPeerNetworkInstance(qb::App& app) { qb::PeerNetworkManager::clearSingleton(app); }

void VoiceMatchNetworkManager::onWake() {
    PeerNetworkManager::onWake();
    voice_ = VoiceSessionManager::Instance();
}

std::string VoiceMatchNetworkManager::roomChannel() const {
    auto* lobby = LobbyManager::Instance();
    return lobby ? lobby->CreatedRoomNameForVoice() : std::string();
}

std::string VoiceMatchNetworkManager::clientLocalIpAddress() {
    std::string out;
    if (localAddressProbe) {
        out = localAddressProbe();
    } else {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (fd >= 0) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(53);
            // Connecting a datagram socket just fixes its peer, which makes the system choose a
            // route and with it a local address for getsockname to read. A failure on the way
            // leaves out empty.
            if (::inet_pton(AF_INET, publicProbeAddress.c_str(), &to.sin_addr) == 1 &&
                ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
                sockaddr_in local{};
                socklen_t len = sizeof local;
                char buf[INET_ADDRSTRLEN] = {};
                if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0 &&
                    ::inet_ntop(AF_INET, &local.sin_addr, buf, sizeof buf))
                    out = buf;
            }
            ::close(fd);
        }
    }
    if (out.empty()) app().log().error("Unable to find clientLocalIpAddress");
    return out;
}

// A client of a remote server reports that server's address. A host, or a client whose server
// address is empty or localhost, reports this device's own address.
std::string VoiceMatchNetworkManager::HostingIp() {
    const std::string& server = clientServerAddress();
    if (!isServerActive() && !server.empty() && server != "localhost") return server;
    return clientLocalIpAddress();
}

void VoiceMatchNetworkManager::SendLobbyUpdate(VoiceSessionManager::MatchStatus status) {
    const std::string name = roomChannel();
    app().log().error("SendLobbyUpdate {}", name);
    app().log().error("LobbyManager.Instance.CreatedRoomName == {}", name);
    auto* v = voice_.get();
    if (!v) return;
    // The first channel with the room's name gets the message; without one nothing is sent.
    for (auto* ch : v->ActiveChannelList())
        if (ch->channelId().name == name) {
            v->SendMatchStatusMessage(status, HostingIp(), ch->channelId());
            return;
        }
}

// includeLobby matters just for channels with text alone: a channel with connected audio is left
// either way, the room's included. With false, a text-only room channel stays.
void VoiceMatchNetworkManager::LeaveAllChannels(bool includeLobby) {
    const std::string name = roomChannel();
    app().log().info("LobbyManager.Instance.CreatedRoomName == {}", name);
    auto* v = voice_.get();
    if (!v) return;
    for (auto* ch : v->ActiveChannelList()) {
        if (ch->audioState() == ConnectionState::Connected) {
            ch->disconnect();
        } else if (ch->textState() == ConnectionState::Connected) {
            if (includeLobby || ch->channelId().name != name) ch->disconnect();
        }
    }
}

void VoiceMatchNetworkManager::OnStartClient() {
    app().log().info("Starting client");
    PositionalChannelName = "Positional" + HostingIp();
    if (auto* v = voice_.get())
        participantAdded_ = v->OnParticipantAddedEvent.addForLife(*this, [this](std::string, qb::voice::ChannelId ch, qb::voice::ParticipantPtr p) {
            auto* vv = voice_.get();
            auto* login = vv ? vv->LoginSession() : nullptr;
            if (p && login && ch.name == PositionalChannelName && p->account == login->account().name) startRoutine(rejoin());
        });
    PeerNetworkManager::OnStartClient();
}

void VoiceMatchNetworkManager::OnStopClient() {
    app().log().info("Stopping client");
    participantAdded_.disconnect();
    LeaveAllChannels(false);
    PeerNetworkManager::OnStopClient();
}

qb::Routine VoiceMatchNetworkManager::rejoin() {
    app().log().info("COMING HERE ---------");
    const std::string name = roomChannel();
    // Any state but Disconnected on either side counts as connected, so audio Disconnected with
    // text still Connected keeps the wait going. A login or session that has gone ends it.
    auto connected = [this, name] {
        auto* v = voice_.get();
        auto* login = v ? v->LoginSession() : nullptr;
        auto* ch = login ? login->findChannel(name) : nullptr;
        return ch && (ch->audioState() != ConnectionState::Disconnected || ch->textState() != ConnectionState::Disconnected);
    };
    while (connected()) co_await qb::nextFrame();
    app().log().info("LobbyManager.Instance.CreatedRoomName == {}", name);
    if (auto* v = voice_.get())
        v->JoinChannel(name, qb::voice::ChannelType::NonPositional, VoiceSessionManager::ChatCapability::TextOnly, false);
}
