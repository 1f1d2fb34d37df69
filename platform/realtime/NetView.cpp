#include "platform/realtime/NetView.h"

#include "platform/runtime/App.h"

namespace qb {

RoomClient& NetView::client() { return app().service<RoomClient>(); }

void NetView::bind(std::string method, RpcHandler handler) {
    tieToLife(client().bind(viewId_, std::move(method), std::move(handler)));
}

bool NetView::rpc(std::string_view method, RpcTarget target, RpcArgs args) {
    return client().call(viewId_, method, target, std::move(args));
}

bool NetView::rpc(std::string_view method, const Player& to, RpcArgs args) {
    return client().callPlayer(viewId_, method, to, std::move(args));
}

}  // namespace qb
