// The ticket: the pool and the blanks, the fill, the tap rule, the looks, collection and the
// column and bingo tests.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "MatchTestScene.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace {

// These tests drive the ticket through the game and interface managers of a scene made by
// BuildMatchScene, without playing a whole match. A fill goes in a fixed order: the pool of
// numbers is made, the blank cells are chosen, then the numbers are written into the remaining
// cells and entered in the ticket's columns. Taps, collection and the column and bingo tests all
// work on the cells and columns left by that fill. The app's generator decides both the pool and
// the blanks, so a seed settles the whole layout.
struct Ticket : ::testing::Test {
    explicit Ticket(std::uint64_t seed = 11) : app(qb::AppOptions{.name = "ticket", .seed = seed, .consoleLogLevel = "off"}) {
        s = matchtest::BuildMatchScene(app, {.viewId = 0});
        app.step(0.02);
    }
    // A filled ticket with the given pool (the master's own, built here when empty).
    void fill(std::vector<int> pool = {}) {
        if (pool.empty()) {
            s.game->CreateRanNums();
            pool = s.game->ranNumbers;
        }
        // The game keeps its own copy of the pool, so a pool passed in is stored there too and
        // agrees with what the cells show.
        s.game->ranNumbers = pool;
        // The blanks must be chosen before the numbers are placed, because the next call takes
        // their indexes.
        s.game->FindEmptyCells();
        s.ui->PutNumsInCells(pool, s.game->emptyCellsIndxs);
    }
    int taps() const { return tapCount; }
    // The scene holds pointers into this app, so both have to live equally long.
    qb::App app;
    matchtest::MatchScene s;
    int tapCount = 0;
};

TEST_F(Ticket, PoolAndBlanksOnEveryClient) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        // Reseeding the one app gives a new layout without building the scene again.
        app.random().seed(seed);
        s.game->CreateRanNums();
        ASSERT_EQ(s.game->ranNumbers.size(), 20u);
        ASSERT_EQ(s.game->emptyCellsNumbers.size(), 8u);
        std::set<int> all(s.game->ranNumbers.begin(), s.game->ranNumbers.end());
        all.insert(s.game->emptyCellsNumbers.begin(), s.game->emptyCellsNumbers.end());
        // 28 different whole numbers with 1 as the lowest and 28 as the highest can only be 1 to
        // 28, each once. So the pool and the left-out numbers share nothing and miss nothing.
        EXPECT_EQ(all.size(), 28u);
        EXPECT_EQ(*all.begin(), 1);
        EXPECT_EQ(*all.rbegin(), 28);

        s.game->FindEmptyCells();
        ASSERT_EQ(s.game->emptyCellsIndxs.size(), 8u);
        int perGroup[4] = {};
        // The 28 cells form four groups of seven by index: cell 13 falls in group 1, cell 14 in
        // group 2. Two blanks in each group leave five numbers there.
        for (int i : s.game->emptyCellsIndxs) ++perGroup[i / 7];
        for (int g : perGroup) EXPECT_EQ(g, 2);
        EXPECT_EQ(std::set<int>(s.game->emptyCellsIndxs.begin(), s.game->emptyCellsIndxs.end()).size(), 8u);
    }
    // Shuffled: over 20 seeds the pool never comes in rising order, and its first number varies.
    std::set<int> firsts;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        app.random().seed(seed);
        s.game->CreateRanNums();
        EXPECT_FALSE(std::is_sorted(s.game->ranNumbers.begin(), s.game->ranNumbers.end())) << seed;
        firsts.insert(s.game->ranNumbers.front());
    }
    // More than five different first numbers in 20 seeds is a loose bound that still fails if the
    // shuffle hardly moves the front.
    EXPECT_GT(firsts.size(), 5u);
}

TEST_F(Ticket, ClientsShowThePoolInItsOrderOverTheirOwnBlanks) {
    fill();
    const auto pool = s.game->ranNumbers;
    // The second app plays another client. Its seed differs from the fixture's 11, so it picks
    // other blanks.
    qb::App other(qb::AppOptions{.name = "other", .seed = 99, .consoleLogLevel = "off"});
    auto o = matchtest::BuildMatchScene(other, {.viewId = 0});
    other.step(0.02);
    {
        // The other app has to be current while its managers work; the fixture's scene is not
        // touched here.
        qb::App::Scope scope(other);
        o.game->FindEmptyCells();
        o.ui->PutNumsInCells(pool, o.game->emptyCellsIndxs);
    }
    EXPECT_NE(s.game->emptyCellsIndxs, o.game->emptyCellsIndxs);
    for (auto* scene : {&s, &o}) {
        std::vector<int> shown;
        // The labels are read in list order, so the comparison checks the sequence as well as the
        // set of numbers.
        for (NumBtn* btn : scene->ui->numBtnsList) shown.push_back(std::stoi(btn->LabelText()));
        EXPECT_EQ(shown, pool);
        int blanks = 0;
        for (auto* cell : scene->cells)
            if (cell->LabelText().empty()) {
                ++blanks;
                // Real numbers start at 1, so 0 can mark a blank without clashing with one.
                EXPECT_EQ(cell->buttonNum, 0);
            }
        EXPECT_EQ(blanks, 8);
        // Every numbered cell is in its column, in fill order.
        std::vector<int> byColumns;
        for (const auto& col : *scene->game->TicketColumns())
            for (const auto& cell : col.numCellsList) byColumns.push_back(cell.num);
        EXPECT_EQ(byColumns, pool);
    }
}

TEST_F(Ticket, FillSkipsCellsOutsideTheColumnsAndReportsAShortPool) {
    auto& log = app.captureLog();
    s.ui->cellsColumnTList_1.erase(s.ui->cellsColumnTList_1.begin());  // cell 0 is in no column
    int raised = 0;
    std::set<const std::vector<TicketColumn>*> lists;
    s.ui->onAddNumbersColumns.add([&](const GameUIMngr::Columns& c) {
        ++raised;
        lists.insert(c.get());
    });
    // No blanks are given, so all 28 cells ask for a number. Cell 0 is reported and skipped
    // without using one up, so cell 1 gets the 1. The numbers run out after cell 3, which leaves
    // 24 of the other 27 cells reported as short.
    s.ui->PutNumsInCells({1, 2, 3}, {});
    EXPECT_EQ(log.count("!!!! Didn't find needed number cell transform"), 1u);
    EXPECT_EQ(log.count("Can't find needed number cell transform"), 1u);
    EXPECT_EQ(log.count("used index of ranNums list is out of range"), 24u);  // 27 cells, 3 numbers
    // The event is raised for each cell that has a column, including those that got no number.
    EXPECT_EQ(raised, 27);
    EXPECT_EQ(lists.size(), 1u);  // the same list every time
    EXPECT_EQ(*lists.begin(), s.game->TicketColumns().get());
    EXPECT_EQ(s.cells[0]->LabelText(), "");
    EXPECT_EQ(s.cells[1]->LabelText(), "1");
    EXPECT_EQ(s.ui->numBtnsList.size(), 3u);

    // Columns 1 to 3 got no cells: a column without cells counts as collected, one per test.
    int id = -1;
    // Column 0 holds 1, 2 and 3, none of them collected, so it is passed over and column 1 is the
    // first to count.
    EXPECT_TRUE(s.game->IsColumnCollected(id));
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(s.game->IsColumnCollected(id));
    EXPECT_EQ(id, 2);
}

TEST_F(Ticket, TapRule) {
    fill();
    NumBtn::onNumberButtonPressed.in(app).add([this](const std::string&) { ++tapCount; });
    NumBtn* cell = s.ui->numBtnsList.front();
    struct Case {
        const char* name;
        bool window, selected, pressedBefore;
        bool raises;
    };
    // A tap is raised only when the window is open and the cell is neither selected nor already
    // pressed. Each of the last three rows breaks just one of these conditions.
    const Case cases[] = {
        {"inside the window", true, false, false, true},
        {"outside the window", false, false, false, false},
        {"cell marked selected", true, true, false, false},
        {"second tap of the round", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tapCount = 0;
        // The reset comes before the flags are set up. It also has to undo the colour of the
        // accepted tap in the first case, or the colour check would fail in the cases that raise
        // nothing.
        cell->ResetBtn();
        cell->isSelected = c.selected;
        cell->isPressed = c.pressedBefore;
        s.game->allowSelectNumberOnTicket = c.window;
        cell->PressNum();
        EXPECT_EQ(taps(), c.raises ? 1 : 0);
        EXPECT_EQ(cell->get<qb::Image>()->color() == cell->toColor, c.raises);
        cell->isSelected = false;
    }
    // The loop counts only a tap of the drawn number, given as a plain non-negative integer.
    s.game->curRanNumber = 7;
    // A lenient parser such as std::stoi would read both "7x" and " 7" as 7, so these need a
    // strict check of the whole text. "8" is well formed but is not the drawn number.
    for (const char* t : {"7x", "-7", "", " 7", "8"}) {
        s.game->isNumberCellBtnPressed = false;
        s.game->OnNumberCellPressed(t);
        EXPECT_FALSE(s.game->isNumberCellBtnPressed) << t;
    }
    s.game->OnNumberCellPressed("7");
    EXPECT_TRUE(s.game->isNumberCellBtnPressed);
}

TEST_F(Ticket, LooksOfACellThroughARound) {
    fill();
    NumBtn* cell = s.ui->numBtnsList.front();
    const int n = cell->buttonNum;
    // The one-argument SetCellAsCollected takes its number from here, so the calls below act on
    // this cell.
    s.game->curRanNumber = n;
    EXPECT_FLOAT_EQ(cell->ResetColor().a, 3.0f / 255.0f);
    cell->ResetBtn();
    EXPECT_FALSE(cell->Interactable());
    s.game->SetCellAsCollected(false);  // wrong answer: tappable again, not pressed
    EXPECT_TRUE(cell->Interactable());
    EXPECT_FALSE(cell->isPressed);
    EXPECT_FALSE(cell->SelectionCircleShown());
    EXPECT_FALSE(s.game->IsNumberCollected(n));
    s.game->SetCellAsCollected(true);
    EXPECT_TRUE(cell->isPressed);
    EXPECT_FALSE(cell->Interactable());
    EXPECT_TRUE(cell->SelectionCircleShown());
    EXPECT_EQ(cell->MyNumText()->color(), cell->selectedTextColor);
    EXPECT_EQ(cell->get<qb::Image>()->color(), cell->ResetColor());
    EXPECT_EQ(cell->MyButton()->colors().selected, cell->ResetColor());
    EXPECT_TRUE(s.game->IsNumberCollected(n));
    // A later wrong answer for the same number never takes the collection back.
    s.game->SetCellAsCollected(false);
    EXPECT_TRUE(s.game->IsNumberCollected(n));
    // 99 lies outside the ticket's 1 to 28, and asking for it simply gives false.
    EXPECT_FALSE(s.game->IsNumberCollected(99));
}

TEST_F(Ticket, ColumnsAndBingo) {
    fill();
    auto& columns = *s.game->TicketColumns();
    ASSERT_EQ(columns.size(), 4u);
    // Starting from 7 shows that a failed search overwrites the id with -1 instead of leaving it
    // alone.
    int id = 7;
    EXPECT_FALSE(s.game->IsColumnCollected(id));
    EXPECT_EQ(id, -1);
    // Column 2 has five numbered cells (two blanks); the fifth correct answer completes it.
    const auto& col2 = columns[2].numCellsList;
    ASSERT_EQ(col2.size(), 5u);
    for (std::size_t k = 0; k < col2.size(); ++k) {
        s.game->SetCellAsCollected(col2[k].num, true);
        // The check is left out after the last number because a successful one uses the column up.
        // It would report column 2 here, and the call after the repeated number would then find
        // nothing.
        if (k + 1 < col2.size()) {
            EXPECT_FALSE(s.game->IsColumnCollected(id));
        }
    }
    s.game->SetCellAsCollected(col2[0].num, true);  // collected again: no second column
    EXPECT_TRUE(s.game->IsColumnCollected(id));
    EXPECT_EQ(id, 2);
    // A column is reported once, so asking again gives false although it is still complete.
    EXPECT_FALSE(s.game->IsColumnCollected(id));
    EXPECT_FALSE(s.game->IsBingoCollected());

    std::vector<int> expected;
    for (const auto& cell : col2) expected.push_back(cell.num);
    // The first number was collected twice but is listed once.
    EXPECT_EQ(s.game->CollectedNumbers(), expected);

    s.game->TEST_Bingo();
    int flagged = 0;
    while (s.game->IsColumnCollected(id)) ++flagged;
    // Columns 0, 1 and 3 are reported now; column 2 was used up earlier. The loop ends because
    // each call that succeeds takes one column out of the search.
    EXPECT_EQ(flagged, 3);
    EXPECT_TRUE(s.game->IsBingoCollected());
    // The numbers are still all collected, so the false that follows comes from the game-over flag
    // alone.
    s.game->isGameOver = true;
    EXPECT_FALSE(s.game->IsBingoCollected());
}

}  // namespace
