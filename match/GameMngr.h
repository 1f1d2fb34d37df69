#pragma once
// The match on one client, from the start flag to the leave: the pool and the tickets, the
// master's draws and question picks and their remote procedures, the rolls and windows, the
// question stages, collection, the column and bingo tests, the end and the leave. The room's
// master client is the authority; everyone else follows its messages, asks again when one is
// missing and finally decides locally.
//
// Errors: what peers send is checked before it is used (its sender, its kind, its values against
// this match: the pool, a drawn number, a round, the player a request or a record names, the
// numbers behind a bingo); anything else is logged and dropped, and the loop goes on.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "match/CollectedNumsMsg.h"
#include "match/GameOverMsg.h"
#include "match/GeneratedRandNumMsg.h"
#include "match/MatchNetwork.h"
#include "match/RoomMatchNetwork.h"
#include "match/QuestionRecvFormat.h"
#include "match/RXMsg.h"
#include "match/TicketColumn.h"
#include "platform/runtime/Component.h"

class GameMngr : public qb::Component {
public:
    using Columns = std::shared_ptr<std::vector<TicketColumn>>;

    static GameMngr* Instance();

    // Settings.
    int maxNumOfNewRanNumGenerations = 28;  // the round limit

    // The loop.
    int curNumOfNewRanNumGenerations = 0;
    int curRanNumber = -1;
    bool isRanGeneratedNumExistsInTicketCache = false;
    std::optional<GeneratedRandNumMsg> ranGeneratedNumberMsgCached;
    std::shared_ptr<QuestionRecvFormat> questSelectedDetailsCached;
    std::vector<int> numbersToSelectRanNum;
    bool isNumberCellBtnPressed = false;
    bool prevAnswerCorrect = false;
    bool allowSelectNumberOnTicket = false;
    bool allowReceiveGeneratedNum = true;
    // Set by every find window's end: a selector that comes before this client's first window
    // has ended must not cut that window short.
    bool allowReceiveQuestionIdMsgs = false;
    bool isCountdownShown = false;
    bool initRanNumsListCreator = false;
    bool isBingo = false;
    bool isGameOver = false;
    bool isReportSent = false;
    bool isColumnColtd = false;
    int testRanNum = 2;

    // Numbers, pool and ticket.
    int maxPossibleGeneratedNumber = 0;
    std::vector<int> ranNumbers;          // the pool, in the master's shuffled order
    std::vector<int> emptyCellsNumbers;   // the set-aside numbers
    std::vector<int> emptyCellsIndxs;     // this client's blank cells
    int numOfEmptyCells = 8;
    Columns ticketColumns = std::make_shared<std::vector<TicketColumn>>();

    // Collected numbers of every player (changed by the loop's messages alone; read by others).
    bool generatedNumbersListReceived = false;
    std::vector<CollectedNumsMsg> collectedNumsUsersData;
    std::vector<int> collectedNumbersByAllUsers;

    bool IsGameOver() const { return isGameOver; }
    const Columns& TicketColumns() const { return ticketColumns; }
    std::vector<MatchPlayer> PlayersInGameArr() const;
    // Read at each step that depends on it.
    bool IsMasterClient() const;
    // The room as the match sees it: a network set on the App (tools and tests), else the room
    // client through this object's networked view, else none (a match alone).
    MatchNetwork* Network() const;
    RoomMatchNetwork* RoomNetwork() const { return roomNet_.get(); }

    // The pool, the blanks and the draw.
    void CreateRanNums();
    void FindEmptyCells();
    int GetGeneratedNum();
    QuestionRecvFormat GetRanQuestion();
    void FillCells();

    // Handlers.
    void OnQuestionStageFinished();
    void OnNumberCellPressed(const std::string& numStr);
    void AddNumbersColumns(const Columns& columns);
    void OnSetAnswerState(bool correctAnswer) {
        prevAnswerCorrect = correctAnswer;
        answeredInStage_ = true;
    }

    // Collection and the tests.
    void SetCellAsCollected(bool isCorrect);
    void SetCellAsCollected(int numInCell, bool isCorrect);
    bool IsNumberCollected(int numToCheck) const;
    bool IsColumnCollected(int& columnID);
    bool IsBingoCollected() const;
    std::vector<int> CollectedNumbers() const;
    void TEST_Bingo();

    // Steps of the loop.
    void GenerateNewRandomNum();
    qb::Routine GenerateNewRandomNum(double delay);
    void StartRotateRobotHead(const GeneratedRandNumMsg& draw);
    void ShowQuestionView(const std::shared_ptr<QuestionRecvFormat>& selector);
    void OnQuestionStageFinished_Delay();
    qb::Routine DisconnectUserQuitOrStartNewGame(bool isQuitting);

    // The remote procedures, as the room service delivers them: the method, the sender as the
    // service stamped it, and the argument.
    void OnRpc(const std::string& method, const MatchPlayer& sender, const MatchArg& arg);

    void ReceiveGeneratedNumbersList(const std::string& data, const MatchPlayer& sender);
    // The three requests are answered to their sender, and only when the player they name is
    // the sender: nobody can have the master resend to a third player.
    void CallMsgAfterTimeout_ReceiveGeneratedNumbersList(const MatchPlayer& asking, const MatchPlayer& sender);
    void ReceiveGeneratedNumber(const std::string& data, const MatchPlayer& sender);
    void CallMsgAfterTimeout_ReceiveGeneratedNumber(const MatchPlayer& asking, const MatchPlayer& sender);
    void ReceiveQuestionId(const std::string& data, const MatchPlayer& sender);
    void CallMsgAfterTimeout_ReceiveQuestionId(const MatchPlayer& asking, const MatchPlayer& sender);
    void ReceiveSyncRoundsNumber(int newRoundNum, const MatchPlayer& sender);
    void AddNumberToAllUsersCollectedList(const std::string& data, const MatchPlayer& sender);
    void GameOver(const std::string& data, const MatchPlayer& sender);

    void SendMyCollectedNumListToAllUsers();
    void UpdateAllUsersCollectedNumsData();

    // Wire forms.
    static std::string PoolToJson(const std::vector<int>& pool);

    // Pool requests go out every kPoolRequestInterval seconds until a pool arrives, at most
    // kPoolRequests times.
    static constexpr double kPoolRequestInterval = 2;
    static constexpr int kPoolRequests = 15;

protected:
    void onWake() override;
    void onStart() override;
    void onFrame() override;

private:
    bool over() const { return isGameOver || isBingo; }
    bool fromMaster(const MatchPlayer& sender, const char* what) const;
    bool askedBySender(const char* what, const MatchPlayer& asking, const MatchPlayer& sender) const;
    bool isLocal(const MatchPlayer& player) const;
    // Why a pool from the master cannot be this match's pool; empty when it can.
    std::string poolFault(const std::vector<int>& pool) const;
    bool canMakeFullTicket(const CollectedNumsMsg& entry) const;
    void takeNumber(const GeneratedRandNumMsg& draw);
    void send(const std::string& method, MatchTarget target, const MatchArg& arg, bool flush,
              const std::optional<MatchPlayer>& to = std::nullopt);
    std::optional<MatchPlayer> localPlayer() const;
    void handleBus(const std::shared_ptr<RXMsg>& msg);
    void cancelLoopRoutines();
    qb::Routine rulesAndSetUp();
    void poolRequest();
    qb::Routine numberWait();
    void drawAsNewMaster();
    qb::Routine findWindow();
    qb::Routine fakeWindow();
    qb::Routine questionWait();
    qb::Routine syncRounds();
    qb::Routine endSequence();
    void askStep();
    bool poolHolds(int n) const;

    int poolRequestsSent_ = 0;
    // A number that comes before Set-up has run waits for it: its roll's cancel-all would stop
    // the rules wait and the set-up, and the ticket would never be filled.
    bool setUpDone_ = false;
    std::optional<GeneratedRandNumMsg> heldNumber_;
    // The draw this client rolled last: its own as master, one taken from a master, or a local one.
    std::optional<GeneratedRandNumMsg> lastRolled_;
    bool rolledSinceStageEnd_ = false;  // a roll began after the last question stage ended
    bool endProgressSent_ = false;      // the progress at the first end has gone out
    bool answeredInStage_ = false;      // an answer was judged in the question stage still open
    std::unique_ptr<RoomMatchNetwork> roomNet_;

    // Kept with collectedNumsUsersData, so that a message costs its own numbers and not every
    // player's: per number, how many entries hold it (an entry listing it twice counts once),
    // and how many entries those counts are of (another count means they were changed from
    // outside, and they are counted again).
    void countHolders(const CollectedNumsMsg& entry, int by);
    std::unordered_map<int, std::size_t> holders_;
    std::size_t entriesCounted_ = 0;
    // The room as last looked at, and how many leading entries were found in it then.
    std::vector<MatchPlayer> roomSeen_;
    std::unordered_set<std::string> roomNicks_;
    std::size_t entriesInRoom_ = 0;
};
