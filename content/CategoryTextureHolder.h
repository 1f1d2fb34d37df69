#pragma once
// The category pictures of the selected campaign.
#include <vector>

#include "content/ScanTexture.h"

struct CategoryTextureHolder {
    std::vector<ScanTexture> catgryScanTextureList;
};
