#pragma once
// One numbered cell of a ticket column. Blank cells have none.
class NumCell {
public:
    bool isEmpty = false;
    int num = 0;
    bool isCollected = false;

    NumCell(bool isEmpty_, int num_) : isEmpty(isEmpty_), num(num_) {}
    void SetAsCollected() { isCollected = true; }
};
