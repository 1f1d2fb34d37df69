#pragma once
// The voice roster: one row per participant of each voice channel, added and removed with the
// voice session manager's participant events and cleared at logout. The container is 50 units
// high per row of the channel changed last.
//
// Error policy: never throws; removing a participant without a row is logged.
#include <map>
#include <string>
#include <vector>

#include "lobby/RosterItem.h"
#include "lobby/VoiceSessionManager.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Ref.h"

class RosterManager : public qb::Component {
public:
    static constexpr const char* LobbyChannelName = "lobbyChannel";

    qb::Ref<qb::SceneObject> rosterItemTemplate;
    // Rows by channel name, in the order they were added.
    std::map<std::string, std::vector<qb::Ref<RosterItem>>> rosterObjects;

    void UpdateParticipantRoster(const qb::voice::ParticipantPtr& participant, const qb::voice::ChannelId& channel, bool isAddParticipant);
    void CleanRoster(const qb::voice::ChannelId& channel);
    void ClearAllRosters();
    void ClearChannelRoster(const qb::voice::ChannelId& channel);
    void OnChannelDisconnected(const qb::voice::ChannelId& channel, qb::voice::ConnectionState state);

protected:
    void onWake() override;
    void onDestroy() override;

private:
    qb::Ref<VoiceSessionManager> voice_;
    std::vector<qb::Connection> handlers_;
};
