/*
 * Unpacks a zip of voice clips from memory into named clip lists. VoicesBundle::open checks the
 * size and the zip's structure, reads the manifest, then reads each clip the manifest lists
 * through readEntry. One byte budget runs through all those reads, so the limits hold for the
 * bundle as a whole and not just per entry. Faults in the zip or manifest refuse the bundle, while
 * a fault in one clip costs only that clip.
 */
#include "match/VoicesBundle.h"

#include <zip.h>

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include "match/VoicesHolder.h"
#include "platform/audio/AudioClip.h"

namespace {

// Closes the archive without writing anything back, on every way out of open once the zip is held.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// One entry's bytes, or none when it is missing, over `limit` or cannot be read whole.
std::optional<std::string> readEntry(zip_t* z, std::string_view entry, std::size_t limit, std::size_t& budget,
                                     std::string& why) {
    // libzip needs a terminated string, which a string_view does not promise.
    const std::string name(entry);
    const zip_int64_t index = zip_name_locate(z, name.c_str(), 0);
    if (index < 0) {
        why = "no such entry";
        return std::nullopt;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The size field means something only when its valid bit is set.
    if (zip_stat_index(z, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        why = "its size is unknown";
        return std::nullopt;
    }
    // Checked before the buffer is allocated. The budget is what is left of maxTotalBytes: with 2
    // MiB left, a 3 MiB clip is refused although it is under the 4 MiB clip limit.
    if (st.size > limit || st.size > budget) {
        why = "it is too large (" + std::to_string(st.size) + " bytes)";
        return std::nullopt;
    }
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0);
    if (!f) {
        why = zip_strerror(z);
        return std::nullopt;
    }
    std::string data(static_cast<std::size_t>(st.size), '\0');
    const zip_int64_t got = data.empty() ? 0 : zip_fread(f, data.data(), data.size());
    // One byte more must not come: the stored size is what was read.
    char extra = 0;
    // Only 0, the end of the data, is accepted: 1 means more data than stated, and -1 an error at
    // the end, such as a checksum mismatch.
    const zip_int64_t more = zip_fread(f, &extra, 1);
    zip_fclose(f);
    if (got != static_cast<zip_int64_t>(data.size()) || more != 0) {
        why = "it could not be read whole";
        return std::nullopt;
    }
    // Charged only after a whole read, so a failed entry costs nothing; an entry listed twice is
    // read and charged twice.
    budget -= data.size();
    return data;
}

}  // namespace

const std::vector<std::shared_ptr<qb::AudioClip>>& VoicesBundle::clips(std::string_view list) const {
    // Gives unknown names a lasting empty list, since the result is a reference.
    static const std::vector<std::shared_ptr<qb::AudioClip>> none;
    auto it = lists_.find(list);
    return it == lists_.end() ? none : it->second;
}

std::shared_ptr<VoicesBundle> VoicesBundle::open(std::span<const std::uint8_t> bytes, std::string_view name,
                                                 spdlog::logger& log, const VoicesBundleLimits& limits) {
    auto refuse = [&](const std::string& why) {
        log.error("Voices bundle {} refused: {}", name, why);
        return std::shared_ptr<VoicesBundle>();
    };
    if (bytes.empty()) return refuse("it is empty");
    if (bytes.size() > limits.maxBundleBytes) return refuse("it is larger than " + std::to_string(limits.maxBundleBytes) + " bytes");

    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from bytes, which must stay
    // valid until the zip is closed at the end of open.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        return refuse(why);
    }
    ZipPtr zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) {
        // The archive takes over the source only when opening succeeds; after a failure it must be
        // freed here.
        zip_source_free(source);
        std::string why = std::string("not a whole zip: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        return refuse(why);
    }
    zip_error_fini(&error);
    const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    // The sign is tested first, because a negative count would turn into a huge unsigned number.
    if (entries < 0 || static_cast<std::size_t>(entries) > limits.maxEntries)
        return refuse("it holds " + std::to_string(entries) + " entries");

    std::size_t budget = limits.maxTotalBytes;
    std::string why;
    auto manifestText = readEntry(zip.get(), kManifestName, limits.maxManifestBytes, budget, why);
    if (!manifestText) return refuse("manifest.json: " + why);
    // Parsing with exceptions off gives a discarded value for bad JSON instead of throwing.
    auto manifest = nlohmann::json::parse(*manifestText, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) return refuse("manifest.json is not a JSON object");

    auto bundle = std::make_shared<VoicesBundle>();
    if (auto it = manifest.find("object"); it != manifest.end() && it->is_string()) bundle->objectName_ = *it;
    if (auto it = manifest.find("language"); it != manifest.end() && it->is_string()) bundle->language_ = *it;
    for (const auto& list : VoicesHolder::kListNames) {
        // Creates the list before looking at the manifest, so a missing or malformed one stays
        // empty.
        auto& clips = bundle->lists_[std::string(list)];
        auto it = manifest.find(std::string(list));
        if (it == manifest.end()) continue;
        if (!it->is_array()) {
            log.error("Voices bundle {}: {} is not a list of clip names", name, list);
            continue;
        }
        for (const auto& entry : *it) {
            if (clips.size() >= limits.maxClipsPerList) {
                log.error("Voices bundle {}: {} lists more than {} clips; the rest are left out", name, list,
                          limits.maxClipsPerList);
                break;
            }
            if (!entry.is_string()) {
                log.error("Voices bundle {}: an entry of {} is not a clip name", name, list);
                // The null keeps the entry's place, so it counts towards maxClipsPerList and can
                // be drawn, playing nothing.
                clips.push_back(nullptr);
                continue;
            }
            const std::string clipName = entry;
            auto data = readEntry(zip.get(), clipName, limits.maxClipBytes, budget, why);
            if (!data) {
                log.error("Voices bundle {}: clip {} of {} left out: {}", name, clipName, list, why);
                clips.push_back(nullptr);
                continue;
            }
            clips.push_back(qb::AudioClip::fromMemory(clipName, data->data(), data->size(), log));
        }
    }
    return bundle;
}
