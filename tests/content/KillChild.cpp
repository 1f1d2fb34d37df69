// A client that downloads the catalogue and kills itself with SIGKILL at one point of the
// download: before writing step N (1 to 26), or with a media request in flight ("media").
//   content_kill_child DATA_DIR BASE_URL (N | media)
#include <csignal>
#include <cstdio>
#include <string>

#include "content/ContentLinks.h"
#include "tests/content/ContentKit.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: content_kill_child DATA_DIR BASE_URL (N | media)\n");
        return 2;
    }
    const std::string at = argv[3];
    qb::test::Client c(argv[1], argv[2]);
    auto& m = c.manager();
    if (at == "media") {
        c.app().addHook(qb::Phase::Pump, [&m] {
            if (m.MediaInFlight() && m.mediaStats.files >= 3) std::raise(SIGKILL);
        });
    } else {
        const int step = std::stoi(at);
        c.app().service<ContentLinks>().onDownloadStep = [step](int n) {
            if (n == step) std::raise(SIGKILL);
        };
    }
    c.download();
    return 0;  // not killed: the test sees a clean exit and fails
}
