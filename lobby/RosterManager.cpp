/*
 * Voice participant events drive the list: each add or remove goes through
 * UpdateParticipantRoster, which clones or destroys a row, edits that channel's vector in
 * rosterObjects and then has CleanRoster size the container from the new count. Waking also
 * replays the participants already in the lobby channel, since their added events can have fired
 * before the handlers existed. rosterObjects holds references, so clearing a channel means
 * destroying the scene objects as well as dropping the entries.
 */
#include "lobby/RosterManager.h"

#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/text/Text.h"
#include "platform/ui/RectTransform.h"

using qb::voice::ChannelId;
using qb::voice::ParticipantPtr;

void RosterManager::onWake() {
    voice_ = VoiceSessionManager::Instance();
    auto* v = voice_.get();
    if (!v) return;
    // The connections are kept in handlers_ so that onDestroy can cut them, because each handler
    // captures this.
    handlers_.push_back(v->OnParticipantAddedEvent.addForLife(*this, [this](std::string user, ChannelId ch, ParticipantPtr p) {
        app().log().info("OnPartAdded: {}", qb::text::logSafe(user));
        UpdateParticipantRoster(p, ch, true);
    }));
    handlers_.push_back(v->OnParticipantRemovedEvent.addForLife(*this, [this](std::string, ChannelId ch, ParticipantPtr p) {
        app().log().info("OnPartRemoved: {}", p ? qb::text::logSafe(p->account) : std::string());
        UpdateParticipantRoster(p, ch, false);
    }));
    handlers_.push_back(v->OnUserLoggedOutEvent.addForLife(*this, [this] { ClearAllRosters(); }));
    // Without a login session there is nothing to catch up on; later arrivals come through the
    // handlers connected above.
    if (!v->LoginSession()) return;
    for (auto* ch : v->ActiveChannelList())
        if (ch->channelId().name == LobbyChannelName) {
            auto participants = ch->participants();
            for (auto& p : participants) UpdateParticipantRoster(p, ch->channelId(), true);
            break;
        }
}

void RosterManager::onDestroy() {
    for (auto& h : handlers_) h.disconnect();
    handlers_.clear();
}

void RosterManager::UpdateParticipantRoster(const ParticipantPtr& participant, const ChannelId& channel, bool isAddParticipant) {
    if (!participant) return;
    if (isAddParticipant) {
        auto* tmpl = rosterItemTemplate.get();
        if (!tmpl) return;
        auto& row = tmpl->clone(&object());
        // Activated explicitly, so a template kept inactive in the scene still gives a visible
        // row.
        row.setActive(true);
        auto* item = row.get<RosterItem>();
        if (!item) return;
        item->SetupRosterItem(participant);
        rosterObjects[channel.name].push_back(item);
    } else {
        auto it = rosterObjects.find(channel.name);
        if (it == rosterObjects.end()) return;
        auto& rows = it->second;
        // Matched by account rather than by pointer, so another ParticipantPtr for the same
        // account still finds its row.
        auto row = std::find_if(rows.begin(), rows.end(), [&](const qb::Ref<RosterItem>& r) {
            return r && r->Participant && r->Participant->account == participant->account;
        });
        if (row == rows.end()) {
            app().log().error("Trying to remove a participant that has no roster item.");
            return;
        }
        // The object is reached through the stored reference, so it is destroyed before that
        // reference is erased.
        if (auto* item = row->get()) app().destroy(item->object());
        rows.erase(row);
    }
    CleanRoster(channel);
}

void RosterManager::CleanRoster(const ChannelId& channel) {
    auto* rt = object().get<qb::RectTransform>();
    if (!rt) return;
    auto it = rosterObjects.find(channel.name);
    const std::size_t n = it == rosterObjects.end() ? 0 : it->second.size();
    // Three rows give a height of 150; a channel without an entry gives 0.
    rt->setSizeDelta({0, 50.0f * static_cast<float>(n)});
}

void RosterManager::ClearAllRosters() {
    for (auto& [name, rows] : rosterObjects) {
        for (auto& r : rows)
            if (auto* item = r.get()) app().destroy(item->object());
        rows.clear();
    }
    rosterObjects.clear();
}

void RosterManager::ClearChannelRoster(const ChannelId& channel) {
    auto it = rosterObjects.find(channel.name);
    if (it == rosterObjects.end()) return;
    for (auto& r : it->second)
        if (auto* item = r.get()) app().destroy(item->object());
    rosterObjects.erase(it);
}

void RosterManager::OnChannelDisconnected(const ChannelId& channel, qb::voice::ConnectionState) {
    if (rosterObjects.count(channel.name)) ClearChannelRoster(channel);
}
