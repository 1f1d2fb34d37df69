// What the Apps of one process share: catalogues read once per text, pictures decoded and
// encoded once per input. A changed input is read again; what a reader was told stays its own.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "content/SharedPictures.h"
#include "content/UpdateDataParser.h"
#include "platform/render/PictureCodec.h"
#include "platform/runtime/Log.h"

namespace {

std::shared_ptr<spdlog::logger> loggerTo(const std::shared_ptr<qb::LogCapture>& cap) {
    return std::make_shared<spdlog::logger>("shared-reads", cap);
}

TEST(SharedCatalogue, TheSameTextIsReadOnceAndAChangedOneAgain) {
    const std::string first =
        R"({"campaigns":[{"id":1,"name":"Shared A"},{"id":"two","name":"Shared Bad"},{"id":3,"name":"Shared C"}]})";
    std::string second = first;
    second.replace(second.find("Shared C"), 8, "Shared D");  // same size, other content

    const auto kept = UpdateDataParser::CataloguesKept();
    auto capA = std::make_shared<qb::LogCapture>(), capB = std::make_shared<qb::LogCapture>();
    auto a = UpdateDataParser::ReadCatalogueShared(first, loggerTo(capA).get());
    auto b = UpdateDataParser::ReadCatalogueShared(first, loggerTo(capB).get());
    EXPECT_EQ(a.get(), b.get()) << "read once";
    EXPECT_EQ(UpdateDataParser::CataloguesKept(), kept + 1);
    // Every reader is told of the campaign left out, as if it had read the text itself.
    for (const auto& cap : {capA, capB}) {
        EXPECT_EQ(cap->count("Campaign \"Shared Bad\" of the catalogue is left out"), 1u);
        EXPECT_EQ(cap->countAtLeast(spdlog::level::err), 1u);
    }
    ASSERT_EQ(a->value.campaigns.size(), 2u);
    EXPECT_EQ(a->value.campaigns[1].name, "Shared C");

    auto c = UpdateDataParser::ReadCatalogue(second, nullptr);
    ASSERT_EQ(c.value.campaigns.size(), 2u);
    EXPECT_EQ(c.value.campaigns[1].name, "Shared D") << "a changed text is read again";
    // A copy is the reader's own: changing it leaves the shared reading as it was.
    c.value.campaigns[0].name = "changed";
    EXPECT_EQ(UpdateDataParser::ReadCatalogue(second, nullptr).value.campaigns[0].name, "Shared A");

    // A text that fails whole fails for every reader, each told why.
    for (int i = 0; i < 2; ++i) {
        auto cap = std::make_shared<qb::LogCapture>();
        auto bad = UpdateDataParser::ReadCatalogue(R"({"campaigns":7})", loggerTo(cap).get());
        EXPECT_FALSE(bad.ok());
        EXPECT_TRUE(cap->contains("Can't read the campaigns catalogue: campaigns is"));
    }
}

std::vector<std::uint8_t> pngOf(int w, int h, qb::Color c) {
    qb::Texture t(w, h, c);
    return qb::PictureCodec::encodePng(t);
}

TEST(SharedCatalogue, AppsThatGetTheSameTextAtOnceReadItOnce) {
    // Large enough that the readers overlap: the ones that come while it is read wait for it.
    std::string text = R"({"campaigns":[)";
    for (int i = 0; i < 3000; ++i)
        text += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + R"(,"name":"At once )" + std::to_string(i) + R"("})";
    text += "]}";
    const auto read = UpdateDataParser::CataloguesRead();
    constexpr int kReaders = 8;
    std::vector<std::shared_ptr<const qb::json::Result<CampaignsUpdateData>>> got(kReaders);
    std::atomic<int> ready{0};
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < kReaders; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                while (ready < kReaders) std::this_thread::yield();
                got[i] = UpdateDataParser::ReadCatalogueShared(text, nullptr);
            });
    }
    EXPECT_EQ(UpdateDataParser::CataloguesRead(), read + 1);
    for (const auto& g : got) {
        ASSERT_TRUE(g);
        EXPECT_EQ(g.get(), got[0].get());
    }
    EXPECT_EQ(got[0]->value.campaigns.size(), 3000u);
}

TEST(SharedPictures, TheSameBytesAreDecodedOnceAndChangedOnesAgain) {
    const auto red = pngOf(3, 2, {1, 0, 0, 1});
    const auto blue = pngOf(3, 2, {0, 0, 1, 1});
    auto a = SharedPictures::decode(red);
    auto b = SharedPictures::decode(red);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    auto c = SharedPictures::decode(blue);
    ASSERT_TRUE(c);
    EXPECT_NE(a.get(), c.get());
    EXPECT_EQ(qb::PictureCodec::readableCopy(c->picture())->pixel(0, 0), (qb::Color{0, 0, 1, 1}));

    // A copy is the caller's own: painting it leaves the shared picture and later copies alone.
    auto mine = SharedPictures::decodeCopy(red);
    ASSERT_TRUE(mine);
    mine->setReadable(true);
    mine->fill({0, 1, 0, 1});
    auto again = qb::PictureCodec::readableCopy(*SharedPictures::decodeCopy(red));
    EXPECT_EQ(again->pixel(2, 1), (qb::Color{1, 0, 0, 1}));

    // Bytes that hold no picture are not kept: each caller is told why.
    const std::vector<std::uint8_t> junk = {'n', 'o', 'p', 'e'};
    for (int i = 0; i < 2; ++i) {
        std::string why;
        EXPECT_FALSE(SharedPictures::decode(junk, &why));
        EXPECT_FALSE(why.empty());
    }
}

TEST(SharedPictures, ThePngIsMadeOnceForEveryThreadThatAsks) {
    const auto bytes = pngOf(64, 48, {0.25f, 0.5f, 0.75f, 1});
    auto picture = SharedPictures::decode(bytes);
    ASSERT_TRUE(picture);
    const auto expected = qb::PictureCodec::encodePng(*qb::PictureCodec::readableCopy(picture->picture()));
    std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> got(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i) threads.emplace_back([&, i] { got[i] = picture->png(nullptr); });
    for (auto& t : threads) t.join();
    EXPECT_TRUE(picture->pngMade());
    for (const auto& g : got) {
        ASSERT_TRUE(g);
        EXPECT_EQ(g.get(), got[0].get()) << "one encoding, shared";
    }
    EXPECT_EQ(*got[0], expected) << "the bytes the store wrote before";
}

}  // namespace
