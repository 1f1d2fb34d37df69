// The remote settings file as the content server serves it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/RemoteSettingsCtrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)RemoteSettingsCtrl::ReadSettings(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
