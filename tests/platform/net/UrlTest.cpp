#include "platform/net/Url.h"

#include <gtest/gtest.h>

namespace {

TEST(MaskUrlCredentials, HidesUserAndPasswordAndNothingElse) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"http://ann:s3cret@content.example:8080/api/v1", "http://***@content.example:8080/api/v1"},
        {"https://token@host", "https://***@host"},
        {"http://a:b@c@host/x", "http://***@host/x"},  // an unescaped "@" in the password
        {"http://host/path@not-a-user", "http://host/path@not-a-user"},
        {"http://host?q=a@b", "http://host?q=a@b"},
        {"http://host#x@y", "http://host#x@y"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"not a link user:pw@host", "not a link user:pw@host"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(qb::maskUrlCredentials(c.in), c.out) << c.in;
}

}  // namespace
