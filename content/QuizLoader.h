#pragma once
// Loads the questions and the category pictures of the selected campaign and language for the
// match: the stored question file (regenerated from the loaded catalogue when the store lacks
// it), else the built-in questions; the stored character pictures (downloaded first when none
// are stored), else the built-in pictures; and hands the quiz stage its category list.
//
// Errors: nothing here throws. A question file that cannot be read gives the built-in questions
// (logged); an unreadable built-in resource leaves the questions as they were; missing pictures
// leave pictures empty and the load goes on.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/CategoryTextureHolder.h"
#include "content/CategoryTextureObj.h"
#include "content/Quiz.h"
#include "content/ScanTexture.h"
#include "platform/runtime/Component.h"

class QuizMngr;

namespace qb {
class App;
class Sprite;
class Texture;
}  // namespace qb

class QuizLoader : public qb::Component {
public:
    static QuizLoader* Instance();

    std::string defaultQuestionsJsonFilePath = "Quiz/DefaultQuestions";
    CategoryTextureObj categoryTextureRef;  // scene: the built-in category pictures
    CategoryTextureHolder categoryTexture;  // the selected campaign's category pictures
    Quiz quiz;                              // the loaded questions
    std::shared_ptr<qb::Sprite> sprite;     // the last picture made
    std::shared_ptr<qb::Texture> tex2D;     // the last texture decoded
    std::shared_ptr<qb::Texture> tex;
    std::vector<std::uint8_t> fileData;     // the last bytes read

    // The whole load: wait 1 s, the questions, then the category pictures.
    qb::Routine ReadQuestionDataFromJsonFiles();
    // The quiz stage's categories and category indexes from categoryTexture (the quiz stage given,
    // else the running one), then the questions' pictures and the progress slots.
    void ReadDataForScanTexture();
    void ReadDataForScanTexture(QuizMngr* target);
    void AssignQuestionImages();
    // The decoded picture of a stored image file (PNG or JPEG), or none.
    std::shared_ptr<qb::Texture> LoadPNG(const std::string& path);
    // A picture over the whole of a stored image file, or none.
    std::shared_ptr<qb::Sprite> SetStoredTexToUI_IMG(const std::optional<std::string>& path);

    // The built-in pictures of the resources ("Quiz/Categories/<code>" and their icons under
    // "Icons"), in ascending code order.
    static CategoryTextureObj LoadBuiltInPictures(qb::App& app);

protected:
    void onWake() override;

private:
    qb::Routine questionLoad();
    qb::Routine picturesLoad();
    qb::Routine regenerateQuestionFiles();
    void readDefaultQuestions();
    void readQuestionFile(const std::string& path);
    void loadBuiltInPictures();
};
