/*
 * Sends and receives an object's procedures through the shared room client, and builds state
 * streaming on top of them as one more procedure. The master's frame step fills a writer and sends
 * its values; on the other devices the bound handler runs the same step with a reader.
 */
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

void NetView::observe(Component& owner, std::function<void(NetStream&)> step) {
    const bool first = !stream_;
    stream_ = std::move(step);
    streamOwner_ = owner.lifeToken();
    // The handler reads stream_ at call time, so a replaced step needs no second binding; binding
    // again would run each step twice.
    if (!first) return;
    bind(kStreamMethod, [this](const RpcCall& call) {
        if (!stream_ || !streamOwner_ || !*streamOwner_) return;
        const Player* master = client().masterClient();
        if (!master || call.sender.actorNumber != master->actorNumber) {
            app().log().error("view {}: a stream step from player {}, who is not the master client, dropped", viewId_,
                              call.sender.actorNumber);
            return;
        }
        NetStream in = NetStream::reader(call.args);
        stream_(in);
        if (!in.complete()) app().log().error("view {}: a stream step that does not match its reader", viewId_);
    });
}

void NetView::onFrame() {
    if (!stream_ || !streamOwner_ || !*streamOwner_) return;
    if (app().time() < nextStream_) return;
    // Counted from now, so a slow frame causes no burst: with 0.1 s, a send at 1.03 allows the
    // next from 1.13.
    nextStream_ = app().time() + streamInterval;
    auto& c = client();
    if (!c.inRoom() || !c.isMasterClient()) return;
    NetStream out = NetStream::writer();
    stream_(out);
    rpc(kStreamMethod, RpcTarget::Others, out.values());
}

}  // namespace qb
