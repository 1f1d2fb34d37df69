/*
 * Turns lines of text from the voice session into join buttons and button clicks into peer host or
 * client starts. An opening line adds a button keyed by the address parsed from it, and a closing
 * line with the same address removes that button. Hosting and joining both go through the peer
 * manager and end by leaving the channels. The subscriptions made on waking are kept in one list
 * so that they can be cut on destruction.
 */
#include "lobby/NetworkingUI.h"

#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

void NetworkingUI::onWake() {
    peer_ = app().findComponent<VoiceMatchNetworkManager>(true);
    if (!peer_) app().log().error("NetworkingUI: the peer network manager object cannot be found");
    voice_ = VoiceSessionManager::Instance();
    if (auto* v = voice_.get()) {
        handlers_.push_back(v->OnTextMessageLogReceivedEvent.addForLife(*this, [this](std::string sender, qb::voice::TextLine line) {
            // The tag may stand anywhere in the line, and the opening tag is tested first, so a
            // line holding both tags adds a button.
            if (line.text.find("<Open>") != std::string::npos) AddJoinButton(sender, ParseIpFromQuery(line.text));
            else if (line.text.find("<Closed>") != std::string::npos) RemoveJoinButton("", ParseIpFromQuery(line.text));
        }));
        handlers_.push_back(v->OnParticipantAddedEvent.addForLife(*this, [](std::string, qb::voice::ChannelId, qb::voice::ParticipantPtr) {}));
        handlers_.push_back(v->OnSessionArchiveMessageReceivedEvent.addForLife(*this, [](std::string, qb::voice::TextLine) {}));
    }
    if (auto* b = HostButton.get()) handlers_.push_back(b->onClick.addForLife(*this, [this] { HostMatch(); }));
}

void NetworkingUI::onDestroy() {
    for (auto& h : handlers_) h.disconnect();
    handlers_.clear();
}

void NetworkingUI::HostMatch() {
    auto* peer = peer_.get();
    if (!peer) return;
    peer->StartHost();
    // Announced before the channels are left: the announcement needs the room's channel.
    try {
        peer->SendLobbyUpdate(VoiceSessionManager::MatchStatus::Open);
    } catch (const std::invalid_argument& e) {
        app().log().error("the match could not be announced: {}", e.what());
    }
    peer->LeaveAllChannels(true);
}

void NetworkingUI::JoinMatch(const std::string& playerIp) {
    auto* peer = peer_.get();
    if (!peer) return;
    // The address must be set before the client starts, since StartClient is given none.
    peer->networkAddress = playerIp;
    peer->StartClient();
    peer->LeaveAllChannels(true);
}

std::string NetworkingUI::ParseIpFromQuery(const std::string& query) {
    const auto first = query.find(':');
    if (first == std::string::npos) return {};
    const auto second = query.find(':', first + 1);
    // Takes the text between the first two colons, or up to the end if there is only one: "a:b:c"
    // and "a:b" both give "b". Without a colon the result is empty.
    return query.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

void NetworkingUI::AddJoinButton(const std::string& hostName, const std::string& hostIp) {
    // One button per address: a repeated announcement, even under another host name, changes
    // nothing.
    if (lobbyPlayers.count(hostIp)) return;
    auto* tmpl = LobbyPlayerTemplate.get();
    auto* parent = NetworkingContentObj.get();
    if (!tmpl || !parent) return;
    auto& row = tmpl->clone(parent);
    row.setActive(true);
    auto* button = row.get<qb::Button>();
    if (!button) return;
    // The address is captured by value, because the parameter is gone by the time of the click.
    button->onClick.addForLife(*this, [this, hostIp] { JoinMatch(hostIp); });
    if (auto* label = row.getInChildren<qb::Label>(true)) label->setText(hostName + "'s Game");
    lobbyPlayers[hostIp] = button;
}

void NetworkingUI::RemoveJoinButton(const std::string&, const std::string& hostIp) {
    auto it = lobbyPlayers.find(hostIp);
    if (it == lobbyPlayers.end()) return;
    if (auto* b = it->second.get()) {
        b->onClick.clear();
        app().destroy(b->object());
    }
    lobbyPlayers.erase(it);
}

void NetworkingUI::RemoveAllJoinButtons() {
    for (auto& [ip, ref] : lobbyPlayers)
        if (auto* b = ref.get()) {
            b->onClick.clear();
            // The button goes, its row with the label stays.
            app().destroy(*b);
        }
    lobbyPlayers.clear();
}
