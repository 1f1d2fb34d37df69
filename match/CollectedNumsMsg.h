#pragma once
// One player's collected numbers, column by column.
#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonRecord.h"

struct CollectedNumsMsg {
    std::optional<std::string> userName;          // the player's sign-up name
    std::optional<std::string> userInternalName;  // the player's nick name on the room service
    std::optional<std::string> email;
    std::vector<int> collectedNumbers;

    CollectedNumsMsg() = default;
    CollectedNumsMsg(std::optional<std::string> userName_, std::optional<std::string> userInternalName_,
                     std::optional<std::string> email_, std::vector<int> collectedNumbers_)
        : userName(std::move(userName_)),
          userInternalName(std::move(userInternalName_)),
          email(std::move(email_)),
          collectedNumbers(std::move(collectedNumbers_)) {}

    // Takes every member of source.
    void UpdateData(const CollectedNumsMsg& source) { *this = source; }
    bool operator==(const CollectedNumsMsg&) const = default;
};
QB_JSON_RECORD(CollectedNumsMsg, userName, userInternalName, email, collectedNumbers);
