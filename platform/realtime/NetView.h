#pragma once
// A networked view: the scene component through which an object's remote procedures are sent
// and received by method name. Every device gives the same object the same view id (a scene
// value). Handlers bound here live as long as the view.
#include <string>
#include <string_view>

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

private:
    int viewId_ = 0;
};

}  // namespace qb
