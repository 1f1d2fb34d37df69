// Texts from the catalogue reach the Arabic shaping and the line reversal: any bytes, any length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/runtime/App.h"
#include "platform/text/ArabicShaper.h"
#include "platform/ui/FixedAdvanceFont.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiObjects.h"
#include "presentation/RtlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool tashkeel = size && (data[0] & 1);
    const bool hindu = size && (data[0] & 2);
    (void)qb::text::shapeArabic(text, tashkeel, hindu);
    // Never destroyed: the runtime's per-thread App list is gone by the time statics are. Its
    // throwaway store goes at exit all the same.
    static qb::App* app = [] {
        auto* a = new qb::App(qb::AppOptions{.name = "fuzz", .seed = 1, .consoleLogLevel = "off"});
        static const std::string store = a->persistentPath();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(store, ec);
        });
        return a;
    }();
    static qb::Label* label = [] {
        auto& canvas = qb::createCanvas(*app, "UI");
        auto& l = qb::createElement(*app, "L", canvas.object(), {}, {60, 200}).object().add<qb::Label>();
        l.setFont(qb::FixedAdvanceFont::make(0.5f));
        l.setFontSize(10);
        return &l;
    }();
    rtl::FixInto(*label, text, tashkeel, hindu);
    return 0;
}
