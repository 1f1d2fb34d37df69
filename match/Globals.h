#pragma once
// The match-started flag and the two window times of the match.
#include "platform/runtime/Component.h"

class Globals : public qb::Component {
public:
    static Globals* Instance();

    bool isGameStarted = false;               // set when the match is loaded on this client
    float timeToFindNumberOnTicket = 6;       // seconds of the find window and its fill
    float timeToFakeFindNumberOnTicket = 3;   // seconds of the fake window's fill

protected:
    void onWake() override;
};
