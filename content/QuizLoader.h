#pragma once
// The questions and category pictures that the match uses. This copy holds what the match reads
// (the loaded questions and the category pictures); loading them from the content store and the
// built-in resources comes with the question loader itself.
#include <optional>
#include <string>
#include <vector>

#include "content/Quiz.h"
#include "content/RuntimeRef.h"
#include "platform/runtime/Component.h"

namespace qb {
class Sprite;
class Texture;
}  // namespace qb

// One category picture.
struct ScanTexture {
    int catgrytypeIndex = 0;
    std::optional<std::string> catgryName;
    std::optional<std::string> catgryCode;  // the category code in decimal
    RuntimeRef<qb::Sprite> catgryIconSprite;
    RuntimeRef<qb::Texture> catgryScanTexture;
};

struct CategoryTextureHolder {
    std::vector<ScanTexture> catgryScanTextureList;
};

class QuizLoader : public qb::Component {
public:
    static QuizLoader* Instance();

    CategoryTextureHolder categoryTexture;  // the selected campaign's category pictures
    Quiz quiz;                              // the loaded questions

protected:
    void onWake() override;
};
