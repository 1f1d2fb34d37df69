#pragma once
// A stand-alone prototype ticket screen: numbers the cells under one parent from a shuffled
// pool, blanks two cells in each group of seven, and plays a button sound for the scene.
// Each cell has a Button and a child "Text" label. Errors: a numbered cell that finds no
// number left is logged and keeps its text; missing scene fields are skipped.
#include <memory>
#include <vector>

#include "platform/runtime/Events.h"
#include "platform/runtime/Ref.h"

namespace qb {
class AudioClip;
class AudioSource;
class SceneObject;
}  // namespace qb

class PrototypeCtrl : public qb::Component {
public:
    static PrototypeCtrl* Instance();

    qb::Ref<qb::SceneObject> numbersParentT;
    std::vector<int> ranNumbers;
    std::vector<int> emptyCells;
    float duplicateNumChance = 0.3f;
    // Run after every fill.
    static inline qb::StaticEvent<struct RefillCellsTag> OnRefillCells;
    qb::Ref<qb::AudioSource> audioSource;
    std::shared_ptr<qb::AudioClip> btnSound;
    int numOfEnptyCells = 8;

    void FillCells();
    void PlayBtnSound();

    void CreateRanNums();
    void FindEmptyCells();
    void PutNumsInCells();

protected:
    void onWake() override;
    void onStart() override;
};
