#pragma once
// What must hold after every soaked match, checked over what each peer saw (in the manner of a
// history checker: the peers' own records, the stored reports, nothing of the game's internals).
//
// Errors: none thrown; each broken rule is one line of the result, naming the peer.
#include <map>
#include <string>
#include <vector>

namespace qb {

struct SoakQuestion {
    int round = 0;       // the round counter when it came up
    int number = 0;      // the drawn number it is for
    bool right = false;  // this player answered it right
    bool fits = true;    // of the category the master chose for the round (true when not known)
    bool operator==(const SoakQuestion&) const = default;
};

struct SoakPeerView {
    std::string name;          // sign-up name
    bool inRoom = true;        // still in the room at the end
    bool left = false;         // left the room during the match (only its name, draws and posts count)
    bool backAtStart = false;  // a peer that left: the scene it left is gone and its start screens are up
    bool master = false;       // the room's master at the end
    bool ended = false;        // shows the end board
    bool posted = false;       // posted a session report
    int postCount = 0;         // reports this peer posted
    bool bingo = false;        // completed its ticket
    std::vector<int> draws;    // the drawn numbers in the order this peer saw them
    // Per draw: it drew that one itself when none came from the master in time (its log's
    // "this client draws N itself"), the game's own way not to wait for ever.
    std::vector<bool> drawnItself;
    // The draws this peer made while it was master, with the simulated time of each.
    std::vector<std::pair<double, int>> made;
    int roundLimit = 28;
    // Its questions in the order they came up. Not keyed by round: a new master's round sync can
    // set the counter back, so two questions may come up at one round number.
    std::vector<SoakQuestion> questions;
    std::vector<int> collected;              // collected cells at the end
    int ticketCells = 28;
    int score = 0;
    int asked = 0;  // its own record: questions attempted
    int right = 0;  // its own record: right answers
    std::vector<std::pair<std::string, long long>> board;  // its end board, top first
    // Routines of the match's own components still running once the end board is up and the
    // report is in: how many, by "component on object".
    std::map<std::string, int> routinesLeft;
};

struct SoakRules {
    int rightAnswerPoints = 50;
    float maxTapMultiplier = 1.8f;
    int columns = 4;
    int columnBonus = 100;
    int bingoBonus = 400;
};

// `reports`: the texts of every report the content server stored for the match.
std::vector<std::string> CheckSoakedMatch(const std::vector<SoakPeerView>& peers, const std::vector<std::string>& reports,
                                          const SoakRules& rules = {});

}  // namespace qb
