#pragma once
// A room for one client's match loop: three players, a master chosen by the test, and every send
// recorded with its target, whether the flush followed it at once, and the time.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "match/MatchNetwork.h"
#include "platform/runtime/App.h"

namespace matchtest {

struct Sent {
    std::string method;
    MatchTarget target;
    MatchArg arg;
    std::optional<MatchPlayer> to;
    bool flushed = false;  // the flush came right after this call, before any other
    double at = 0;         // the App's time
};

class FakeRoom : public MatchNetwork {
public:
    std::vector<MatchPlayer> players{{1, "Ana_id3"}, {2, "Bo_u2"}, {3, "Cy_u3"}};
    int localActor = 1;
    int masterActor = 1;
    std::vector<Sent> sent;
    int flushes = 0;
    int leaves = 0;
    bool inRoom = true;
    bool leaveAtOnce = true;  // false: the service takes its time to confirm the leave
    const qb::App* clock = nullptr;

    bool IsMasterClient() const override { return localActor == masterActor; }
    std::vector<MatchPlayer> PlayerList() const override { return players; }
    std::optional<MatchPlayer> LocalPlayer() const override { return byActor(localActor); }
    std::optional<MatchPlayer> MasterClient() const override { return byActor(masterActor); }
    void Rpc(const std::string& m, MatchTarget t, const MatchArg& a, const std::optional<MatchPlayer>& to) override {
        sent.push_back({m, t, a, t == MatchTarget::Player ? to : std::nullopt, false, clock ? clock->time() : 0});
    }
    void SendOutgoingCommands() override {
        ++flushes;
        if (!sent.empty()) sent.back().flushed = true;
    }
    void LeaveRoom() override {
        ++leaves;
        if (leaveAtOnce) inRoom = false;
    }
    void LeaveLobby() override {}
    bool InRoom() const override { return inRoom; }

    std::optional<MatchPlayer> byActor(int a) const {
        for (const auto& p : players)
            if (p.actorNumber == a) return p;
        return std::nullopt;
    }
    MatchPlayer player(int a) const { return *byActor(a); }
    std::vector<Sent> named(const std::string& m) const {
        std::vector<Sent> out;
        for (const auto& s : sent)
            if (s.method == m) out.push_back(s);
        return out;
    }
};

// One recorded send as a row of the procedure table: the player argument and the addressee by
// actor number (0: none), an integer argument as itself, the time in tenths of a second since
// `t0` (waits of the loop hold to the 0.02 s frame).
struct SendRow {
    double at;
    std::string method;
    MatchTarget target;
    int to;
    bool flush;
    std::string arg;
    bool operator==(const SendRow&) const = default;
};

inline const char* targetName(MatchTarget t) {
    switch (t) {
        case MatchTarget::All: return "All";
        case MatchTarget::Others: return "Others";
        case MatchTarget::MasterClient: return "MasterClient";
        case MatchTarget::Player: return "Player";
    }
    return "?";
}

inline std::ostream& operator<<(std::ostream& os, const SendRow& r) {
    return os << "\n  {" << r.at << ", " << r.method << ", " << targetName(r.target) << ", to " << r.to
              << (r.flush ? ", flush" : ", no flush") << (r.arg.empty() ? "" : ", " + r.arg) << "}";
}

inline std::vector<SendRow> rows(const std::vector<Sent>& sent, double t0) {
    std::vector<SendRow> out;
    for (const auto& s : sent) {
        std::string arg;
        if (const auto* i = std::get_if<int>(&s.arg)) arg = std::to_string(*i);
        if (const auto* p = std::get_if<MatchPlayer>(&s.arg)) arg = "player " + std::to_string(p->actorNumber);
        const double at = static_cast<double>(static_cast<long long>((s.at - t0) * 10 + 0.5)) / 10;
        out.push_back({at, s.method, s.target, s.to ? s.to->actorNumber : 0, s.flushed, arg});
    }
    return out;
}

}  // namespace matchtest
