#pragma once
// Values from outside the scene: server addresses, app ids, keys. They come from a JSON settings
// file (given by --settings, else "settings.json" in the data folder, else the built-in
// defaults), then QUIZBINGO_<KEY> environment variables, then command-line flags. Empty
// addresses mean the embedded services. Secrets are never logged: describe() masks them.
#include <map>
#include <optional>
#include <string>

namespace qb {

class Settings {
public:
    // Loads the defaults from resources/, then `file` (when given or found), then the environment.
    // Returns nullopt and fills `error` when a given file is missing or is not a JSON object.
    static std::optional<Settings> load(const std::string& resourcesDir, const std::string& file,
                                        const std::string& dataDir, std::string* error);

    std::string get(const std::string& key, const std::string& fallback = {}) const;
    void set(const std::string& key, std::string value) { values_[key] = std::move(value); }
    const std::map<std::string, std::string>& values() const { return values_; }

    // One line per setting, with the secret ones masked.
    std::string describe() const;
    static bool isSecret(const std::string& key);

private:
    bool merge(const std::string& jsonText, std::string* error);
    std::map<std::string, std::string> values_;
};

}  // namespace qb
