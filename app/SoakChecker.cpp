#include "app/SoakChecker.h"

#include <algorithm>
#include <cmath>

#include "content/ReportRecords.h"
#include "platform/json/Json.h"

namespace qb {

std::vector<std::string> CheckSoakedMatch(const std::vector<SoakPeerView>& peers, const std::vector<std::string>& reports,
                                          const SoakRules& rules) {
    std::vector<std::string> bad;
    auto say = [&](std::string s) { bad.push_back(std::move(s)); };
    std::vector<const SoakPeerView*> in;
    for (const auto& p : peers)
        if (p.inRoom) in.push_back(&p);
    if (in.empty()) {
        say("no peer is in the room at the end");
        return bad;
    }

    // The end, on every peer still in the room, with nothing of the match left running; a peer
    // that left got back to its start screens.
    for (const auto* p : in) {
        if (!p->ended) say(p->name + " never showed the end board");
        for (const auto& [where, n] : p->routinesLeft)
            say(p->name + " still runs " + std::to_string(n) + (n == 1 ? " routine" : " routines") + " of " + where);
    }
    for (const auto& p : peers)
        if (p.left && !p.backAtStart) say(p.name + " left the room but never got back to its start screens");

    // One master at the end, and its report the only one.
    const SoakPeerView* master = nullptr;
    for (const auto* p : in)
        if (p->master) {
            if (master) say("both " + master->name + " and " + p->name + " are master");
            master = p;
        }
    if (!master) say("no peer in the room is master at the end");
    int posts = 0;
    for (const auto& p : peers) {
        posts += p.postCount;
        if (p.postCount > 0 && &p != master) say(p.name + " posted a report but is not the master at the end");
    }
    if (master && master->postCount != 1) say("the master " + master->name + " posted " + std::to_string(master->postCount) + " reports");
    if (reports.size() != 1) say("the content server stored " + std::to_string(reports.size()) + " reports");
    if (!reports.empty()) {
        auto r = json::read<GeneralStatReport>(reports.front());
        if (!r.ok()) {
            say("the stored report does not read: " + r.error);
        } else {
            if (r.value.numOfUsers != static_cast<int>(in.size()))
                say("the report counts " + std::to_string(r.value.numOfUsers) + " players, the room ends with " +
                    std::to_string(in.size()));
            for (const auto* p : in) {
                auto it = std::find_if(r.value.users.begin(), r.value.users.end(),
                                       [&](const UserStatReport& u) { return u.userName.value_or("") == p->name; });
                if (it == r.value.users.end()) {
                    say("the report has no row for " + p->name);
                    continue;
                }
                if (it->numOfAskedQuestions != p->asked || it->numOfCorrectAnswers != p->right)
                    say("the report gives " + p->name + " " + std::to_string(it->numOfCorrectAnswers) + " right of " +
                        std::to_string(it->numOfAskedQuestions) + ", its own record " + std::to_string(p->right) + " of " +
                        std::to_string(p->asked));
            }
        }
    }

    // Every collected cell: drawn, answered right, with a question of the round's category.
    for (const auto* p : in)
        for (int n : p->collected) {
            if (std::find(p->draws.begin(), p->draws.end(), n) == p->draws.end()) {
                say(p->name + " collected " + std::to_string(n) + ", which was never drawn");
                continue;
            }
            bool right = false;
            for (const auto& q : p->questions) {
                if (q.number != n || !q.right) continue;
                right = true;
                if (!q.fits)
                    say(p->name + " collected " + std::to_string(n) + " by a question of another category in round " +
                        std::to_string(q.round));
            }
            if (!right) say(p->name + " collected " + std::to_string(n) + " without a right answer to its question");
        }

    // No score above what the rounds allow.
    for (const auto* p : in) {
        const int collected = static_cast<int>(p->collected.size());
        const double most = p->right * rules.rightAnswerPoints * static_cast<double>(rules.maxTapMultiplier) +
                            std::min(rules.columns, collected / std::max(1, p->ticketCells / rules.columns)) * rules.columnBonus +
                            (p->bingo ? rules.bingoBonus : 0);
        if (p->score < 0 || p->score > std::lround(most))
            say(p->name + " scored " + std::to_string(p->score) + ", more than its " + std::to_string(p->right) +
                " right answers and " + std::to_string(collected) + " cells allow");
        if (p->right > p->asked) say(p->name + " has more right answers than questions");
        if (p->bingo && collected != p->ticketCells) say(p->name + " has a bingo with " + std::to_string(collected) + " cells");
    }

    // One history: the draws every master made, in time order (the role may move while a master
    // is in the background). Every draw a peer saw is one of them, in that order (a peer that
    // was out may have missed some), or one it drew itself when none came in time; no peer
    // plays past the round limit; the end boards agree.
    std::vector<std::pair<double, int>> made;
    for (const auto& p : peers) made.insert(made.end(), p.made.begin(), p.made.end());
    std::stable_sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const SoakPeerView& first = master ? *master : *in.front();
    for (const auto* p : in) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < p->draws.size(); ++i) {
            const int n = p->draws[i];
            if (i < p->drawnItself.size() && p->drawnItself[i]) continue;
            std::size_t next = at;
            while (next < made.size() && made[next].second != n) ++next;
            if (next < made.size()) {
                at = next + 1;
                continue;
            }
            std::string saw, history;
            for (int x : p->draws) saw += " " + std::to_string(x);
            for (const auto& d : made) history += " " + std::to_string(d.second);
            say(p->name + " saw draws that no master made, or in another order:" + saw + "; the masters drew" + history);
            break;
        }
        // Set-aside rounds may run past the limit, but the first question stage that ends at or
        // past it ends the match: one question there at most.
        int pastLimit = 0;
        for (const auto& q : p->questions) pastLimit += q.round >= p->roundLimit ? 1 : 0;
        if (pastLimit > 1)
            say(p->name + " was asked " + std::to_string(pastLimit) + " questions at or past the round limit of " +
                std::to_string(p->roundLimit));
        if (p->ended && first.ended && p->board != first.board) {
            auto text = [](const SoakPeerView& v) {
                std::string t;
                for (const auto& [name, score] : v.board) t += (t.empty() ? "" : ", ") + name + " " + std::to_string(score);
                return t;
            };
            say(p->name + "'s end board differs from " + first.name + "'s: " + text(*p) + " against " + text(first));
        }
    }
    return bad;
}

}  // namespace qb
