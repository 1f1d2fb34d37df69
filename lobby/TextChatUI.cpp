/*
 * Typed text goes from the input field to the voice session manager, and lines come back through
 * its text event, where onLine stores them and clones a row for display. The target channel is
 * remembered in _lobbyChannelId but looked up again by room name at each submit while channels are
 * active. Handlers connected on waking are kept in handlers_ and cut on destruction.
 */
#include "lobby/TextChatUI.h"

#include <fmt/format.h>

#include <ctime>

#include "lobby/LobbyManager.h"
#include "lobby/VoiceChatManager.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/text/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace {
// Gives an empty name when there is no lobby.
std::string roomChannel() {
    auto* lobby = LobbyManager::Instance();
    return lobby ? lobby->CreatedRoomNameForVoice() : std::string();
}
}  // namespace

void TextChatUI::onWake() {
    scroll_ = object().get<qb::ScrollView>();
    voice_ = VoiceSessionManager::Instance();
    // Rows still in the pool are destroyed along with the stored messages, so both lists start
    // empty together.
    if (!_messageObjPool.empty()) {
        _lobbyMessages.clear();
        for (auto& o : _messageObjPool)
            if (auto* obj = o.get()) app().destroy(*obj);
        _messageObjPool.clear();
    }
    if (auto* field = MessageInputField.get()) {
        field->setText("");
        field->activate();
        // Ending the edit and clicking the button share one submit path; whichever comes second
        // finds the field already cleared and sends nothing.
        handlers_.push_back(field->onEndEdit.addForLife(*this, [this](const std::string&) { SubmitTextToVoiceChannel(); }));
    }
    if (auto* b = EnterButton.get()) handlers_.push_back(b->onClick.addForLife(*this, [this] { SubmitTextToVoiceChannel(); }));
    auto* v = voice_.get();
    if (!v) return;
    handlers_.push_back(v->OnParticipantAddedEvent.addForLife(*this, [this](std::string, qb::voice::ChannelId, qb::voice::ParticipantPtr) {
        if (auto* vv = voice_.get()) {
            auto list = vv->ActiveChannelList();
            if (!list.empty()) _lobbyChannelId = list.front()->channelId();
        }
    }));
    handlers_.push_back(v->OnTextMessageLogReceivedEvent.addForLife(
        *this, [this](std::string sender, qb::voice::TextLine line) { onLine(sender, line); }));
    handlers_.push_back(v->OnSessionArchiveMessageReceivedEvent.addForLife(*this, [this](std::string, qb::voice::TextLine line) {
        app().log().info("OnSessionArchiveMessageReceivedEvent: {}", qb::text::logSafe(line.text));
    }));
    // Channels joined before this component woke raise no new event for it, so the room's channel
    // is looked up here once.
    if (v->LoginSession() && !v->ActiveChannelList().empty()) {
        const std::string name = roomChannel();
        app().log().info("LobbyManager.Instance.CreatedRoomName == {}", name);
        for (auto* ch : v->ActiveChannelList())
            if (ch->channelId().name == name) {
                _lobbyChannelId = ch->channelId();
                break;
            }
    }
}

void TextChatUI::onDestroy() {
    for (auto& h : handlers_) h.disconnect();
    handlers_.clear();
}

void TextChatUI::SubmitTextToVoiceChannel() {
    auto* field = MessageInputField.get();
    app().log().debug("SubmitTextToVoiceChannel");
    if (!field || field->text().empty()) {
        app().log().debug("SubmitTextToVoiceChannel: nothing typed");
        return;
    }
    const std::string name = roomChannel();
    app().log().debug("voice text: remembered channel {}, room channel {}", _lobbyChannelId ? _lobbyChannelId->name : "none", name);
    auto* v = voice_.get();
    auto list = v ? v->ActiveChannelList() : std::vector<qb::voice::ChannelSession*>{};
    // With active channels, only one named after the room counts and an older id is dropped; with
    // none, the remembered id stays in use.
    if (!list.empty()) {
        _lobbyChannelId.reset();
        for (auto* ch : list)
            if (ch->channelId().name == name) {
                _lobbyChannelId = ch->channelId();
                break;
            }
    }
    if (!_lobbyChannelId || !v) {
        app().log().error("lobbychannelid not found! {}", list.size());
        return;
    }
    v->SendTextMessage(field->text(), *_lobbyChannelId);
    // Cleared only after sending, because the text is read from the field itself. A submit that
    // finds no channel leaves the typed text in place for another try.
    field->setText("");
    field->activate();
}

// Gives the time in the device's own time zone. The integer division drops the milliseconds, so
// 1999 becomes second 1; a four-digit year gives 19 characters, well within the buffer.
std::string TextChatUI::TimeText(std::int64_t epochMs) {
    const std::time_t t = static_cast<std::time_t>(epochMs / 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%m/%d/%Y %H:%M:%S", &tm);
    return buf;
}

// The status marks are tested first, so a line holding one is replaced by a notice even when it is
// the player's own, and the open mark wins over the closed one. Notices carry their time at size
// 0. An own line puts the text before the name, other lines the name before the text.
std::string TextChatUI::LineText(const std::string& sender, const qb::voice::TextLine& line, const std::string& time) {
    // Filled by position, never re-read as a format: braces a player typed stay as typed.
    if (line.text.find("<Open>") != std::string::npos)
        return "<color=#FFFFFF>" + sender + " has begun hosting a match.</color>\n<color=#FFFFFF><size=0>" + time + "</size></color>";
    if (line.text.find("<Closed>") != std::string::npos)
        return "<color=#FFFFFF>" + sender + "'s match has ended.</color>\n<color=#FFFFFF><size=0>" + time + "</size></color>";
    if (line.own)
        return line.text + " :<color=#FFFFFF>" + sender + " </color>\n<color=#FFFFFF><size=15>" + time + "</size></color>";
    return "<color=#FFFFFF>" + sender + " </color>: " + line.text + "\n<color=#FFFFFF><size=15>" + time + "</size></color>";
}

void TextChatUI::onLine(const std::string& sender, const qb::voice::TextLine& line) {
    // Stored even when the template or parent is missing and no row can be shown.
    _lobbyMessages.emplace_back(sender, line.text, line.lineId);
    auto* tmpl = MessageObject.get();
    auto* parent = ChatContentObj.get();
    if (tmpl && parent) {
        auto& obj = tmpl->clone(parent);
        obj.setActive(true);
        _messageObjPool.push_back(&obj);
        if (auto* label = obj.getInChildren<qb::Label>(true)) {
            // Tests the same marks as LineText, so an own status notice is aligned left like the
            // other notices, not right like own chat.
            const bool status = line.text.find("<Open>") != std::string::npos || line.text.find("<Closed>") != std::string::npos;
            label->setAlignment(line.own && !status ? qb::TextAnchor::MiddleRight : qb::TextAnchor::MiddleLeft);
            label->setText(LineText(sender, line, TimeText(line.receivedTimeMs)));
        }
    }
    // Only an own line scrolls the view, so lines from others do not move a player who is reading
    // further up.
    if (line.own) startRoutine(scrollToBottom());
    if (auto* controls = VoiceChatManager::Instance()) controls->ShowNewMsgNotification();
}

// Waits for the end of the frame so that the layout can take in the new row first; scrolling at
// once would use the old content height. Position 0 is the bottom.
qb::Routine TextChatUI::scrollToBottom() {
    co_await qb::endOfFrame();
    if (auto* s = scroll_.get()) s->setNormalizedPosition({0, 0});
}
