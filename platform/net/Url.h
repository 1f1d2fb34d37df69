#pragma once
// Link text for logs and screens. Nothing here fails: text that is not a link comes back as it is.
#include <string>
#include <string_view>

namespace qb {

// The link with any user name and password in its authority replaced by "***":
// "http://ann:pw@host/x" -> "http://***@host/x". Use it wherever a configured or downloaded link
// is printed or logged.
std::string maskUrlCredentials(std::string_view url);

}  // namespace qb
