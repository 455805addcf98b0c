// The editions' logos in the program's resources.
#include <gtest/gtest.h>

#include <set>

#include "shell/ProdDM.h"

using namespace varnok;

namespace {

TEST(ProdDM, CollectionsHoldTheirPicturesOfTheNamedSizes) {
    const struct {
        TProdType Type;
        int Count;
    } editions[] = {{TProdType::ptTorv, 6}, {TProdType::ptTeskar, 3}, {TProdType::ptVarnok, 3}};
    for (const auto& e : editions) {
        const TImageCollection* collection = ProdDM().GetImageCollection(e.Type);
        // Stops the case here, since the lines below use the pointer.
        ASSERT_NE(collection, nullptr);
        ASSERT_EQ(collection->Count(), e.Count);
        for (int i = 0; i < e.Count; ++i) {
            const QImage image = ProdDM().GetImage(e.Type, i);
            ASSERT_FALSE(image.isNull()) << collection->Item(i).Name.toStdString();
            // The name ends with the size, "..._376x73" or "..._376x73_토르브".
            const QString size = QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
            // Compares the decoded picture with its name, so a picture stored under the wrong name
            // or index shows: one 376 wide and 73 high must have "376x73" in its name.
            EXPECT_TRUE(collection->Item(i).Name.contains(size)) << collection->Item(i).Name.toStdString();
        }
    }
    // Compares pointers: leaving out the edition gives the very same collection, not an equal
    // copy.
    EXPECT_EQ(ProdDM().GetImageCollection(), ProdDM().GetImageCollection(TProdType::ptVarnok));
    EXPECT_EQ(ProdDM().GetImageCollection()->Name(), QStringLiteral("VarnokImageCollection"));
}

TEST(ProdDM, AnIndexOutsideTheCollectionGivesNoImage) {
    // Index 3 is the first one past the three pictures here, while the same index is valid among
    // the six of ptTorv below.
    EXPECT_TRUE(ProdDM().GetImage(TProdType::ptVarnok, 3).isNull());
    EXPECT_FALSE(ProdDM().GetImage(TProdType::ptTorv, 3).isNull());
    EXPECT_EQ(ProdDM().GetImage(TProdType::ptTorv, 3).size(), QSize(376, 73));
    EXPECT_TRUE(ProdDM().GetImage(-1).isNull());
    EXPECT_EQ(ProdDM().GetImage(1).size(), QSize(114, 29));
    // A value that names none of the editions gives null and an empty image; it does not fall back
    // to the default edition.
    EXPECT_EQ(ProdDM().GetImageCollection(static_cast<TProdType>(7)), nullptr);
    EXPECT_TRUE(ProdDM().GetImage(static_cast<TProdType>(7), 0).isNull());
}

}  // namespace

// The program's own logos: drawn, not flat (a word on a clear background, corners see-through), and
// twice as fine on a high-DPI screen at the same device-independent size.
TEST(ProdDM, TheVarnokLogosAreDrawnAndComeAtTwiceTheResolution) {
    for (int i = 0; i < 3; ++i) {
        const QImage image = ProdDM().GetImage(TProdType::ptVarnok, i);
        ASSERT_FALSE(image.isNull()) << i;
        EXPECT_TRUE(image.hasAlphaChannel()) << i;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << i;
        EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0) << i;
        // Distinct values including alpha. A flat two-tone picture would give two, while blended
        // edges add many in between.
        std::set<QRgb> colours;
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                colours.insert(image.pixel(x, y));
                if (qAlpha(image.pixel(x, y)) == 255) ++opaque;
            }
        EXPECT_GT(colours.size(), 20u) << i << ": anti-aliased edges, not a flat block";
        // At least a twentieth and at most half of the pixels must be solid. For 114x29 that is
        // 3306 pixels, so more than 165 and fewer than 1653: neither an empty picture nor a filled
        // block passes.
        EXPECT_GT(opaque, image.width() * image.height() / 20) << i;
        EXPECT_LT(opaque, image.width() * image.height() / 2) << i;

        const QImage fine = ProdDM().GetImage(TProdType::ptVarnok, i, 2);
        // The pixels double but the ratio of 2 divides them again: 114x29 becomes 228x58 pixels
        // and still takes up 114x29 on the screen.
        EXPECT_EQ(fine.size(), image.size() * 2) << i;
        EXPECT_EQ(fine.devicePixelRatio(), 2.0) << i;
        EXPECT_EQ(fine.deviceIndependentSize(), QSizeF(image.size())) << i;
    }
    // An edition without finer pictures gives its own at any ratio.
    EXPECT_EQ(ProdDM().GetImage(TProdType::ptTorv, 0, 2).size(), QSize(376, 73));
}
