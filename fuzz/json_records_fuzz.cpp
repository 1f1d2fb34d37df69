// Every JSON record the game reads from outside: the campaign catalogue, a question file, the
// stored player record and sign-up form, the screen texts, and the records that travel between
// peers. A text a reader accepts must come out of a write and a second read unchanged: what is
// saved and read back, or relayed to another peer, is what was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "content/CampaignsUpdateData.h"
#include "content/Quiz.h"
#include "content/ReportRecords.h"
#include "content/UIInterfaceText.h"
#include "content/User.h"
#include "content/UserRegistrationData.h"
#include "match/CollectedNumsMsg.h"
#include "match/GameOverMsg.h"
#include "match/GeneratedRandNumMsg.h"
#include "match/QuestionRecvFormat.h"
#include "platform/json/Json.h"

namespace {

template <class T> void roundTrip(std::string_view text) {
    auto first = qb::json::read<T>(text);
    if (!first.ok()) return;
    const std::string once = qb::json::writeCompact(first.value);
    auto second = qb::json::read<T>(once);
    if (!second.ok() || qb::json::writeCompact(second.value) != once) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)qb::json::parse(text);
    (void)CampaignsUpdateData::Read(text);
    (void)Quiz::Read(text);
    (void)User::Read(text);
    roundTrip<CampaignsUpdateData>(text);
    roundTrip<Quiz>(text);
    roundTrip<User>(text);
    roundTrip<UserRegistrationData>(text);
    roundTrip<UIInterfaceText>(text);
    roundTrip<UserStatReport>(text);
    roundTrip<GeneratedRandNumMsg>(text);
    roundTrip<QuestionRecvFormat>(text);
    roundTrip<CollectedNumsMsg>(text);
    roundTrip<GameOverMsg>(text);
    roundTrip<std::vector<int>>(text);
    return 0;
}
