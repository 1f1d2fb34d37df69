/*
 * Appends cells in place; growing the list may move earlier ones.
 */
#include "match/TicketColumn.h"

NumCell& TicketColumn::Add(bool isEmpty, int number) {
    numCellsList.emplace_back(isEmpty, number);
    return numCellsList.back();
}
