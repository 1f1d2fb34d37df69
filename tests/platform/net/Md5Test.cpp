#include <gtest/gtest.h>

#include <fstream>

#include "platform/net/Md5.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(Md5, KnownDigestsOfTextBytesAndFiles) {
    EXPECT_EQ(qb::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(qb::md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
    const std::uint8_t bytes[] = {'a', 'b', 'c'};
    EXPECT_EQ(qb::md5Hex(std::span<const std::uint8_t>(bytes)), "900150983cd24fb0d6963f7d28e17f72");
    // UTF-8 text is digested as its bytes.
    EXPECT_EQ(qb::md5Hex("\xD8\xB9"), qb::md5Hex(std::span<const std::uint8_t>(
                                          reinterpret_cast<const std::uint8_t*>("\xD8\xB9"), 2)));

    qb::test::TempDir dir;
    const auto file = dir.path() / "f.bin";
    std::string big(200000, '\0');  // longer than one read, with zero bytes
    big[123456] = 'x';
    std::ofstream(file, std::ios::binary) << big;
    EXPECT_EQ(qb::md5HexOfFile(file), qb::md5Hex(big));
    EXPECT_EQ(qb::md5HexOfFile(dir.path() / "missing"), "");
    EXPECT_EQ(qb::md5HexOfFile(dir.path()), "");  // a folder has no digest
}

}  // namespace
