#pragma once
// A drawn number as it travels between peers.
#include "platform/json/JsonRecord.h"

struct GeneratedRandNumMsg {
    int ranNum = 0;                // 1 to the cell count
    bool isExistInTicket = false;  // the pool holds it, so it is on every ticket

    GeneratedRandNumMsg() = default;
    GeneratedRandNumMsg(int ranNum_, bool isExistInTicket_) : ranNum(ranNum_), isExistInTicket(isExistInTicket_) {}
    bool operator==(const GeneratedRandNumMsg&) const = default;
};
QB_JSON_RECORD(GeneratedRandNumMsg, ranNum, isExistInTicket);
