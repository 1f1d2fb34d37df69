/*
 * Remote procedures arrive through the view on this object, are checked against the sender and the
 * master role, and are answered through clientRpcView. Progress records take a longer path:
 * ReadProgress parses the text or copies an earlier parse, the named player is compared with the
 * sender, clamp bounds the figures, and the result is merged into AllUsersDataList before a bus
 * message announces it. The same list is pruned on a timer of simulated time. Losing focus,
 * pausing or quitting passes the master role on and flushes what is queued.
 */
#include "lobby/ServerManager.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "content/PostDataCtrl.h"
#include "content/ServerRequests.h"
#include "lobby/ChatManager.h"
#include "lobby/LobbyManager.h"
#include "lobby/Timer.h"
#include "match/GameMngr.h"
#include "match/MessageBus.h"
#include "platform/realtime/NetView.h"
#include "platform/realtime/RoomClient.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"

ServerManager* ServerManager::Instance() { return qb::instanceOf<ServerManager>(); }

// The first instance to wake keeps the role; a later one loses only this component, not its whole
// object.
void ServerManager::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }

qb::RoomClient& ServerManager::client() const { return app().service<qb::RoomClient>(); }

void ServerManager::onStart() {
    // Subscribed before the view is looked up, so this relay to the opponent works even on an
    // object without a networked view.
    MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& msg) {
        if (msg->msgID() == MSG_ID::CC_SEND_USER_ANSWERING_A_QUESTION_STATUS && clientRpcView)
            clientRpcView->rpc("ReceiveOpponentAnsweringQuestionStatus", qb::RpcTarget::Others);
    });
    auto* view = get<qb::NetView>();
    if (!view) {
        // A match without the lobby (tools, tests) keeps only the merged list.
        app().log().warn("ServerManager on \"{}\" has no networked view: no request reaches it", object().name());
        return;
    }
    view->bind("SendClientRemainingTime", [this](const qb::RpcCall& call) { SendClientRemainingTime(call.sender); });
    view->bind("SendClientRoomName", [this](const qb::RpcCall& call) {
        // A missing or non-text argument comes back as null, so the call is counted and dropped
        // before any dereference.
        const std::string* nick = call.textArg(0);
        if (!nick) {
            ++refused;
            app().log().error("SendClientRoomName from {} dropped: it takes the asking nick name",
                              call.sender.nickName);
            return;
        }
        SendClientRoomName(*nick, call.sender);
    });
    view->bind("ReceiveMainGameLoadFromClient",
               [this](const qb::RpcCall& call) { ReceiveMainGameLoadFromClient(call.sender); });
    view->bind("ReceiveUserProgressDataFromClient", [this](const qb::RpcCall& call) {
        const std::string* text = call.textArg(0);
        if (!text) {
            ++refused;
            app().log().error("ReceiveUserProgressDataFromClient from {} dropped: it carries no text",
                              call.sender.nickName);
            return;
        }
        ReceiveUserProgressDataFromClient(*text, call.sender);
    });
}

void ServerManager::SendClientRemainingTime(const qb::Player& /*sender*/) {
    if (!client().isMasterClient()) return;
    // The fallback of 1 second is sent when the client object or its Timer is absent, so the
    // asking player still gets an answer.
    float left = 1;
    if (auto* cm = clientRpcView ? clientRpcView->get<Timer>() : nullptr) left = cm->remaingTime;
    ForwardClientRemainingTime(left);
}

// Sends whole seconds with the fraction cut off: 12.9 goes out as 12.
void ServerManager::ForwardClientRemainingTime(float seconds) {
    if (clientRpcView)
        clientRpcView->rpc("StartTimerAtNewJoinedUser", qb::RpcTarget::Others,
                           {static_cast<int>(std::trunc(seconds))});
}

void ServerManager::SendClientRoomName(const std::string& nickName, const qb::Player& sender) {
    if (!client().isMasterClient()) return;
    // A player may ask only under its own nick name, since the answer repeats that name to all the
    // other players.
    if (nickName != sender.nickName) {
        ++refused;
        app().log().error("SendClientRoomName from {} refused: it asks for {}", sender.nickName, nickName);
        return;
    }
    auto* lobby = LobbyManager::Instance();
    const std::string room = lobby ? lobby->m_CreatedRoomName : std::string();
    if (clientRpcView) clientRpcView->rpc("ReceiveRoomName", qb::RpcTarget::Others, {room, nickName});
    // RpcTarget::Others leaves out this device, so the master's own chat manager is given the room
    // name directly. Without a lobby the name is empty.
    if (auto* chat = ChatManager::Instance()) chat->UpdateChannelName(room);
}

// A request to start the match counts only on the master, and only from a player still listed in
// the room; the sender's actor number is looked up because the player can have left in the
// meantime.
void ServerManager::ReceiveMainGameLoadFromClient(const qb::Player& sender) {
    if (!client().isMasterClient()) {
        ++refused;
        app().log().error("ReceiveMainGameLoadFromClient from {} ignored: this player is not the master client",
                          sender.nickName);
        return;
    }
    const auto* room = client().room();
    if (!room || !room->player(sender.actorNumber)) {
        ++refused;
        app().log().error("ReceiveMainGameLoadFromClient from {} refused: not a player of the room", sender.nickName);
        return;
    }
    LoadMainGameForClients();
}

// Starts the match at most once for this component: loadsSent is raised before the call and is not
// lowered here, so a second request is logged and dropped. RpcTarget::All includes the master,
// which has to load as well. Without a client view nothing is counted, and a later call can still
// start the match.
void ServerManager::LoadMainGameForClients() {
    if (!clientRpcView) return;
    if (loadsSent > 0) {
        app().log().error("LoadGameData already sent to this room; a second start is ignored");
        return;
    }
    ++loadsSent;
    clientRpcView->rpc("LoadGameData", qb::RpcTarget::All);
}

// Bounds the figures in an order that matters, as each limit uses the value fixed before it. With
// 28 rounds, a record of 30 attempted, 25 correct and 10 wrong becomes 28, 25 and 3: attempted is
// cut to 28, correct fits, and wrong may be at most 28 - 25.
void ServerManager::clamp(User& u, const qb::Player& sender) {
    // A negative maxRounds counts as 0, because std::clamp needs an upper bound that is not below
    // the lower one.
    const int limit = std::max(0, maxRounds);
    auto fix = [&](int& v, int lo, int hi, const char* field) {
        const int was = v;
        v = std::clamp(v, lo, hi);
        if (v != was)
            app().log().error("progress of {}: {} {} cannot be, taken as {}", sender.nickName, field, was, v);
    };
    fix(u.totalAttemptedQuestions, 0, limit, "totalAttemptedQuestions");
    fix(u.totalCorrectAnswers, 0, u.totalAttemptedQuestions, "totalCorrectAnswers");
    fix(u.totalWrongAnswers, 0, u.totalAttemptedQuestions - u.totalCorrectAnswers, "totalWrongAnswers");
    fix(u.totalScore, 0, std::numeric_limits<int>::max(), "totalScore");
    fix(u.quizScore, 0, std::numeric_limits<int>::max(), "quizScore");
    // NaN compares false with everything, so the sign test alone would let it through.
    if (!std::isfinite(u.scores) || u.scores < 0) {
        app().log().error("progress of {}: scores {} cannot be, taken as 0", sender.nickName, u.scores);
        u.scores = 0;
    }
    auto& rows = *u.statsQuestAnsList;
    if (rows.size() > static_cast<std::size_t>(limit)) {
        app().log().error("progress of {}: {} answer rows for at most {} rounds, the rest dropped", sender.nickName,
                          rows.size(), limit);
        // The first rows are kept and the surplus is cut from the end.
        rows.resize(static_cast<std::size_t>(limit));
    }
}

namespace {

// Each progress record is sent to every player, so every App of a simulation reads the same
// text; the records read last are kept for the process. A record is read by every App within
// a few frames of its sending and never again, so a short history is enough.
class RecentRecords {
public:
    // Returns a shared pointer, so the record stays alive for the caller even if another thread
    // evicts it once the lock is released.
    std::shared_ptr<const User> find(const std::string& text) {
        std::lock_guard lock(mutex_);
        auto it = byText_.find(text);
        return it == byText_.end() ? nullptr : it->second;
    }
    void keep(const std::string& text, std::shared_ptr<const User> user) {
        // A text above a quarter of the byte budget, 2 MiB, is not kept, so a single record cannot
        // push out nearly all the others.
        if (text.size() > kMaxBytes / 4) return;
        std::lock_guard lock(mutex_);
        // If the text is already kept, the first record stays. Queuing the text a second time
        // would count its bytes twice and upset the eviction order.
        if (!byText_.emplace(text, std::move(user)).second) return;
        order_.push_back(text);
        bytes_ += text.size();
        // Evicts the oldest until both limits hold. The queue entry is popped last because its
        // text is still needed for the byte count and as the map key.
        while (order_.size() > kMaxRecords || bytes_ > kMaxBytes) {
            bytes_ -= order_.front().size();
            byText_.erase(order_.front());
            order_.pop_front();
        }
    }

private:
    static constexpr std::size_t kMaxRecords = 512;
    static constexpr std::size_t kMaxBytes = 8u << 20;
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const User>> byText_;
    std::deque<std::string> order_;  // oldest first
    std::size_t bytes_ = 0;
};

// One store for the whole process, built on first use; C++ makes that initialisation thread-safe,
// and the mutex guards the use after it.
RecentRecords& recentRecords() {
    static RecentRecords records;
    return records;
}

// A read gives lists of the record's own; a kept record's lists are never handed out.
template <class T> SharedList<T> copyOf(const SharedList<T>& list) {
    // A null list becomes an empty one, so a copied record has a list to dereference.
    return list ? std::make_shared<std::vector<T>>(*list) : makeSharedList<T>();
}

}  // namespace

qb::json::Result<User> ServerManager::ReadProgress(const std::string& text, spdlog::logger* log) {
    if (auto kept = recentRecords().find(text)) {
        qb::json::Result<User> r;
        r.value = *kept;
        // Copying a User copies only the pointers to its lists. Without these deep copies,
        // clamping or merging in one App would change the kept record that the next App reads.
        r.value.savingCatgryData = copyOf(kept->savingCatgryData);
        r.value.statsQuestAnsList = copyOf(kept->statsQuestAnsList);
        return r;
    }
    auto r = User::Read(text, log);
    // Failed reads are not kept, so each App parses the bad text again and logs it to its own
    // logger.
    if (r.ok()) {
        auto kept = std::make_shared<User>(r.value);
        kept->savingCatgryData = copyOf(r.value.savingCatgryData);
        kept->statsQuestAnsList = copyOf(r.value.statsQuestAnsList);
        recentRecords().keep(text, std::move(kept));
    }
    return r;
}

void ServerManager::ReceiveUserProgressDataFromClient(const std::string& text, const qb::Player& sender) {
    auto record = ReadProgress(text, &app().log());
    if (record.ok()) {
        // A record without an internal name also fails here, since an empty optional never equals
        // a string. The test runs before clamp, so a refused record is not logged for its figures
        // as well.
        if (record.value.userInternalName != sender.nickName) {
            ++refused;
            app().log().error("ReceiveUserProgressDataFromClient from {} refused: it names the player {}",
                              sender.nickName, record.value.userInternalName.value_or("(none)"));
            return;
        }
        clamp(record.value, sender);
        auto it = std::find_if(AllUsersDataList.begin(), AllUsersDataList.end(), [&](const std::shared_ptr<User>& u) {
            return u && u->username == record.value.username && u->userEmail == record.value.userEmail;
        });
        if (it != AllUsersDataList.end())
            (*it)->UpdateData(record.value);
        else
            AllUsersDataList.push_back(std::make_shared<User>(std::move(record.value)));
        // Published after the merge with an empty payload, so a listener that looks at
        // AllUsersDataList finds the new figures.
        MessageBus::Publish(app(), RXMsg::Create(this, MSG_ID::RECEIVE_USER_PROGRESS_DATA_FROM_CLIENT, RXPayload()));
    } else {
        ++refused;
    }
    RemoveUsersCollectedDataIfDisconnected();
}

void ServerManager::RemoveUsersCollectedDataIfDisconnected() {
    const double now = static_cast<double>(app().fixedStepCount()) * app().fixedDeltaTime();
    if (!(now > nextIterationTime)) return;
    const auto* room = client().room();
    // Outside a room the due time is left alone, so the pruning happens on the first check after a
    // room exists.
    if (!room) return;
    // Entries are erased from the list during the loop, so the loop walks a copy, whose shared
    // pointers also keep each entry alive.
    const auto copy = AllUsersDataList;
    for (const auto& entry : copy) {
        if (!entry) continue;
        // An entry without an internal name matches no player and is treated as having left.
        const bool present = std::any_of(room->players().begin(), room->players().end(), [&](const qb::Player& p) {
            return entry->userInternalName && p.nickName == *entry->userInternalName;
        });
        if (present) continue;
        auto it = std::find_if(AllUsersDataList.begin(), AllUsersDataList.end(), [&](const std::shared_ptr<User>& u) {
            return u && u->userInternalName == entry->userInternalName;
        });
        if (it != AllUsersDataList.end()) AllUsersDataList.erase(it);
    }
    nextIterationTime = static_cast<float>(now + delay);
}

// Moves the master role to the next player, then flushes, so the handover itself goes out before
// the system can suspend the app. When this player is alone, next can be the master again, and no
// change is requested.
void ServerManager::handOverAndFlush() {
    auto& c = client();
    if (c.isMasterClient()) {
        const auto* room = c.room();
        const auto* master = c.masterClient();
        const qb::Player* next = room && master ? room->next(master->actorNumber) : nullptr;
        if (next && next->actorNumber != master->actorNumber) c.setMasterClient(*next);
    }
    c.flush();
}

void ServerManager::onFocus(bool focused) {
    if (!focused) handOverAndFlush();
}

void ServerManager::onPause(bool paused) {
    if (paused) handOverAndFlush();
}

void ServerManager::onQuit() {
    // Outside a match (in the lobby) there is no match loop: an absent match is not over.
    auto* game = GameMngr::Instance();
    // After game over the role is not passed on and nothing is flushed here.
    if (game && game->IsGameOver()) return;
    handOverAndFlush();
}

void ServerManager::PostReportData() {
    app().log().error("POSTREPORTDATA");
    auto& o = app().createObject("PostReportData");
    auto& ctrl = o.add<PostDataCtrl>();
    ctrl.CreateUserReports();
    // A link set on this component wins; an empty one falls back to the content server's link.
    ctrl.POST(sendLinkReport.empty() ? app().service<ServerRequests>().sessionResultLink() : sendLinkReport);
    if (plantReportTwice) {
        ctrl.CreateUserReports();
        ctrl.POST(sendLinkReport.empty() ? app().service<ServerRequests>().sessionResultLink() : sendLinkReport);
    }
}
