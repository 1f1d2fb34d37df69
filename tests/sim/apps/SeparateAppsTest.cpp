// Apps of one Simulation are separate clients: their preferences and files never meet.
#include <gtest/gtest.h>

#include "platform/sim/Simulation.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"

TEST(SimulationApps, PreferencesAndFilesAreTheirOwn) {
    qb::Simulation sim(3);
    qb::App& a = sim.addApp("a");
    qb::App& b = sim.addApp("b");
    qb::prefs(a).setText("SelectedLanguagePrefs", "ar");
    qb::prefs(a).save();
    ASSERT_TRUE(qb::files(a).createFolders("UpdateData"));
    ASSERT_TRUE(qb::files(a).writeText("UpdateData/api_json", "{}"));
    EXPECT_FALSE(qb::prefs(b).has("SelectedLanguagePrefs"));
    EXPECT_FALSE(qb::files(b).exists("UpdateData/api_json"));
    qb::prefs(b).setText("SelectedLanguagePrefs", "ru");
    EXPECT_EQ(qb::prefs(a).getText("SelectedLanguagePrefs"), "ar");
    EXPECT_NE(qb::prefs(a).filePath(), qb::prefs(b).filePath());
}
