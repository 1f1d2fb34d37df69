// Apps of one Simulation are separate clients: their preferences and files never meet.
#include <gtest/gtest.h>

#include "platform/sim/Simulation.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"

TEST(SimulationApps, PreferencesAndFilesAreTheirOwn) {
    qb::Simulation sim(3);
    qb::App& a = sim.addApp("a");
    qb::App& b = sim.addApp("b");
    a.service<qb::Preferences>().setText("SelectedLanguagePrefs", "ar");
    a.service<qb::Preferences>().save();
    ASSERT_TRUE(a.service<qb::Files>().createFolders("UpdateData"));
    ASSERT_TRUE(a.service<qb::Files>().writeText("UpdateData/api_json", "{}"));
    EXPECT_FALSE(b.service<qb::Preferences>().has("SelectedLanguagePrefs"));
    EXPECT_FALSE(b.service<qb::Files>().exists("UpdateData/api_json"));
    b.service<qb::Preferences>().setText("SelectedLanguagePrefs", "ru");
    EXPECT_EQ(a.service<qb::Preferences>().getText("SelectedLanguagePrefs"), "ar");
    EXPECT_NE(a.service<qb::Preferences>().filePath(), b.service<qb::Preferences>().filePath());
}
