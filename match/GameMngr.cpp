/*
 * Runs one client's side of the match loop: a number is drawn and rolled, a timed window lets the
 * player find it on the ticket, a question stage follows, and the round is scored until the round
 * limit or a bingo ends the match. The master client makes the pool, the draws and the question
 * choice and sends them as JSON; the others wait, ask again and at last draw for themselves.
 * Messages enter through OnRpc, and the handlers check sender and state before they act. Waits are
 * routines that a new roll or question cancels, while a few flags say which message may be taken
 * now.
 */
#include "match/GameMngr.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "content/QuizLoader.h"
#include "lobby/ServerManager.h"
#include "lobby/VoiceSessionManager.h"
#include "match/GameUIMngr.h"
#include "match/Globals.h"
#include "match/MessageBus.h"
#include "match/NumBtn.h"
#include "match/QuizMngr.h"
#include "match/SFXManager.h"
#include "match/ScoreCtrl.h"
#include "platform/json/Json.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"

namespace {

bool contains(const std::vector<int>& v, int n) { return std::find(v.begin(), v.end(), n) != v.end(); }

// A nick name is the sign-up name, "_" and the service's user id, which holds no "_".
bool nickNameOf(const std::string& nick, const std::optional<std::string>& userName) {
    if (!userName) return false;
    if (nick == *userName) return true;
    // The first test refuses a nick with nothing after the underscore. With the sign-up name
    // "fox", "fox_42" passes; "fox_b_42" has a second underscore after the name, so it belongs to
    // "fox_b" and is refused.
    if (nick.size() <= userName->size() + 1 || nick.compare(0, userName->size(), *userName) != 0) return false;
    if (nick[userName->size()] != '_') return false;
    return nick.find('_', userName->size() + 1) == std::string::npos;
}

const char* const kLeavingRoom = "---------------------------------- Leaving Room ----------------------------------";
const char* const kQuitting = "---------------------------------- Quiting Application ----------------------------------";
const char* const kLoadingRegistration =
    "---------------------------------- Loading Registration Scene ----------------------------------";

}  // namespace

GameMngr* GameMngr::Instance() { return qb::instanceOf<GameMngr>(); }

void GameMngr::onWake() {
    // A second instance that loses the claim stops here, before it makes a room network of its
    // own.
    if (!qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent)) return;
    // With no view on this object roomNet_ stays null. If the App has no MatchNetwork either,
    // Network() gives null and the match is played alone.
    if (auto* view = get<qb::NetView>()) roomNet_ = std::make_unique<RoomMatchNetwork>(*view);
}

void GameMngr::onStart() {
    // Procedures reach the loop from its start on, as they reach an object that is active.
    if (roomNet_) {
        roomNet_->BindProcedures(
            [this](const std::string& method, const MatchPlayer& sender, const MatchArg& arg) { OnRpc(method, sender, arg); });
    }
    auto* ui = GameUIMngr::Instance();
    // The pool's size and the range checks on received numbers rest on this count. Without a UI it
    // is 0: CreateRanNums then makes an empty pool, and received pools and draws are refused.
    maxPossibleGeneratedNumber = ui ? ui->QuantityUiNumberOnTicket() : 0;
    MessageBus::Subscribe(*this, [this](const std::shared_ptr<RXMsg>& msg) { handleBus(msg); });
    auto* quiz = QuizMngr::Instance();
    if (quiz) {
        quiz->onQuestionStageFinished.add(*this, [this] { OnQuestionStageFinished(); });
        // The match time is counted from here; endSequence sets the matching end time on the
        // master just before it posts the report.
        quiz->gameStartTime = app().localNow();
    }
    NumBtn::onNumberButtonPressed.add(*this, [this](const std::string& s) { OnNumberCellPressed(s); });
    if (ui) ui->onAddNumbersColumns.add(*this, [this](const Columns& c) { AddNumbersColumns(c); });
}

// Polls for the start of the game and launches the set-up once. The flag is set before the routine
// starts, so later frames leave at the first test.
void GameMngr::onFrame() {
    if (isCountdownShown) return;
    auto* globals = Globals::Instance();
    if (!globals || !globals->isGameStarted) return;
    isCountdownShown = true;
    startRoutine(rulesAndSetUp());
}

// The loop goes on only when the robot head has finished turning. StartRotateRobotHead has stored
// whether the rolled number is in the pool: such a number opens the find window and leads to a
// question, while a set-aside number gets a short window and then the next draw.
void GameMngr::handleBus(const std::shared_ptr<RXMsg>& msg) {
    if (msg->msgID() != MSG_ID::ON_FINISH_HEAD_ROT) return;
    if (isRanGeneratedNumExistsInTicketCache) startRoutine(findWindow());
    else startRoutine(fakeWindow());
}

// ---------------------------------------------------------------------------------------------
// The room

MatchNetwork* GameMngr::Network() const {
    // A network set for the whole App takes precedence over the one built on this object's view.
    if (auto* set = MatchNetwork::Of(app())) return set;
    return roomNet_.get();
}

// A client without a network counts as master, so it builds the pool, draws and picks questions
// itself.
bool GameMngr::IsMasterClient() const {
    auto* net = Network();
    return !net || net->IsMasterClient();
}

// Alone, the player gets actor number 0 and the nick name from the user details, or an empty one.
// The same nick name goes into the collected-numbers message, which its handler compares with the
// sender's.
std::optional<MatchPlayer> GameMngr::localPlayer() const {
    if (auto* net = Network()) return net->LocalPlayer();
    auto* quiz = QuizMngr::Instance();
    std::string nick = quiz && quiz->userDetailsRef ? quiz->userDetailsRef->userInternalName.value_or("") : "";
    return MatchPlayer{0, nick};
}

std::vector<MatchPlayer> GameMngr::PlayersInGameArr() const {
    if (auto* net = Network()) return net->PlayerList();
    std::vector<MatchPlayer> alone;
    if (auto self = localPlayer()) alone.push_back(*self);
    return alone;
}

// Guards the messages that steer the whole match. Players are compared by actor number, not by
// nick name, and while the room reports no master the message is refused. Without a network the
// sender is this client itself, so it passes.
bool GameMngr::fromMaster(const MatchPlayer& sender, const char* what) const {
    auto* net = Network();
    if (!net) return true;
    auto master = net->MasterClient();
    if (master && master->actorNumber == sender.actorNumber) return true;
    app().log().error("{} from {} (player {}) ignored: only the master client sends it", what, sender.nickName,
                      sender.actorNumber);
    return false;
}

// A request carries the asking player as its argument. Requiring that player to be the sender
// means a client can ask for itself but not cause replies on behalf of another.
bool GameMngr::askedBySender(const char* what, const MatchPlayer& asking, const MatchPlayer& sender) const {
    if (asking.actorNumber == sender.actorNumber) return true;
    app().log().error("{} from {} (player {}) ignored: it asks for player {} (player {})", what, sender.nickName,
                      sender.actorNumber, asking.nickName, asking.actorNumber);
    return false;
}

bool GameMngr::isLocal(const MatchPlayer& player) const {
    auto self = localPlayer();
    return self && self->actorNumber == player.actorNumber;
}

// Sends a procedure to the room, or runs it here when there is no network. The local call happens
// at once, before send returns, so callers must have their own state in order first. The flush
// flag pushes the outgoing commands out without waiting for the network's next turn.
void GameMngr::send(const std::string& method, MatchTarget target, const MatchArg& arg, bool flush,
                    const std::optional<MatchPlayer>& to) {
    if (auto* net = Network()) {
        net->Rpc(method, target, arg, to);
        if (flush) net->SendOutgoingCommands();
        return;
    }
    // Alone: this client is the room and its master.
    if (target == MatchTarget::Others) return;
    if (auto self = localPlayer()) OnRpc(method, *self, arg);
}

// Maps a procedure name to its handler after checking which type the argument holds. A wrong type
// or an unknown name is logged and dropped, so handlers can rely on the type but must still check
// the sender and the content. For the question and the game end, an absent argument is read as an
// empty text.
void GameMngr::OnRpc(const std::string& method, const MatchPlayer& sender, const MatchArg& arg) {
    const auto* text = std::get_if<std::string>(&arg);
    const auto* player = std::get_if<MatchPlayer>(&arg);
    const auto* number = std::get_if<int>(&arg);
    auto wrong = [&](const char* expected) {
        app().log().error("{} from {} ignored: its argument is not {}", method, sender.nickName, expected);
    };
    if (method == "ReceiveGeneratedNumbersList") {
        if (text) ReceiveGeneratedNumbersList(*text, sender);
        else wrong("a text");
    } else if (method == "CallMsgAfterTimeout_ReceiveGeneratedNumbersList") {
        if (player) CallMsgAfterTimeout_ReceiveGeneratedNumbersList(*player, sender);
        else wrong("a player");
    } else if (method == "ReceiveGeneratedNumber") {
        if (text) ReceiveGeneratedNumber(*text, sender);
        else wrong("a text");
    } else if (method == "CallMsgAfterTimeout_ReceiveGeneratedNumber") {
        if (player) CallMsgAfterTimeout_ReceiveGeneratedNumber(*player, sender);
        else wrong("a player");
    } else if (method == "ReceiveQuestionId") {
        if (text) ReceiveQuestionId(*text, sender);
        else if (std::holds_alternative<std::monostate>(arg)) ReceiveQuestionId("", sender);
        else wrong("a text");
    } else if (method == "CallMsgAfterTimeout_ReceiveQuestionId") {
        if (player) CallMsgAfterTimeout_ReceiveQuestionId(*player, sender);
        else wrong("a player");
    } else if (method == "ReceiveSyncRoundsNumber") {
        if (number) ReceiveSyncRoundsNumber(*number, sender);
        else wrong("an integer");
    } else if (method == "AddNumberToAllUsersCollectedList") {
        if (text) AddNumberToAllUsersCollectedList(*text, sender);
        else wrong("a text");
    } else if (method == "GameOver") {
        if (text) GameOver(*text, sender);
        else if (std::holds_alternative<std::monostate>(arg)) GameOver("", sender);
        else wrong("a text");
    } else {
        app().log().error("unknown match procedure \"{}\" from {}", method, sender.nickName);
    }
}

// ---------------------------------------------------------------------------------------------
// The pool, the blanks and the draw

void GameMngr::CreateRanNums() {
    // Splits 1 to maxPossibleGeneratedNumber into the pool and the set-aside numbers. With 28
    // numbers and 8 blanks, 8 are taken out at random and 20 stay in ranNumbers. Erasing each pick
    // prevents a number from being taken twice, and the test for an empty pool ends the loop early
    // when there are more blanks than numbers.
    auto& rnd = app().random();
    ranNumbers.clear();
    emptyCellsNumbers.clear();
    for (int n = 1; n <= maxPossibleGeneratedNumber; ++n) ranNumbers.push_back(n);
    for (int k = 0; k < numOfEmptyCells && !ranNumbers.empty(); ++k) {
        auto pos = static_cast<std::size_t>(rnd.range(0, static_cast<int>(ranNumbers.size())));
        emptyCellsNumbers.push_back(ranNumbers[pos]);
        ranNumbers.erase(ranNumbers.begin() + static_cast<std::ptrdiff_t>(pos));
    }
    // Shuffles the pool by pairing each number with a random key and sorting on the keys. The
    // order matters because PutNumsInCells is given the list as it stands, and the other clients
    // receive it in this order.
    std::vector<std::pair<std::string, int>> keyed;
    for (int n : ranNumbers) keyed.emplace_back(rnd.uuid(), n);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ranNumbers.clear();
    for (auto& [key, n] : keyed) ranNumbers.push_back(n);
}

// Picks which ticket cells stay blank: cells 0 to 27 in four groups of seven, two blanks in each
// group. Group 1, for example, covers cells 7 to 13. Each client runs this for itself, so players
// share the pool but not the layout of their blanks.
void GameMngr::FindEmptyCells() {
    auto& rnd = app().random();
    emptyCellsIndxs.clear();
    constexpr int kGroups = 4, kGroupSize = 7, kPerGroup = 2;
    for (int g = 0; g < kGroups; ++g) {
        std::vector<int> free;
        for (int i = 0; i < kGroupSize; ++i) free.push_back(g * kGroupSize + i);
        for (int k = 0; k < kPerGroup; ++k) {
            // Caps the blanks at numOfEmptyCells. With a cap of 5, groups 0 and 1 give two each,
            // group 2 gives one, and group 3 gives none.
            if (static_cast<int>(emptyCellsIndxs.size()) >= numOfEmptyCells) break;
            auto pos = static_cast<std::size_t>(rnd.range(0, static_cast<int>(free.size())));
            emptyCellsIndxs.push_back(free[pos]);
            free.erase(free.begin() + static_cast<std::ptrdiff_t>(pos));
        }
    }
}

int GameMngr::GetGeneratedNum() {
    auto& rnd = app().random();
    numbersToSelectRanNum.clear();
    // Leaves out the numbers that every known player has collected, since drawing them again would
    // help nobody.
    for (int n : ranNumbers)
        if (!contains(collectedNumbersByAllUsers, n)) numbersToSelectRanNum.push_back(n);
    if (!numbersToSelectRanNum.empty()) {
        // Of the 100 values 0 to 99, the 64 from 36 up choose a pool number; the other 36 choose a
        // set-aside number, which is on no ticket.
        int r = rnd.range(0, 100);
        if (r >= 36) {
            int pick = numbersToSelectRanNum[static_cast<std::size_t>(rnd.range(0, static_cast<int>(numbersToSelectRanNum.size())))];
            // A pick equal to the number rolled last is not repeated; the draw falls through to a
            // set-aside number instead.
            if (pick != curRanNumber) return pick;
        }
        if (!emptyCellsNumbers.empty())
            return emptyCellsNumbers[static_cast<std::size_t>(rnd.range(0, static_cast<int>(emptyCellsNumbers.size())))];
        app().log().error("GetGeneratedNum() error in {} (GameMngr)\nthere is no set-aside number to draw", object().name());
    }
    // Reached when the pool has nothing left to draw or no set-aside number exists. It then draws
    // from the full range; the upper bound is excluded, so with 28 numbers this gives 1 to 28.
    return rnd.range(1, maxPossibleGeneratedNumber + 1);
}

QuestionRecvFormat GameMngr::GetRanQuestion() {
    auto& rnd = app().random();
    QuestionRecvFormat q;
    auto* quiz = QuizMngr::Instance();
    // Returns a default question when no categories are there. The test also protects the loop
    // below, where size() - 1 would wrap around on an empty list.
    if (!quiz || quiz->shuffledID.empty()) return q;
    auto& ids = quiz->shuffledID;
    // Shuffles the category ids in place. Because j is below i, each step swaps two different
    // positions; a single id leaves the loop unentered.
    for (std::size_t i = ids.size() - 1; i >= 1; --i) {
        auto j = static_cast<std::size_t>(rnd.range(0, static_cast<int>(i)));
        std::swap(ids[i], ids[j]);
    }
    int e = ids[static_cast<std::size_t>(rnd.range(0, static_cast<int>(ids.size())))];
    q.categoryID = e;
    // The id counts from 0 and the code from 1, so id 4 goes out as code 5.
    q.categoryCode = e + 1;
    quiz->ReadAllQuestionsOfCurrentCategoryScanned(quiz->categoryTopicVisitedIndex);
    quiz->randPickedQuestionNum = rnd.range(0, static_cast<int>(quiz->currentCategoryQuestionList.size()));
    q.questID = quiz->randPickedQuestionNum;
    return q;
}

bool GameMngr::poolHolds(int n) const { return contains(ranNumbers, n); }

// The master builds the pool, fills its own ticket and sends the pool out. Another client starts
// asking only if the pool has not arrived during the wait before this call.
void GameMngr::FillCells() {
    if (IsMasterClient()) {
        initRanNumsListCreator = true;
        CreateRanNums();
        FindEmptyCells();
        if (auto* ui = GameUIMngr::Instance()) ui->PutNumsInCells(ranNumbers, emptyCellsIndxs);
        // Set before the send, which targets this client too: its own copy then returns early in
        // ReceiveGeneratedNumbersList and does not lay out the ticket a second time.
        generatedNumbersListReceived = true;
        send("ReceiveGeneratedNumbersList", MatchTarget::All, PoolToJson(ranNumbers), true);
    } else if (!generatedNumbersListReceived) {
        // A delayed call by name, not a loop routine: the first roll's cancel-all must not end
        // the asking.
        poolRequestsSent_ = 0;
        invokeRepeating("CallMsgAfterTimeout_ReceiveGeneratedNumbersList", kPoolRequestInterval, kPoolRequestInterval,
                        [this] { poolRequest(); });
    }
}

std::string GameMngr::PoolToJson(const std::vector<int>& pool) { return qb::json::writeIndented(pool); }

// ---------------------------------------------------------------------------------------------
// Ticket

void GameMngr::AddNumbersColumns(const Columns& columns) { ticketColumns = columns; }

void GameMngr::OnNumberCellPressed(const std::string& numStr) {
    int value = -1;
    // The whole text must be a number that is not negative: "12" is taken, while "12a", "-3" and
    // an empty text are ignored.
    auto [end, ec] = std::from_chars(numStr.data(), numStr.data() + numStr.size(), value);
    if (ec != std::errc() || end != numStr.data() + numStr.size() || value < 0) return;
    // Remembers only that the rolled number was pressed. The scoring at the stage end reads this
    // flag, and the next draw or roll clears it.
    if (value == curRanNumber) isNumberCellBtnPressed = true;
}

void GameMngr::SetCellAsCollected(bool isCorrect) { SetCellAsCollected(curRanNumber, isCorrect); }

// The button shows a right or a wrong result, but the ticket cell is marked only for a right one.
// The ticket data is what the column test, the bingo test and the message to the other players
// read.
void GameMngr::SetCellAsCollected(int numInCell, bool isCorrect) {
    if (auto* ui = GameUIMngr::Instance())
        for (NumBtn* btn : ui->numBtnsList)
            if (btn && btn->buttonNum == numInCell) {
                btn->SetAsCollected(isCorrect);
                break;
            }
    if (!isCorrect) return;
    for (auto& column : *ticketColumns)
        for (auto& cell : column.numCellsList)
            if (cell.num == numInCell) {
                cell.SetAsCollected();
                return;
            }
}

bool GameMngr::IsNumberCollected(int numToCheck) const {
    for (const auto& column : *ticketColumns)
        for (const auto& cell : column.numCellsList)
            if (cell.num == numToCheck) {
                if (cell.isCollected) return true;
                // Leaves this column only; the search goes on in the next one.
                break;
            }
    return false;
}

// Finds the first column that is full but not yet marked, marks it and returns its index. Blank
// cells count as filled. The mark makes a column's bonus fall due once, and a call reports one
// column at most, with columnID at -1 when there is none.
bool GameMngr::IsColumnCollected(int& columnID) {
    columnID = -1;
    for (std::size_t i = 0; i < ticketColumns->size(); ++i) {
        auto& column = (*ticketColumns)[i];
        if (column.isColumnCollected) continue;
        bool all = std::all_of(column.numCellsList.begin(), column.numCellsList.end(),
                               [](const NumCell& c) { return c.isEmpty || c.isCollected; });
        if (all) {
            column.SetColumnAsCollected();
            columnID = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// Reads the marks that IsColumnCollected sets, so that must run first in the same evaluation. The
// test for an empty ticket is needed because all_of is true on an empty list and would report a
// bingo before the ticket exists.
bool GameMngr::IsBingoCollected() const {
    if (isGameOver || ticketColumns->empty()) return false;
    return std::all_of(ticketColumns->begin(), ticketColumns->end(),
                       [](const TicketColumn& c) { return c.isColumnCollected; });
}

// Lists the collected numbers of the ticket without the blanks. Other clients use this list to
// judge a bingo claim, so it must hold the final number before the claim is sent.
std::vector<int> GameMngr::CollectedNumbers() const {
    std::vector<int> out;
    for (const auto& column : *ticketColumns)
        for (const auto& cell : column.numCellsList)
            if (!cell.isEmpty && cell.isCollected) out.push_back(cell.num);
    return out;
}

// Marks the cells but not the columns. IsColumnCollected still marks one column at each stage end,
// so on a ticket of four columns the bingo comes at the fourth.
void GameMngr::TEST_Bingo() {
    for (auto& column : *ticketColumns)
        for (auto& cell : column.numCellsList) cell.SetAsCollected();
}

// ---------------------------------------------------------------------------------------------
// The loop

void GameMngr::cancelLoopRoutines() { stopAllRoutines(); }

// Prepares the match: the player's empty list goes out first, the rules stay up for 8 s, then the
// ticket is filled and the first draw is started 2.5 s ahead.
qb::Routine GameMngr::rulesAndSetUp() {
    SendMyCollectedNumListToAllUsers();
    auto* ui = GameUIMngr::Instance();
    if (ui) ui->ShowHideGameRules(true);
    co_await qb::waitSeconds(8);
    // Fetched again because the UI may have gone during the wait; the pointer from before it must
    // not be used.
    ui = GameUIMngr::Instance();
    if (ui) {
        auto* quiz = QuizMngr::Instance();
        ui->SetUserName(quiz && quiz->userDetailsRef ? quiz->userDetailsRef->username : std::nullopt);
        ui->SetInitRanNumsGenerations(maxNumOfNewRanNumGenerations);
        ui->ShowHideGameRules(false);
        startRoutine(ui->ShowBotBlockRect(2, {}));
    }
    FillCells();
    startRoutine(GenerateNewRandomNum(2.5));
    // From here on ReceiveGeneratedNumber rolls a number at once instead of holding it. The flag
    // comes after FillCells, so no roll starts before the ticket has been set up or the pool asked
    // for.
    setUpDone_ = true;
    if (heldNumber_) {
        // Taken as if it came now: its roll cancels the delayed draw just started.
        auto held = *heldNumber_;
        heldNumber_.reset();
        // The match may have ended since the number was held, so the conditions for taking one are
        // tested again.
        if (!over() && allowReceiveGeneratedNum) takeNumber(held);
    }
}

// Repeats until the pool has come, the match is over or kPoolRequests requests have gone out. Each
// of these cancels the repeating call by its name, which must stay the same as in FillCells.
void GameMngr::poolRequest() {
    if (generatedNumbersListReceived || over()) {
        cancelInvoke("CallMsgAfterTimeout_ReceiveGeneratedNumbersList");
        return;
    }
    if (poolRequestsSent_ >= kPoolRequests) {
        cancelInvoke("CallMsgAfterTimeout_ReceiveGeneratedNumbersList");
        app().log().error("no number pool came after {} requests: this client plays without a ticket", poolRequestsSent_);
        return;
    }
    ++poolRequestsSent_;
    // Goes to everyone, not just the master: the client that built the pool still answers after
    // the role has moved on. Clients that cannot answer drop the request.
    if (auto self = localPlayer()) send("CallMsgAfterTimeout_ReceiveGeneratedNumbersList", MatchTarget::All, *self, true);
}

// Starts a round. The master sends its draw to the others and rolls it at once; another client
// keeps a draw of its own in the cache, opens the gate for the master's number and starts to wait.
void GameMngr::GenerateNewRandomNum() {
    if (isGameOver || isBingo) return;
    MessageBus::Publish(app(), RXMsg::Create(this, MSG_ID::NEW_RAN_NUM_GENERATED));
    isNumberCellBtnPressed = false;
    int n = GetGeneratedNum();
    // The count goes up only when the window after the roll opens, so the round being drawn is one
    // ahead: with 2 rounds counted, the master sends round 3. Other clients put 0, which the
    // repeat test in ReceiveGeneratedNumber takes as no round.
    ranGeneratedNumberMsgCached = GeneratedRandNumMsg(n, poolHolds(n), IsMasterClient() ? curNumOfNewRanNumGenerations + 1 : 0);
    if (IsMasterClient()) {
        send("ReceiveGeneratedNumber", MatchTarget::Others, qb::json::writeIndented(*ranGeneratedNumberMsgCached), true);
        StartRotateRobotHead(*ranGeneratedNumberMsgCached);
    } else {
        allowReceiveGeneratedNum = true;
        startRoutine(numberWait());
    }
}

qb::Routine GameMngr::GenerateNewRandomNum(double delay) {
    co_await qb::waitSeconds(delay);
    GenerateNewRandomNum();
}

// Waits 10 s for the master's number, asks the master for it, waits 15 s more and then draws
// locally. A number that arrives meanwhile starts a roll, and the roll cancels this routine.
qb::Routine GameMngr::numberWait() {
    co_await qb::waitSeconds(10);
    if (!allowReceiveGeneratedNum) co_return;
    // The role came here while this client waited: nobody else draws this round, and a number
    // rolled here alone would leave every other player on a draw of its own.
    if (IsMasterClient()) {
        drawAsNewMaster();
        co_return;
    }
    if (auto self = localPlayer()) send("CallMsgAfterTimeout_ReceiveGeneratedNumber", MatchTarget::MasterClient, *self, true);
    co_await qb::waitSeconds(15);
    // A match that ended meanwhile draws nothing more: a roll now would cut the end short.
    if (!allowReceiveGeneratedNum || over()) co_return;
    // The role can also move during the second wait, so it is tested again before the local draw.
    if (IsMasterClient()) {
        drawAsNewMaster();
        co_return;
    }
    int n = GetGeneratedNum();
    app().log().info("no number came from the master in 25 s: this client draws {} itself", n);
    ranGeneratedNumberMsgCached = GeneratedRandNumMsg(n, poolHolds(n));
    StartRotateRobotHead(*ranGeneratedNumberMsgCached);
}

void GameMngr::drawAsNewMaster() {
    app().log().info("the master role came to this client while it waited for a number: it draws as the master");
    GenerateNewRandomNum();
}

// The common entry for a roll, whoever drew the number. It cancels the pending waits so that an
// older one cannot start a second roll, stores the draw for handleBus and the later steps, and
// turns the head; the loop resumes when the finish message arrives.
void GameMngr::StartRotateRobotHead(const GeneratedRandNumMsg& draw) {
    lastRolled_ = draw;
    // A pool number leads to a question, so further numbers are refused until that stage ends. A
    // set-aside number has no stage to wait for and leaves the gate as it is.
    if (draw.isExistInTicket) allowReceiveGeneratedNum = false;
    cancelLoopRoutines();
    // Tells OnQuestionStageFinished_Delay that the next round is already under way.
    rolledSinceStageEnd_ = true;
    isNumberCellBtnPressed = false;
    curRanNumber = draw.ranNum;
    isRanGeneratedNumExistsInTicketCache = draw.isExistInTicket;
    if (auto* ui = GameUIMngr::Instance()) ui->RotateRobotHead(draw.ranNum);
}

// Gives the player the set time to press the number, then moves on to the question. The round
// count rises here, after the roll, which is why a draw is sent with the count plus one.
qb::Routine GameMngr::findWindow() {
    auto* globals = Globals::Instance();
    const float window = globals ? globals->timeToFindNumberOnTicket : 6.0f;
    if (!over()) {
        ++curNumOfNewRanNumGenerations;
        if (auto* ui = GameUIMngr::Instance()) ui->UpdateNumberOfGenerations(curNumOfNewRanNumGenerations, maxNumOfNewRanNumGenerations);
        // A number already collected cannot be selected again, but its round still runs the window
        // and asks a question.
        if (!IsNumberCollected(curRanNumber)) allowSelectNumberOnTicket = true;
        if (auto* ui = GameUIMngr::Instance()) ui->ShowWaitToFindNumberTimer(window);
        co_await qb::waitSeconds(window);
        allowSelectNumberOnTicket = false;
        // Questions are accepted only from this point. If the master is ahead and its question
        // comes during the window, ShowQuestionView drops it, and questionWait asks for it again
        // later.
        allowReceiveQuestionIdMsgs = true;
    }
    if (!isNumberCellBtnPressed && !IsNumberCollected(curRanNumber) && !over())
        if (auto* ui = GameUIMngr::Instance()) ui->PlayFailToSelectNumSound();
    co_await qb::waitSeconds(0.6);
    if (!over()) askStep();
}

// Plays out a round whose number is not in the pool: it counts as a round but asks no question.
// The next draw starts 3 s plus 1.5 s later, and the gate opens first so that a master running
// ahead can deliver its next number meanwhile.
qb::Routine GameMngr::fakeWindow() {
    allowReceiveGeneratedNum = true;
    if (!over()) {
        ++curNumOfNewRanNumGenerations;
        if (auto* ui = GameUIMngr::Instance()) {
            ui->UpdateNumberOfGenerations(curNumOfNewRanNumGenerations, maxNumOfNewRanNumGenerations);
            auto* globals = Globals::Instance();
            ui->ShowWaitToFindNumberTimer(globals ? globals->timeToFakeFindNumberOnTicket : 3.0f);
        }
    }
    co_await qb::waitSeconds(3);
    if (auto* ui = GameUIMngr::Instance()) ui->StopPlayingSounds();
    if (!over()) startRoutine(GenerateNewRandomNum(1.5));
}

void GameMngr::askStep() {
    if (auto* ui = GameUIMngr::Instance()) ui->HideGeneratedNumberText();
    auto* loader = QuizLoader::Instance();
    auto* quiz = QuizMngr::Instance();
    if (!loader || loader->categoryTexture.catgryScanTextureList.empty() || !quiz || quiz->shuffledID.empty()) {
        // Without categories no question can be asked. The round goes on as a question stage
        // that ended unanswered, so the match still reaches its end instead of stalling.
        app().log().error("no question categories are loaded: round {} goes on without a question",
                          curNumOfNewRanNumGenerations);
        cancelLoopRoutines();
        // Closes the question gate, so a selector that still arrives for this round cannot open a
        // question view.
        allowReceiveQuestionIdMsgs = false;
        // Without this an earlier right answer would earn points again in the scoring that
        // follows.
        prevAnswerCorrect = false;
        OnQuestionStageFinished();
        return;
    }
    if (IsMasterClient()) {
        // Kept so that a client that missed the question can be sent the same one on request.
        questSelectedDetailsCached = std::make_shared<QuestionRecvFormat>(GetRanQuestion());
        send("ReceiveQuestionId", MatchTarget::Others, qb::json::writeIndented(*questSelectedDetailsCached), true);
        ShowQuestionView(questSelectedDetailsCached);
        // Must come after ShowQuestionView, which stops the running routines and would end this
        // one too.
        startRoutine(syncRounds());
    } else {
        startRoutine(questionWait());
    }
}

// Gives the master's question 2 s to arrive, asks for it if the gate is still open, and after 5 s
// more shows a question picked here. A question shown in time cancels this routine.
qb::Routine GameMngr::questionWait() {
    co_await qb::waitSeconds(2);
    if (allowReceiveQuestionIdMsgs)
        if (auto self = localPlayer()) send("CallMsgAfterTimeout_ReceiveQuestionId", MatchTarget::MasterClient, *self, true);
    co_await qb::waitSeconds(5);
    ShowQuestionView(std::make_shared<QuestionRecvFormat>(GetRanQuestion()));
}

qb::Routine GameMngr::syncRounds() {
    co_await qb::waitSeconds(10);
    // Rounds without a question raise the count without testing the limit, so it can pass it.
    // Receivers refuse a value outside the range, hence the clamp: with a limit of 20, a count of
    // 21 goes out as 20.
    send("ReceiveSyncRoundsNumber", MatchTarget::All,
         std::clamp(curNumOfNewRanNumGenerations, 0, std::max(0, maxNumOfNewRanNumGenerations)), false);
}

// The one way into a question, for the master's choice, a received one and a local fallback. It
// takes one question per find window: the gate is closed as soon as one is accepted, so a second
// copy is dropped. The question itself goes to its listeners over the message bus.
void GameMngr::ShowQuestionView(const std::shared_ptr<QuestionRecvFormat>& selector) {
    if (!selector) return;
    if (over()) {
        // A question now would cut the end short; the match takes no more messages.
        app().log().info("question selector dropped: the match is over");
        return;
    }
    if (!allowReceiveQuestionIdMsgs) {
        app().log().info("question selector dropped: the find window has not ended since the last question");
        return;
    }
    cancelLoopRoutines();
    // The find window that this may cut short is over.
    allowSelectNumberOnTicket = false;
    allowReceiveQuestionIdMsgs = false;
    if (auto* sfx = SFXManager::Instance()) sfx->PlayOneShotSound(SFXManager::SoundTrack::ImageScan, false);
    MessageBus::Publish(app(), RXMsg::Create(this, MSG_ID::SEND_SELECTED_QUESTION_DETAILS, RXPayload(selector)));
    // A number that was collected before makes this a bonus question, and the UI is told so.
    if (auto* ui = GameUIMngr::Instance()) ui->ShowBonusQuestionTextOnQuizScreen(IsNumberCollected(curRanNumber));
}

// Called when the question stage ends, or by askStep when no question can be asked. It opens the
// gate for the next number, sends the collected numbers, adds the answer's points and leaves the
// evaluation of columns and match end to a delayed call.
void GameMngr::OnQuestionStageFinished() {
    allowReceiveGeneratedNum = true;
    rolledSinceStageEnd_ = false;
    // Sent before the evaluation, because the other clients check a bingo claim against the list
    // they hold for this player.
    SendMyCollectedNumListToAllUsers();
    // After the end the answer's points are in already (given before it) or not owed (after).
    const bool owed = !endProgressSent_;
    answeredInStage_ = false;
    if (auto* score = ScoreCtrl::Instance()) score->AddCorrectAnswerScore(isNumberCellBtnPressed, owed && prevAnswerCorrect);
    // A delayed call by name, not a routine: the master's next number may be rolled within the 1.5
    // s, and its cancel-all must not take this evaluation with it.
    invoke("OnQuestionStageFinished_Delay", 1.5, [this] { OnQuestionStageFinished_Delay(); });
}

// Evaluates the finished round in a fixed order: new column, bingo, sending the progress, then the
// end or the next draw. The progress goes out after the bonuses so that it includes them.
void GameMngr::OnQuestionStageFinished_Delay() {
    auto* ui = GameUIMngr::Instance();
    auto* score = ScoreCtrl::Instance();
    if (ui && score) ui->ShowAddedScoreText(score->PrevScore(), score->TotalScore().value());

    int columnID = -1;
    // Marks the column that this round completed; the bingo test below counts on the mark.
    isColumnColtd = IsColumnCollected(columnID);
    if (isColumnColtd) {
        if (ui && columnID >= 0) ui->BlinkColumn(columnID, 0.3f, 3);
        app().log().info("COLUMN COLLECTED!!!");
        if (score) score->AddOneCollectedColumnBonus();
        if (ui) ui->PlayCollectColumnSound();
    }
    if (!over() && IsBingoCollected()) {
        app().log().info("BINGO COLLECTED!!!");
        isBingo = true;
        isGameOver = true;
        if (score) score->AddBingoCollectedColumnBonus();
    }
    if (score) score->SendUserProgressDataToClientManager();

    // Compared with "at least" because the count can step past the limit in rounds that ask no
    // question.
    if (curNumOfNewRanNumGenerations >= maxNumOfNewRanNumGenerations) {
        isGameOver = true;
    } else if (!over()) {
        // The master's next number may have come in the 1.5 s since the stage ended and be
        // rolling already: a second draw start now would roll it twice.
        if (!rolledSinceStageEnd_) GenerateNewRandomNum();
        return;
    }

    app().log().info("GAME OVER");
    // The player with the bingo announces it, master or not; an end by the round limit is the
    // master's to announce. The message also reaches its sender, and the GameOver handler starts
    // the end sequence there as on the other clients.
    if (isBingo) {
        auto* quiz = QuizMngr::Instance();
        GameOverMsg msg(true, quiz && quiz->userDetailsRef ? quiz->userDetailsRef->username : std::nullopt);
        send("GameOver", MatchTarget::All, qb::json::writeIndented(msg), true);
    } else if (IsMasterClient()) {
        send("GameOver", MatchTarget::All, std::string(), true);
    }
}

// Closes the match after GameOver has been accepted. The 2.5 s let the last progress records
// arrive before the ranking of the first four is read and the report is posted.
qb::Routine GameMngr::endSequence() {
    if (auto* ui = GameUIMngr::Instance()) ui->StopPlayingSounds();
    co_await qb::waitSeconds(2.5);
    auto* score = ScoreCtrl::Instance();
    std::vector<PlayerPosData> top = score ? score->GetPlayerPosData(4) : std::vector<PlayerPosData>{};
    if (auto* ui = GameUIMngr::Instance()) startRoutine(ui->ShowSessionEndPanel(std::move(top)));
    // The flag keeps a second run of this sequence from posting the report again.
    if (IsMasterClient() && !isReportSent) {
        isReportSent = true;
        if (auto* quiz = QuizMngr::Instance()) quiz->gameEndTime = app().localNow();
        if (auto* server = ServerManager::Instance()) server->PostReportData();
    }
}

// Shuts voice down, leaves the room and waits, frame by frame, until the network says it is out.
// Only then does it quit or reload, so neither cuts the leaving short.
qb::Routine GameMngr::DisconnectUserQuitOrStartNewGame(bool isQuitting) {
    if (auto* voice = VoiceSessionManager::Instance()) voice->UninitializeVoiceClient();
    auto* net = Network();
    if (net) {
        net->LeaveRoom();
        net->LeaveLobby();
    }
    app().log().info(kLeavingRoom);
    while (net && net->InRoom()) co_await qb::nextFrame();
    if (isQuitting) {
        app().log().info(kQuitting);
        app().quit();
    } else {
        app().log().info(kLoadingRegistration);
        // The scene's objects go first, at the safe point, and the load follows: a load that
        // destroys the objects itself while it walks them skips some of them.
        app().callInto([this] {
            // Objects marked as kept across loads are spared; the rest are destroyed before the
            // scene is loaded again.
            for (auto* root : app().roots())
                if (!root->keptAcrossLoads()) app().destroy(*root);
            app().reloadScene();
        });
    }
}

// ---------------------------------------------------------------------------------------------
// Remote procedures

void GameMngr::ReceiveGeneratedNumbersList(const std::string& data, const MatchPlayer& sender) {
    // Takes the first sound pool from the master and ignores later copies, so a repeated answer
    // cannot change a ticket in play.
    if (!fromMaster(sender, "ReceiveGeneratedNumbersList")) return;
    if (generatedNumbersListReceived) return;
    auto pool = qb::json::read<std::vector<int>>(data);
    if (!pool.ok() || pool.value.empty()) {
        app().log().error(
            "ReceiveGeneratedNumbersList() error in {} (GameMngr)\nreceived rand nums list from the master-client is "
            "null or empty",
            object().name());
        return;
    }
    // A pool that cannot be this match's is refused; the asking goes on and a sound copy can
    // still be taken.
    if (auto fault = poolFault(pool.value); !fault.empty()) {
        app().log().error("ReceiveGeneratedNumbersList from {} refused: {}", sender.nickName, fault);
        return;
    }
    cancelInvoke("CallMsgAfterTimeout_ReceiveGeneratedNumbersList");
    // Set once the pool has passed the checks; setting it earlier would stop the asking after a
    // bad copy.
    generatedNumbersListReceived = true;
    ranNumbers = pool.value;
    FindEmptyCells();
    if (auto* ui = GameUIMngr::Instance()) ui->PutNumsInCells(ranNumbers, emptyCellsIndxs);
    // The message carries the pool alone, so the set-aside numbers are worked out as those missing
    // from it: if the pool lacks 3 and 9, these two become the set-aside numbers that
    // GetGeneratedNum can draw.
    emptyCellsNumbers.clear();
    for (int n = 1; n <= maxPossibleGeneratedNumber; ++n)
        if (!contains(ranNumbers, n)) emptyCellsNumbers.push_back(n);
}

// Returns the reason a pool is refused, or an empty text when it fits. It must have the expected
// size and hold numbers in range without repeats; with 28 numbers and 8 blanks that means 20
// different numbers from 1 to 28.
std::string GameMngr::poolFault(const std::vector<int>& pool) const {
    const int n = maxPossibleGeneratedNumber;
    const auto size = static_cast<std::size_t>(n - std::min(numOfEmptyCells, n));
    if (pool.size() != size) return "it holds " + std::to_string(pool.size()) + " numbers, not " + std::to_string(size);
    std::vector<bool> seen(static_cast<std::size_t>(n) + 1, false);
    for (int v : pool) {
        // Comes before the lookup in seen, which has places for 0 to n only.
        if (v < 1 || v > n) return "the number " + std::to_string(v) + " is outside 1 to " + std::to_string(n);
        if (seen[static_cast<std::size_t>(v)]) return "the number " + std::to_string(v) + " is in it twice";
        seen[static_cast<std::size_t>(v)] = true;
    }
    return {};
}

void GameMngr::CallMsgAfterTimeout_ReceiveGeneratedNumbersList(const MatchPlayer& asking, const MatchPlayer& sender) {
    if (!askedBySender("CallMsgAfterTimeout_ReceiveGeneratedNumbersList", asking, sender)) return;
    // The request comes 2 s into the pool wait, before the builder's first draw (2.5 s): waiting
    // for a draw here would leave the asking client without a ticket for the whole match. A
    // master that took the pool over from its builder answers as well.
    const bool holdsPool = initRanNumsListCreator || (IsMasterClient() && generatedNumbersListReceived);
    // The request goes to everyone, so it also comes back to the asker, who must not answer it.
    if (!holdsPool || ranNumbers.empty() || isLocal(sender)) return;
    send("ReceiveGeneratedNumbersList", MatchTarget::Player, PoolToJson(ranNumbers), true, sender);
}

void GameMngr::ReceiveGeneratedNumber(const std::string& data, const MatchPlayer& sender) {
    if (!fromMaster(sender, "ReceiveGeneratedNumber")) return;
    // Dropped without a log: a number outside its time is normal, for example while this client's
    // question stage still runs.
    if (isGameOver || isBingo || !allowReceiveGeneratedNum) return;
    auto msg = qb::json::read<GeneratedRandNumMsg>(data);
    if (!msg.ok()) {
        ranGeneratedNumberMsgCached.reset();
        app().log().error("Can't parse GeneratedRandNumMsg in ReceiveGeneratedNumber(): {}", msg.error);
        return;
    }
    if (msg.value.ranNum < 1 || msg.value.ranNum > maxPossibleGeneratedNumber) {
        app().log().error("ReceiveGeneratedNumber from {} refused: the number {} is outside 1 to {}", sender.nickName,
                          msg.value.ranNum, maxPossibleGeneratedNumber);
        return;
    }
    // The same draw again, or one of a round before the one this client played last (a new
    // master answering with the draw it was a round behind on).
    if (msg.value.round > 0 && lastRolled_ && lastRolled_->round > 0 &&
        (msg.value.round < lastRolled_->round || lastRolled_ == msg.value)) {
        app().log().info("number {} of round {} came again: this client has played round {} already", msg.value.ranNum,
                         msg.value.round, lastRolled_->round);
        return;
    }
    if (!setUpDone_) {
        app().log().info("number {} held until the set-up has run", msg.value.ranNum);
        // One number is held; a later one replaces it, so the set-up continues with the latest
        // draw.
        heldNumber_ = msg.value;
        return;
    }
    takeNumber(msg.value);
}

// Rolls a received number at once. It overwrites the draw this client had cached for itself and
// publishes the same message as a local draw start, so listeners see a new number either way.
void GameMngr::takeNumber(const GeneratedRandNumMsg& draw) {
    ranGeneratedNumberMsgCached = draw;
    MessageBus::Publish(app(), RXMsg::Create(this, MSG_ID::NEW_RAN_NUM_GENERATED));
    StartRotateRobotHead(*ranGeneratedNumberMsgCached);
}

void GameMngr::CallMsgAfterTimeout_ReceiveGeneratedNumber(const MatchPlayer& asking, const MatchPlayer& sender) {
    if (!askedBySender("CallMsgAfterTimeout_ReceiveGeneratedNumber", asking, sender)) return;
    // The draw this client rolled, not its cache: a client's draw start caches a number of its
    // own that it rolls only if no master's number comes. Made master while it waits, it would
    // hand the asker a number that nobody plays.
    if (!lastRolled_) return;
    send("ReceiveGeneratedNumber", MatchTarget::Player, qb::json::writeIndented(*lastRolled_), false, sender);
}

void GameMngr::ReceiveQuestionId(const std::string& data, const MatchPlayer& sender) {
    if (data.empty()) return;
    if (!fromMaster(sender, "ReceiveQuestionId")) return;
    auto q = qb::json::read<QuestionRecvFormat>(data);
    if (!q.ok()) {
        app().log().error("Can't parse QuestionRecvFormat in ReceiveQuestionId(): {}", q.error);
        return;
    }
    ShowQuestionView(std::make_shared<QuestionRecvFormat>(q.value));
}

// The cache is filled when this client chooses a question as master. With nothing cached it stays
// silent, and the asker falls back to a question of its own after its second wait.
void GameMngr::CallMsgAfterTimeout_ReceiveQuestionId(const MatchPlayer& asking, const MatchPlayer& sender) {
    if (!askedBySender("CallMsgAfterTimeout_ReceiveQuestionId", asking, sender)) return;
    if (!questSelectedDetailsCached) return;
    send("ReceiveQuestionId", MatchTarget::Player, qb::json::writeIndented(*questSelectedDetailsCached), true, sender);
}

// Brings the round count in line with the master's, which also sets when this client reaches the
// limit. An equal count changes nothing and leaves the display alone.
void GameMngr::ReceiveSyncRoundsNumber(int newRoundNum, const MatchPlayer& sender) {
    if (!fromMaster(sender, "ReceiveSyncRoundsNumber")) return;
    if (newRoundNum < 0 || newRoundNum > std::max(0, maxNumOfNewRanNumGenerations)) {
        app().log().error("ReceiveSyncRoundsNumber from {} refused: the round {} is outside 0 to {}", sender.nickName,
                          newRoundNum, maxNumOfNewRanNumGenerations);
        return;
    }
    if (newRoundNum == curNumOfNewRanNumGenerations) return;
    curNumOfNewRanNumGenerations = newRoundNum;
    if (auto* ui = GameUIMngr::Instance()) ui->UpdateNumberOfGenerations(curNumOfNewRanNumGenerations, maxNumOfNewRanNumGenerations);
}

// Sends the whole list each time rather than the change, so one message is enough to bring a
// receiver up to date. Without user details the nick name stays unset, and the receivers refuse
// the message.
void GameMngr::SendMyCollectedNumListToAllUsers() {
    auto* quiz = QuizMngr::Instance();
    CollectedNumsMsg msg;
    if (quiz && quiz->userDetailsRef) {
        msg.userName = quiz->userDetailsRef->username;
        msg.userInternalName = quiz->userDetailsRef->userInternalName;
        msg.email = quiz->userDetailsRef->userEmail;
    }
    msg.collectedNumbers = CollectedNumbers();
    // Goes to this client as well: its own entry is stored by the same handler and counts among
    // all players.
    send("AddNumberToAllUsersCollectedList", MatchTarget::All, qb::json::writeIndented(msg), true);
}

void GameMngr::AddNumberToAllUsersCollectedList(const std::string& data, const MatchPlayer& sender) {
    auto msg = qb::json::read<CollectedNumsMsg>(data);
    if (!msg.ok()) {
        app().log().error("Can't parse CollectedNumsMsg in AddNumberToAllUsersCollectedList(): {}", msg.error);
        return;
    }
    // Ties the entry to the player who sent it; an unset nick name does not match either.
    if (msg.value.userInternalName != sender.nickName) {
        app().log().error("AddNumberToAllUsersCollectedList from {} ignored: it names the player {}", sender.nickName,
                          msg.value.userInternalName.value_or("(none)"));
        return;
    }
    // The nick name is the sender's (checked above): naming another player's name and e-mail
    // makes an entry of one's own instead of overwriting theirs.
    auto it = std::find_if(collectedNumsUsersData.begin(), collectedNumsUsersData.end(), [&](const CollectedNumsMsg& e) {
        return e.userName == msg.value.userName && e.email == msg.value.email &&
               e.userInternalName == msg.value.userInternalName;
    });
    // The counts in holders_ are valid only for the list they were made from. A size that differs
    // shows that the list was changed elsewhere, and the counts are made anew before they are
    // adjusted.
    if (entriesCounted_ != collectedNumsUsersData.size()) {
        holders_.clear();
        for (const auto& e : collectedNumsUsersData) countHolders(e, 1);
        entriesCounted_ = collectedNumsUsersData.size();
    }
    if (it != collectedNumsUsersData.end()) {
        // The old numbers must be counted out before the update overwrites them, or they would
        // stay in the counts for good.
        countHolders(*it, -1);
        it->UpdateData(msg.value);
        countHolders(*it, 1);
    } else {
        // Counted before the move below, which leaves the message's contents unusable.
        countHolders(msg.value, 1);
        collectedNumsUsersData.push_back(std::move(msg.value));
        ++entriesCounted_;
    }
    UpdateAllUsersCollectedNumsData();
}

// Adds or takes one entry's numbers in holders_, which tells for each number how many entries hold
// it. Repeats within an entry count once: 5, 5, 9 changes the counts of 5 and 9 by one each.
// Without that, one player's repeats could pass for several players.
void GameMngr::countHolders(const CollectedNumsMsg& entry, int by) {
    std::vector<int> own = entry.collectedNumbers;
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    for (int n : own) {
        auto& held = holders_[n];
        held += static_cast<std::size_t>(by);  // -1 wraps back: every entry counted out was counted in
        if (held == 0) holders_.erase(n);
    }
}

// Refreshes the list of numbers that all players have, then drops the entries of players who left.
// The departed still count in the first part of this pass and are gone from the next one.
void GameMngr::UpdateAllUsersCollectedNumsData() {
    if (entriesCounted_ != collectedNumsUsersData.size()) {
        holders_.clear();
        for (const auto& e : collectedNumsUsersData) countHolders(e, 1);
        entriesCounted_ = collectedNumsUsersData.size();
    }
    if (curNumOfNewRanNumGenerations > 1 && !collectedNumsUsersData.empty()) {
        for (int n : ranNumbers) {
            auto it = holders_.find(n);
            // A number is held by everyone when its count equals the number of entries: with 3
            // entries, a count of 3 qualifies and 2 does not. GetGeneratedNum then leaves it out
            // of the draw.
            bool byAll = it != holders_.end() && it->second == collectedNumsUsersData.size();
            if (byAll && !contains(collectedNumbersByAllUsers, n)) collectedNumbersByAllUsers.push_back(n);
        }
    }
    // Entries of players no longer in the room go. The room rarely changes between two
    // messages: while it stays as it was, only the entries added since are looked at.
    const MatchNetwork* net = Network();
    if (net ? !net->HasPlayers(roomSeen_) : PlayersInGameArr() != roomSeen_) {
        roomSeen_ = PlayersInGameArr();
        roomNicks_.clear();
        for (const auto& p : roomSeen_) roomNicks_.insert(p.nickName);
        // The room has changed, so the entries checked before may belong to players who have gone;
        // 0 makes the pass below look at the whole list again.
        entriesInRoom_ = 0;
    }
    if (entriesInRoom_ > collectedNumsUsersData.size()) entriesInRoom_ = 0;
    auto gone = [&](const CollectedNumsMsg& e) { return !e.userInternalName || !roomNicks_.count(*e.userInternalName); };
    // The first entriesInRoom_ entries were checked against this same room already, so the search
    // starts behind them.
    auto from = collectedNumsUsersData.begin() + static_cast<std::ptrdiff_t>(entriesInRoom_);
    // Runs before the erase because remove_if moves the entries, and the numbers of those leaving
    // could no longer be read.
    for (auto it = from; it != collectedNumsUsersData.end(); ++it)
        if (gone(*it)) countHolders(*it, -1);
    collectedNumsUsersData.erase(std::remove_if(from, collectedNumsUsersData.end(), gone), collectedNumsUsersData.end());
    entriesInRoom_ = entriesCounted_ = collectedNumsUsersData.size();
}

// Tells whether a player's collected numbers can support a bingo claim. With the pool known, they
// must include every number in it. Otherwise the distinct numbers in range are counted: with 28
// numbers and 8 blanks, at least 20 are needed.
bool GameMngr::canMakeFullTicket(const CollectedNumsMsg& entry) const {
    const auto& held = entry.collectedNumbers;
    if (!ranNumbers.empty())
        return std::all_of(ranNumbers.begin(), ranNumbers.end(), [&](int n) { return contains(held, n); });
    // Without the pool: at least as many distinct numbers of the game as a pool holds.
    const int n = maxPossibleGeneratedNumber;
    std::unordered_set<int> distinct;
    for (int v : held)
        if (v >= 1 && v <= n) distinct.insert(v);
    return n > 0 && static_cast<int>(distinct.size()) >= n - std::min(numOfEmptyCells, n);
}

// Ends the match on a bingo claim or on the master's word. A bingo may come from any player but
// must name its sender and fit the numbers that player reported; an empty text, or one that does
// not read as a bingo, is taken as the plain end and accepted from the master only.
void GameMngr::GameOver(const std::string& data, const MatchPlayer& sender) {
    std::optional<GameOverMsg> bingo;
    if (!data.empty()) {
        auto msg = qb::json::read<GameOverMsg>(data);
        if (msg.ok() && msg.value.isBingo) bingo = msg.value;
    }
    if (bingo) {
        if (!nickNameOf(sender.nickName, bingo->bingoUserName)) {
            app().log().error("GameOver from {} ignored: it announces the bingo of {}", sender.nickName,
                              bingo->bingoUserName.value_or("(none)"));
            return;
        }
        // Every claimant sends its collected numbers at its stage end, before its evaluation, on
        // the same ordered channel: a true claim always finds them here.
        if (!isLocal(sender)) {
            // Looks for the list stored under both the sender's nick name and the claimed name; a
            // claim without such an entry is refused.
            auto entry = std::find_if(collectedNumsUsersData.begin(), collectedNumsUsersData.end(),
                                      [&](const CollectedNumsMsg& e) {
                                          return e.userInternalName == sender.nickName &&
                                                 e.userName == bingo->bingoUserName;
                                      });
            if (entry == collectedNumsUsersData.end() || !canMakeFullTicket(*entry)) {
                app().log().error("GameOver from {} ignored: the numbers it collected make no full ticket",
                                  sender.nickName);
                return;
            }
        }
    } else if (!fromMaster(sender, "GameOver")) {
        return;
    }
    isGameOver = true;
    // An answer given here before the end came is in this player's record, but its stage may
    // still be waiting for the question's time (a player behind the others): the evaluation
    // that would score and send it comes after the master's report. The record goes out now,
    // within the 2.5 s the master waits, with the answer's points; answers after the end are
    // no longer counted.
    if (!endProgressSent_) {
        // Set before the record is sent, so a second GameOver does not send it again;
        // OnQuestionStageFinished reads the flag and does not add the answer's points twice.
        endProgressSent_ = true;
        // With the answer's points: the stage's end, which would add them, comes too late.
        if (auto* score = ScoreCtrl::Instance()) {
            // Points are added only when an answer was given in the stage still open; without one
            // the record goes out as it stands.
            if (answeredInStage_) score->AddCorrectAnswerScore(isNumberCellBtnPressed, prevAnswerCorrect);
            score->SendUserProgressDataToClientManager();
        }
    }
    if (bingo)
        if (auto* ui = GameUIMngr::Instance()) {
            const auto me = localPlayer();
            // Tells the UI whether the bingo is this player's own; the value stays unset when the
            // local player is not known.
            ui->ShowBingo(bingo->bingoUserName, me ? std::optional<bool>(*me == sender) : std::nullopt);
        }
    startRoutine(endSequence());
}
