#pragma once
// Built-in resources: files of the repository's resources/ folder (the App's resourcesPath()),
// named by their path without extension, "/"-separated: "Quiz/UIText" is
// resources/Quiz/UIText.json, or .txt, .png, ... (the first in kExtensionOrder, then any other
// extension in name order).
//
//   if (auto text = app.service<Resources>().loadText("Quiz/UIText")) parse(*text);
//
// A name with an empty, "." or ".." segment, a leading "/", a "\" or a control character is
// refused and logged, so no name reaches outside the folder. Nothing here throws.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/logger.h>

namespace qb {

class App;

class Resources {
public:
    static constexpr std::array<std::string_view, 18> kExtensionOrder = {
        "json", "txt", "bytes", "csv", "xml", "html", "htm", "yaml", "md",
        "png", "jpg", "jpeg", "tga", "bmp", "wav", "ogg", "mp3", "mp4"};

    explicit Resources(App& app);
    Resources(std::string root, std::shared_ptr<spdlog::logger> log);

    const std::string& root() const { return root_; }
    static bool isValidName(std::string_view name);

    // The file a name stands for; nullopt (logged) for a refused name or when there is none.
    std::optional<std::string> path(std::string_view name) const;
    bool exists(std::string_view name) const;  // quiet: logs only a refused name
    std::optional<std::string> loadText(std::string_view name) const;
    std::optional<std::vector<std::uint8_t>> loadBytes(std::string_view name) const;

private:
    std::optional<std::string> find(std::string_view name, bool logMissing) const;

    std::string root_;
    std::shared_ptr<spdlog::logger> log_;
};


}  // namespace qb
