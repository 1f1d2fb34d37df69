#pragma once
// The categories of the loaded campaign, as the quiz stage keeps them.
#include <vector>

#include "content/Category.h"

struct CategoryListHolder {
    int multiplierScore = 0;
    bool allCategoryScanned = false;
    std::vector<Category> categoryList;
};
