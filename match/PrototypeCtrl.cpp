/*
 * Fills a grid of ticket cells with shuffled numbers and blanks. FillCells first builds the number
 * pool, then picks the blank positions, then walks the cells, taking one number from the pool for
 * each cell that is not blank. The three steps share ranNumbers and emptyCells, so they must run
 * in that order, and listeners are told only when the cells are done.
 */
#include "match/PrototypeCtrl.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/audio/AudioSource.h"
#include "platform/runtime/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace {

// Numbers set aside before the shuffle, whatever the number of blanks.
constexpr int kSetAside = 8;
constexpr int kGroups = 4, kGroupSize = 7, kPerGroup = 2;

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

}  // namespace

PrototypeCtrl* PrototypeCtrl::Instance() { return qb::instanceOf<PrototypeCtrl>(); }

void PrototypeCtrl::onWake() { qb::claimInstance(*this, qb::InstancePolicy::NewestWins); }

void PrototypeCtrl::onStart() { FillCells(); }

void PrototypeCtrl::FillCells() {
    CreateRanNums();
    FindEmptyCells();
    PutNumsInCells();
    OnRefillCells.in(app()).raise();
}

void PrototypeCtrl::CreateRanNums() {
    auto& rnd = app().random();
    const int cells = numbersParentT ? static_cast<int>(numbersParentT->children().size()) : 0;
    ranNumbers.clear();
    for (int i = 0; i < cells; ++i) ranNumbers.push_back(i);
    // Each pass drops one random number, and range leaves out its upper bound. With 28 cells the
    // pool of 0 to 27 shrinks to 20, just enough for the cells left by 8 blanks; with 8 cells or
    // fewer it ends empty.
    for (int k = 0; k < kSetAside && !ranNumbers.empty(); ++k)
        ranNumbers.erase(ranNumbers.begin() + rnd.range(0, static_cast<int>(ranNumbers.size())));
    std::vector<std::pair<std::string, int>> keyed;
    for (int n : ranNumbers) keyed.emplace_back(rnd.uuid(), n);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ranNumbers.clear();
    for (auto& [key, n] : keyed) ranNumbers.push_back(n);
}

void PrototypeCtrl::FindEmptyCells() {
    auto& rnd = app().random();
    emptyCells.clear();
    for (int g = 0; g < kGroups; ++g) {
        std::vector<int> free;
        for (int i = 0; i < kGroupSize; ++i) free.push_back(g * kGroupSize + i);
        for (int k = 0; k < kPerGroup; ++k) {
            // The total is capped across the groups: a numOfEnptyCells of 5 gives blanks of 2, 2,
            // 1 and 0. Group g covers the positions from 7g to 7g + 6, and a chosen position
            // leaves the free list, so none is picked twice.
            if (static_cast<int>(emptyCells.size()) >= numOfEnptyCells) break;
            const int pos = rnd.range(0, static_cast<int>(free.size()));
            emptyCells.push_back(free[static_cast<std::size_t>(pos)]);
            free.erase(free.begin() + pos);
        }
    }
}

void PrototypeCtrl::PutNumsInCells() {
    if (!numbersParentT) return;
    const auto& cells = numbersParentT->children();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        qb::SceneObject& cell = *cells[i];
        auto* button = cell.get<qb::Button>();
        auto* textObj = cell.findChild("Text");
        auto* label = textObj ? textObj->get<qb::Label>() : nullptr;
        if (contains(emptyCells, static_cast<int>(i))) {
            if (label) label->setText("");
            if (button) button->setInteractable(false);
            continue;
        }
        // Needed on a refill, because this cell may have been a blank with its button shut the
        // time before.
        if (button) button->setInteractable(true);
        if (ranNumbers.empty()) {
            app().log().error("used index of ranNumbers list is out of range");
            continue;
        }
        if (label) label->setText(std::to_string(ranNumbers.front()));
        // Each number is used up as it is placed, so no two cells get the same one.
        ranNumbers.erase(ranNumbers.begin());
    }
}

void PrototypeCtrl::PlayBtnSound() {
    if (audioSource && btnSound) audioSource->playOneShot(btnSound);
}
