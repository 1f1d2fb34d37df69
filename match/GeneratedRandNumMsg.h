#pragma once
// A drawn number as it travels between peers.
#include "platform/json/JsonRecord.h"

struct GeneratedRandNumMsg {
    int ranNum = 0;                // 1 to the cell count
    bool isExistInTicket = false;  // the pool holds it, so it is on every ticket
    // The round the draw opens on the master (its round counter + 1); 0 from a local roll or a
    // peer that does not send it. A master asked again before it has drawn anew answers with
    // the draw a client already played: the round tells the two apart, which the number alone
    // cannot (a set-aside number may be drawn twice in a row).
    int round = 0;

    GeneratedRandNumMsg() = default;
    GeneratedRandNumMsg(int ranNum_, bool isExistInTicket_, int round_ = 0)
        : ranNum(ranNum_), isExistInTicket(isExistInTicket_), round(round_) {}
    bool operator==(const GeneratedRandNumMsg&) const = default;
};
QB_JSON_RECORD(GeneratedRandNumMsg, ranNum, isExistInTicket, round);
