/*
 * Tests an image loader against PNG data made in memory. A fake skin maps paths to file bytes and
 * hands the loader a read callback that logs the path of each request, so a test can check both
 * the picture returned and the reads it took. The cases cover file names and percentages for a
 * scale, the choice between a scaled file and a resized plain one, caching, a mask colour, and
 * image ids. The id case also goes through the shared resource manager, which it resets before and
 * after use.
 */
#include "toolkit/image_loader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "toolkit/resource_manager.h"

namespace {

using DuiLib::CImageLoader;

// PNG is lossless, so the pixels of a decoded image can be compared exactly with the colour given
// here. The string holds binary data and may contain zero bytes.
std::string Png(int w, int h, QRgb color) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A skin in memory that records every read.
struct FakeSkin {
    std::map<std::wstring, std::string> files;
    std::vector<std::wstring> reads;
    // The callback keeps a pointer to this object, so the skin must stay alive and in place while
    // the loader can still read. The tests declare the skin before the loader, which destroys the
    // loader first.
    CImageLoader::Reader Reader() {
        return [this](const std::wstring& path, std::string& out) {
            // Logged before the lookup, so requests for files that don't exist count as reads too.
            reads.push_back(path);
            auto it = files.find(path);
            if (it == files.end()) return false;
            out = it->second;
            return true;
        };
    }
};

// The suffix goes before the last dot of the file name, and 100 percent adds none. A dot in a
// directory is not an extension, so a.b/close gets its suffix at the end.
TEST(ImageLoader, ScaledFileNames) {
    EXPECT_EQ(L"images/close.png", CImageLoader::ScaledFileName(L"images/close.png", 100));
    EXPECT_EQ(L"images/close@150.png", CImageLoader::ScaledFileName(L"images/close.png", 150));
    EXPECT_EQ(L"images/close@80.png", CImageLoader::ScaledFileName(L"images/close.png", 80));
    EXPECT_EQ(L"a.b/close@200", CImageLoader::ScaledFileName(L"a.b/close", 200));
    EXPECT_EQ(L"close.x@300.png", CImageLoader::ScaledFileName(L"close.x.png", 300));
}

TEST(ImageLoader, DpiToScalePercent) {
    // 96 DPI is 100 percent, so 77 gives 80.2, rounded to 80. Zero and negative values count as
    // 100. 30000000 times 100 no longer fits a 32-bit int, yet the exact 31250000 is expected; for
    // INT_MAX the true result is itself above INT_MAX, so it is capped there.
    const std::pair<int, int> cases[] = {{77, 80}, {96, 100}, {144, 150}, {192, 200}, {288, 300}, {120, 125},
                                         {0, 100}, {-5, 100},
                                         {30000000, 31250000}, {INT_MAX, INT_MAX}};
    for (auto [dpi, percent] : cases) EXPECT_EQ(percent, DuiLib::DpiToScalePercent(dpi)) << dpi;
}

TEST(ImageLoader, TakesTheScaledFileWhenTheSkinHasIt) {
    FakeSkin skin;
    skin.files[L"images/a.png"] = Png(10, 10, qRgb(255, 0, 0));
    skin.files[L"images/a@150.png"] = Png(15, 15, qRgb(0, 0, 255));
    CImageLoader loader;
    loader.SetReader(skin.Reader());

    const QImage* img = loader.GetImage(L"images/a.png", 150);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(QSize(15, 15), img->size());
    // Setting the alpha bits makes this a comparison of red, green and blue only.
    EXPECT_EQ(qRgb(0, 0, 255), img->pixel(7, 7) | 0xFF000000u);

    // The same path at another scale must give the other picture, so a cached result may not be
    // shared between scales.
    const QImage* plain = loader.GetImage(L"images/a.png", 100);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(QSize(10, 10), plain->size());
    EXPECT_EQ(qRgb(255, 0, 0), plain->pixel(3, 3) | 0xFF000000u);
}

TEST(ImageLoader, FallsBackToThePlainFileScaled) {
    FakeSkin skin;
    skin.files[L"images/b.png"] = Png(10, 20, qRgb(0, 255, 0));
    CImageLoader loader;
    loader.SetReader(skin.Reader());
    // The plain file is 10 by 20, so 150 percent gives 15 by 30 and 80 percent gives 8 by 16.
    const std::pair<int, QSize> cases[] = {{150, QSize(15, 30)}, {80, QSize(8, 16)}, {300, QSize(30, 60)}};
    for (const auto& [scale, size] : cases) {
        const QImage* img = loader.GetImage(L"images/b.png", scale);
        ASSERT_NE(img, nullptr) << scale;
        EXPECT_EQ(size, img->size()) << scale;
        EXPECT_EQ(qRgb(0, 255, 0), img->pixel(size.width() / 2, size.height() / 2) | 0xFF000000u);
    }
    // The first request of the whole test is for the scaled name, which shows that the plain file
    // is read only after that one was missing.
    EXPECT_EQ(L"images/b@150.png", skin.reads.front());
}

TEST(ImageLoader, CachesHitsAndMisses) {
    FakeSkin skin;
    skin.files[L"images/c.png"] = Png(4, 4, qRgb(1, 2, 3));
    // This file is found and read but can't be decoded, which must give null just like a missing
    // file.
    skin.files[L"images/broken.png"] = "not a png";
    CImageLoader loader;
    loader.SetReader(skin.Reader());
    const QImage* first = loader.GetImage(L"images/c.png", 100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(nullptr, loader.GetImage(L"images/none.png", 150));
    EXPECT_EQ(nullptr, loader.GetImage(L"images/broken.png", 100));
    // Taken after one success, one missing file and one undecodable file. The two repeated calls
    // below must leave the count unchanged, so a miss is remembered as well as a hit.
    const std::size_t reads = skin.reads.size();
    // The same pointer comes back, so the image was not decoded into a new object.
    EXPECT_EQ(first, loader.GetImage(L"images/c.png", 100));
    EXPECT_EQ(nullptr, loader.GetImage(L"images/none.png", 150));
    EXPECT_EQ(reads, skin.reads.size());
    loader.Clear();
    EXPECT_NE(nullptr, loader.GetImage(L"images/c.png", 100));
    EXPECT_GT(skin.reads.size(), reads);
}

TEST(ImageLoader, MaskColourBecomesTransparent) {
    FakeSkin skin;
    QImage img(2, 1, QImage::Format_ARGB32);
    // qRgb sets full alpha, so any transparency found later comes from the mask and not from the
    // file.
    img.setPixel(0, 0, qRgb(255, 0, 255));
    img.setPixel(1, 0, qRgb(10, 20, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    skin.files[L"m.png"] = bytes.toStdString();
    CImageLoader loader;
    loader.SetReader(skin.Reader());
    // The mask is written as alpha, red, green, blue: opaque magenta, equal to the left pixel. The
    // right pixel differs and must stay opaque.
    const QImage* masked = loader.GetImage(L"m.png", 100, 0xFFFF00FF);
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(0, qAlpha(masked->pixel(0, 0)));
    EXPECT_EQ(255, qAlpha(masked->pixel(1, 0)));
}

TEST(ImageLoader, ResolvesImageIdsOfTheSkinIndex) {
    auto* rm = DuiLib::CResourceManager::GetInstance();
    // The manager is shared by the whole process, so entries left by other tests must go before
    // this index is loaded.
    rm->Reset();
    ASSERT_TRUE(rm->LoadResource(L"<Res><Image id=\"logo\" path=\"images/logo.png\"/></Res>"));
    FakeSkin skin;
    skin.files[L"images/logo.png"] = Png(6, 6, qRgb(9, 9, 9));
    CImageLoader loader;
    loader.SetReader(skin.Reader());
    // The skin has no file called logo, so an image can only come back if the id was turned into
    // its path.
    EXPECT_NE(nullptr, loader.GetImage(L"logo", 100));
    rm->Reset();
}

}  // namespace
