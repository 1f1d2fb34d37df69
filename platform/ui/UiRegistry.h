#pragma once
// Per-App list of the enabled canvases, in the order they were enabled; drawing and
// hit-testing sort them by sorting order.
#include <algorithm>
#include <vector>

namespace qb {

class Canvas;

struct UiRegistry {
    std::vector<Canvas*> canvases;
    void add(Canvas* c) {
        if (std::find(canvases.begin(), canvases.end(), c) == canvases.end()) canvases.push_back(c);
    }
    void remove(Canvas* c) { std::erase(canvases, c); }
    // Root canvases of active objects, by sorting order then enabling order.
    std::vector<Canvas*> rootsInDrawOrder() const;
};

}  // namespace qb
