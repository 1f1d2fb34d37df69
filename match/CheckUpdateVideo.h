#pragma once
// The video player of the question screen and the tutorial. This copy never plays: it only
// notes what it was asked to play. Decoding and showing frames come with the video overlay.
// Nothing here fails.
#include <string>
#include <vector>

#include "platform/runtime/Component.h"

class CheckUpdateVideo : public qb::Component {
public:
    std::vector<std::string> playRequests;  // the files PlayQuizVideo was given, in order

    void PlayQuizVideo(const std::string& path) { playRequests.push_back(path); }
};
