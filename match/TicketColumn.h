#pragma once
// One of the ticket's four columns: its numbered cells in fill order, and whether its bonus has
// been counted.
#include <vector>

#include "match/NumCell.h"

class TicketColumn {
public:
    bool isColumnCollected = false;
    std::vector<NumCell> numCellsList;

    // Appends a cell and returns it (valid until the next Add).
    NumCell& Add(bool isEmpty, int number);
    void SetColumnAsCollected() { isColumnCollected = true; }
};
