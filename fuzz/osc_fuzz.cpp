// libFuzzer entry: one datagram through the OSC decoder, and the argument lookups a handler makes.
#include <cstddef>
#include <cstdint>

#include "platform/osc/OscServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qb::OscServer server;
    static std::size_t seen = 0;
    server.setSink([](qb::OscMessage&& m) {
        if (auto f = m.floats(3)) seen += f->size();
        if (m.firstInt() && m.firstFloat()) ++seen;
        for (const auto& a : m.args)
            if (const auto* s = std::get_if<std::string>(&a.value)) seen += s->size();
    });
    server.dispatch({data, size});
    return 0;
}
