#pragma once
// Stands in for the master-client layer's progress exchange until the lobby is built: after
// every question stage the ranking publishes the local player's record on the bus; this sends
// it to every player as "ReceiveUserProgressDataFromClient" (the sender included), and merges
// what arrives into ServerManager's list of every player, one entry per name and e-mail, so the
// top three and the end board have their rows. A record is taken only from the player it names.
// Pruning the entries of players who left is not done here.
#include "platform/runtime/Component.h"

namespace qb {

struct RpcCall;

class ProgressRelay : public Component {
public:
    static constexpr int kViewId = 3;  // the networked view of the relay's object on every peer

    int merged = 0;   // records taken into the list
    int refused = 0;  // records dropped (unreadable, or not from the player they name)

protected:
    void onStart() override;

private:
    void receive(const RpcCall& call);
};

}  // namespace qb
