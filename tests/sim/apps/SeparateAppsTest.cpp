// Apps of one Simulation are separate clients: their preferences and files never meet.
#include <gtest/gtest.h>

#include <filesystem>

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

// Files are flushed to the disk wherever they must outlive the run: a folder the caller names,
// in or out of a simulation. Only folders thrown away with the run skip the flushes.
TEST(SimulationApps, OnlyThrowawayFoldersSkipTheDiskFlushes) {
    const std::string kept = (std::filesystem::temp_directory_path() / "qb-durable-files-test").string();
    qb::Simulation sim(3);
    qb::App own(qb::AppOptions{.name = "own", .persistentPath = kept, .consoleLogLevel = "off"});
    qb::App fresh(qb::AppOptions{.name = "fresh", .consoleLogLevel = "off"});
    const struct {
        const char* app;
        qb::App& a;
        bool durable;
    } cases[] = {
        {"a folder of its own", own, true},
        {"in a simulation, a folder of its own", sim.addApp("named", qb::AppOptions{.persistentPath = kept + "-sim"}), true},
        {"in a simulation's folder", sim.addApp("throwaway"), false},
        {"a fresh temp folder", fresh, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.service<qb::Files>().durable(), c.durable) << c.app;
        ASSERT_TRUE(c.a.service<qb::Files>().writeText("x.json", "{}")) << c.app;
        EXPECT_EQ(c.a.service<qb::Files>().readText("x.json"), "{}") << c.app;
    }
    std::error_code ec;
    std::filesystem::remove_all(kept, ec);
    std::filesystem::remove_all(kept + "-sim", ec);
}
