/*
 * Collects settings as text values from layers, each overriding the one before: the default file,
 * then a chosen or stored file, then environment variables. load() runs the layers through
 * merge(), and get() and describe() read the result.
 */
#include "app/Settings.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/net/Url.h"
#include "platform/text/Text.h"

namespace qb {

namespace {
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// "contentBaseUrl" -> "QUIZBINGO_CONTENT_BASE_URL"
std::string envName(const std::string& key) {
    std::string out = "QUIZBINGO_";
    for (char c : key) {
        // Each capital gets an underscore before it, even the first letter: "Port" would give
        // "QUIZBINGO__PORT".
        if (std::isupper(static_cast<unsigned char>(c))) out += '_';
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}
}  // namespace

bool Settings::merge(const std::string& text, std::string* error) {
    // Parsing is told not to throw; bad text comes back as a discarded value.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        if (error) *error = "settings are not a JSON object";
        return false;
    }
    for (auto& [k, v] : j.items()) {
        // Everything is kept as text: 7 becomes "7" and true becomes "true". Other kinds are
        // skipped, and only the first is reported, so load() can succeed and still leave a message
        // in *error.
        if (v.is_string()) values_[k] = v.get<std::string>();
        else if (v.is_number() || v.is_boolean()) values_[k] = v.dump();
        else if (error && error->empty()) *error = "setting \"" + k + "\" is not a text, number or flag: ignored";
    }
    return true;
}

std::optional<Settings> Settings::load(const std::string& resourcesDir, const std::string& file,
                                       const std::string& dataDir, std::string* error) {
    Settings s;
    // A missing or malformed default file is passed over silently.
    if (auto def = readFile(resourcesDir + "/settings.default.json")) s.merge(*def, nullptr);
    std::string path = file;
    // The data folder's file is optional, but a file named by the caller must be readable.
    if (path.empty() && !dataDir.empty() && std::filesystem::exists(dataDir + "/settings.json"))
        path = dataDir + "/settings.json";
    if (!path.empty()) {
        auto text = readFile(path);
        if (!text) {
            if (error) *error = "settings file \"" + path + "\" cannot be read";
            return std::nullopt;
        }
        if (!s.merge(*text, error)) {
            if (error) *error = "settings file \"" + path + "\": " + *error;
            return std::nullopt;
        }
    }
    // Only keys already loaded are looked up, so a variable cannot introduce a new setting.
    for (auto& [k, v] : s.values_)
        if (const char* env = std::getenv(envName(k).c_str())) v = env;
    return s;
}

std::string Settings::get(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    // An empty value counts as absent and yields the fallback.
    return it == values_.end() || it->second.empty() ? fallback : it->second;
}

bool Settings::isSecret(const std::string& key) {
    // Matches parts of names in any case, so "apiKey" is hidden, and "keyboard" would be too.
    const std::string k = text::lowerAscii(key);
    return k.find("key") != std::string::npos || k.find("secret") != std::string::npos ||
           k.find("token") != std::string::npos || k.find("password") != std::string::npos;
}

std::string Settings::describe() const {
    std::string out;
    for (auto& [k, v] : values_) out += k + " = " + (isSecret(k) && !v.empty() ? "(set)" : maskUrlCredentials(v)) + "\n";
    return out;
}

}  // namespace qb
