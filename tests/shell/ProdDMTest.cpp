// The editions' logos in the program's resources.
#include <gtest/gtest.h>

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
        ASSERT_NE(collection, nullptr);
        ASSERT_EQ(collection->Count(), e.Count);
        for (int i = 0; i < e.Count; ++i) {
            const QImage image = ProdDM().GetImage(e.Type, i);
            ASSERT_FALSE(image.isNull()) << collection->Item(i).Name.toStdString();
            // The name ends with the size, "..._376x73" or "..._376x73_토르브".
            const QString size = QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
            EXPECT_TRUE(collection->Item(i).Name.contains(size)) << collection->Item(i).Name.toStdString();
        }
    }
    EXPECT_EQ(ProdDM().GetImageCollection(), ProdDM().GetImageCollection(TProdType::ptVarnok));
    EXPECT_EQ(ProdDM().GetImageCollection()->Name(), QStringLiteral("VarnokImageCollection"));
}

TEST(ProdDM, AnIndexOutsideTheCollectionGivesNoImage) {
    EXPECT_TRUE(ProdDM().GetImage(TProdType::ptVarnok, 3).isNull());
    EXPECT_FALSE(ProdDM().GetImage(TProdType::ptTorv, 3).isNull());
    EXPECT_EQ(ProdDM().GetImage(TProdType::ptTorv, 3).size(), QSize(376, 73));
    EXPECT_TRUE(ProdDM().GetImage(-1).isNull());
    EXPECT_EQ(ProdDM().GetImage(1).size(), QSize(114, 29));
    EXPECT_EQ(ProdDM().GetImageCollection(static_cast<TProdType>(7)), nullptr);
    EXPECT_TRUE(ProdDM().GetImage(static_cast<TProdType>(7), 0).isNull());
}

}  // namespace
