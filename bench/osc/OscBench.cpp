// Face-capture messages applied per second: the generic receiver driving a 52-shape mesh, head
// and eyes (socket read, checks, main-thread handlers, one frame per batch) beside liblo's own
// bare server receiving the same datagrams with one catch-all handler that only counts. Both
// sides get the same batches from the same liblo sender over 127.0.0.1, in alternating rounds;
// only the receiving is timed. Goal: ours at 0.8 of the bare server or better.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <lo/lo.h>

#include "facecap/FaceCapOSCReceiverGeneric.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kShapes = 52;
constexpr int kBatch = 112;  // two frames of a sender: 4 pose messages and 52 weights each
constexpr int kRounds = 400;

// One face-capture frame's messages, sent as separate datagrams as a phone sender does.
void sendBatch(lo_address to, int round) {
    const float t = static_cast<float>(round % 100) / 100.0f;
    for (int f = 0; f < kBatch / (kShapes + 4); ++f) {
        lo_send(to, "/HT", "fff", t, 0.1f, 0.2f);
        lo_send(to, "/HR", "fff", t * 30, 5.0f, 1.0f);
        lo_send(to, "/ELR", "ff", t * 10, 2.0f);
        lo_send(to, "/ERR", "ff", t * 10, 2.0f);
        for (int i = 0; i < kShapes; ++i) lo_send(to, "/W", "if", i, t);
    }
}

int gBareCount = 0;
int countAll(const char*, const char*, lo_arg**, int, lo_message, void*) {
    ++gBareCount;
    return 0;
}

// Runs `drain` until `target` messages were taken or nothing came for a while; returns the
// receiving time.
template <class Drain> double timed(Drain drain, const std::function<int()>& taken, int target) {
    const auto start = Clock::now();
    auto last = start;
    while (taken() < target) {
        if (drain() > 0) {
            last = Clock::now();
        } else if (Clock::now() - last > std::chrono::milliseconds(50)) {
            break;  // lost on the way: the time up to the last message counts
        }
    }
    return std::chrono::duration<double>(last - start).count();
}

}  // namespace

int main() {
    // liblo's bare server.
    lo_server bare = lo_server_new_with_proto(nullptr, LO_UDP, nullptr);
    if (!bare) {
        std::fprintf(stderr, "bench_osc: liblo's server did not open\n");
        return 1;
    }
    lo_server_add_method(bare, nullptr, nullptr, countAll, nullptr);
    lo_address toBare = lo_address_new("127.0.0.1", std::to_string(lo_server_get_port(bare)).c_str());

    // Ours: the generic receiver on a character.
    qb::App app{qb::AppOptions{.name = "bench", .consoleLogLevel = "off"}};
    qb::App::Scope scope(app);
    auto& head = app.createObject("Head");
    auto& eyeL = app.createObject("EyeL", &head);
    auto& eyeR = app.createObject("EyeR", &head);
    auto& mesh = app.createObject("Face").add<BlendShapeMesh>();
    std::vector<std::string> names;
    for (int i = 0; i < kShapes; ++i) names.push_back("shape" + std::to_string(i));
    mesh.setShapes(names);
    auto& r = app.createObject("FaceCap").add<FaceCapOSCReceiverGeneric>();
    r.headTransform = head;
    r.eyeLTransform = eyeL;
    r.eyeRTransform = eyeR;
    r.blendshapesGeometry = mesh;
    r._OSCReceiverPort = 0;
    r.oscBindAddress = "127.0.0.1";
    app.step(1.0 / 60);
    auto* osc = r._OSCReceiver.get();
    if (!osc || !osc->listening()) {
        std::fprintf(stderr, "bench_osc: our receiver did not open\n");
        return 1;
    }
    lo_address toOurs = lo_address_new("127.0.0.1", std::to_string(osc->localPort()).c_str());

    double bareSeconds = 0, oursSeconds = 0;
    long bareTaken = 0, oursTaken = 0;
    for (int round = 0; round < kRounds; ++round) {
        gBareCount = 0;
        sendBatch(toBare, round);
        bareSeconds += timed([&] { return lo_server_recv_noblock(bare, 0); }, [] { return gBareCount; }, kBatch);
        bareTaken += gBareCount;

        const auto before = static_cast<int>(osc->applied());
        sendBatch(toOurs, round);
        oursSeconds += timed(
            [&] {
                const auto had = osc->applied();
                app.step(1.0 / 60);  // the frame's pump reads and applies what arrived
                return static_cast<int>(osc->applied() - had);
            },
            [&] { return static_cast<int>(osc->applied()) - before; }, kBatch);
        oursTaken += static_cast<long>(osc->applied()) - before;
    }
    const double bareRate = bareTaken / bareSeconds, oursRate = oursTaken / oursSeconds;
    std::printf("OSC face-capture messages, %d rounds of %d datagrams over 127.0.0.1\n", kRounds, kBatch);
    std::printf("  liblo bare server (count only):        %10.0f messages/s (%ld taken)\n", bareRate, bareTaken);
    std::printf("  FaceCapOSCReceiverGeneric (applied):   %10.0f messages/s (%ld applied, %llu dropped)\n", oursRate,
                oursTaken, static_cast<unsigned long long>(osc->stats().dropped));
    std::printf("  ratio ours / bare: %.2f (goal >= 0.80)\n", oursRate / bareRate);
    std::printf("  last weight of shape 51: %.1f\n", mesh.blendShapeWeight(kShapes - 1));
    lo_address_free(toBare);
    lo_address_free(toOurs);
    lo_server_free(bare);
    return 0;
}
