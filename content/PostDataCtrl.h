#pragma once
// The session report: built on the room's master at game over from every player's merged
// progress, kept as the last report under the persistent folder ("/testReport.json") and posted
// once, as JSON, to the content server's session-result link. Nothing is retried.
//
// Error policy: nothing throws; a report that cannot be built (no selected campaign) is logged
// and nothing is written or sent; a failed write or post is logged only.
#include <functional>
#include <optional>
#include <string>

#include "content/ReportRecords.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Component.h"

class PostDataCtrl : public qb::Component {
public:
    std::optional<GeneralStatReport> report;
    std::string generalUserRepData;
    std::string reportGameName = "Tarnvale";
    // The campaign's id by its name, as the content store knows it (none: 0).
    std::function<int(const std::string&)> campaignIdByName;

    void CreateUserReports();
    void POST(const std::string& sendLinkReport);

    // The rate of c over a: 0 below one asked, else c / a * 100 in single precision, rounded half
    // to even.
    static float Rate(int correct, int asked);
    // "mm:ss" of the span between two local times (whole hours not shown).
    static std::string PlayTime(const qb::LocalDateTime& from, const qb::LocalDateTime& to);

    std::string dataLocalSavePath() const;
    // Writers of the offline report folder (nothing calls them yet): "Report_" and the local
    // day, month, year, hour, minute and second joined by "_".
    std::string filePath;
    void SaveDataToLocal(const std::string& reportJson);
    void SaveTestReportLocal(const std::string& reportJson);

protected:
    void onStart() override;

private:
    void saveLocal(const std::string& reportJson, bool test);
};
