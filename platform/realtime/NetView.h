#pragma once
// A networked view: the scene component through which an object's remote procedures are sent
// and received by method name. Every device gives the same object the same view id (a scene
// value). Handlers bound here live as long as the view.
//
// An observed component streams its state through the view: every `streamInterval` seconds the
// room's master client (which owns the scene's objects) writes it and sends it to the others,
// who read it. A stream step from any other sender is dropped and logged.
#include <functional>
#include <string>
#include <string_view>

#include "platform/realtime/NetStream.h"
#include "platform/realtime/RoomClient.h"
#include "platform/runtime/Component.h"

namespace qb {

class NetView : public Component {
public:
    NetView() = default;
    explicit NetView(int viewId) : viewId_(viewId) {}

    int viewId() const { return viewId_; }
    // Before binding; handlers already bound keep the id they were bound with.
    void setViewId(int id) { viewId_ = id; }

    void bind(std::string method, RpcHandler handler);
    bool rpc(std::string_view method, RpcTarget target, RpcArgs args = {});
    bool rpc(std::string_view method, const Player& to, RpcArgs args = {});
    RoomClient& client();

    // The observed component's stream step; one per view (a later call replaces it).
    void observe(Component& owner, std::function<void(NetStream&)> step);
    double streamInterval = 0.1;
    static constexpr const char* kStreamMethod = "ObservedStream";

protected:
    void onFrame() override;

private:
    int viewId_ = 0;
    std::function<void(NetStream&)> stream_;
    std::shared_ptr<const bool> streamOwner_;
    double nextStream_ = 0;
};

}  // namespace qb
