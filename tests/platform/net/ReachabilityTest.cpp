#include <gtest/gtest.h>

#include "platform/net/Reachability.h"
#include "platform/runtime/App.h"

namespace {

TEST(Reachability, SettingAndTestSwitch) {
    qb::App app;
    auto& r = app.service<qb::Reachability>();
    EXPECT_EQ(r.hasNetwork(), qb::Reachability::interfacesUp());
    r.setMode(qb::ReachabilityMode::Always);
    EXPECT_TRUE(r.hasNetwork());
    r.forceOff(true);  // the switch wins over the setting
    EXPECT_FALSE(r.hasNetwork());
    r.forceOff(false);
    r.setMode(qb::ReachabilityMode::Never);
    EXPECT_FALSE(r.hasNetwork());

    qb::ReachabilityMode m{};
    EXPECT_TRUE(qb::Reachability::parseMode("always", m));
    EXPECT_EQ(m, qb::ReachabilityMode::Always);
    EXPECT_FALSE(qb::Reachability::parseMode("Always", m));
    EXPECT_FALSE(qb::Reachability::parseMode(nullptr, m));
}

}  // namespace
