/*
 * Passes progress records between the local message bus and the other players. A record published
 * on the bus goes out as JSON to every peer, and each arrival is parsed, checked against its
 * sender and merged into the shared list, after which the bus is told. The local record takes the
 * same path, coming back through receive().
 */
#include "app/ProgressRelay.h"

#include <algorithm>

#include "content/User.h"
#include "lobby/ServerManager.h"
#include "match/MessageBus.h"
#include "platform/realtime/NetView.h"
#include "platform/runtime/App.h"

namespace qb {

namespace {
constexpr const char* kProcedure = "ReceiveUserProgressDataFromClient";
}

void ProgressRelay::onStart() {
    auto* view = get<NetView>();
    if (!view) {
        app().log().error("ProgressRelay on \"{}\" has no networked view: progress is not exchanged", object().name());
        return;
    }
    // Sender and receiver must use the same procedure name, hence the one constant.
    view->bind(kProcedure, [this](const RpcCall& call) { receive(call); });
    MessageBus::Subscribe(*this, [view](const std::shared_ptr<RXMsg>& msg) {
        if (msg->msgID() != MSG_ID::SEND_USER_PROGRESS_DATA) return;
        if (auto user = msg->data().as<User>()) view->rpc(kProcedure, RpcTarget::All, {user->ToJson()});
    });
}

void ProgressRelay::receive(const RpcCall& call) {
    const std::string* text = call.textArg(0);
    if (!text) {
        ++refused;
        app().log().error("{} from {} ignored: it carries no text", kProcedure, call.sender.nickName);
        return;
    }
    auto record = User::Read(*text, &app().log());
    if (!record.ok()) {
        ++refused;
        return;
    }
    // A record without an internal name fails this test too, as an empty optional never equals a
    // string.
    if (record.value.userInternalName != call.sender.nickName) {
        ++refused;
        app().log().error("{} from {} ignored: it names the player {}", kProcedure, call.sender.nickName,
                          record.value.userInternalName.value_or("(none)"));
        return;
    }
    auto* server = ServerManager::Instance();
    if (!server) return;
    auto& list = server->AllUsersDataList;
    // Null entries in the list are skipped.
    auto it = std::find_if(list.begin(), list.end(), [&](const std::shared_ptr<User>& u) {
        return u && u->username == record.value.username && u->userEmail == record.value.userEmail;
    });
    if (it != list.end())
        (*it)->UpdateData(record.value);
    else
        list.push_back(std::make_shared<User>(std::move(record.value)));
    ++merged;
    // Published after the merge with an empty payload, so listeners must read the list itself.
    MessageBus::Publish(app(), RXMsg::Create(this, MSG_ID::RECEIVE_USER_PROGRESS_DATA_FROM_CLIENT, RXPayload()));
}

}  // namespace qb
