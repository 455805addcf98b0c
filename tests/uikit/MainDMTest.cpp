// The shared pictures: every index of every list loads at its size, an index a list does not hold
// gives nothing, and the pictures that tell states apart do (the watch-list star, the cancel cell).
#include <gtest/gtest.h>

#include <QImage>

#include "uikit/MainDM.h"

using namespace varnok;

namespace {

TEST(MainDMTest, EveryPictureLoadsAtItsSizeAndOtherIndexesGiveNothing) {
    const struct {
        TMainDMList List;
        int Count;
        int Size;
    } lists[] = {{TMainDMList::TradingImageList, 3, 16},
                 {TMainDMList::WatchStockPngImageList, 2, 32},
                 {TMainDMList::OpenCloseImageList, 4, 16},
                 {TMainDMList::PartnerImageList, 6, 16}};
    for (const auto& l : lists) {
        SCOPED_TRACE(static_cast<int>(l.List));
        ASSERT_EQ(MainDM().Count(l.List), l.Count);
        for (int i = 0; i < l.Count; ++i) {
            const QPixmap picture = MainDM().Picture(l.List, i);
            ASSERT_FALSE(picture.isNull()) << i;
            EXPECT_EQ(picture.size(), QSize(l.Size, l.Size)) << i;
            EXPECT_FALSE(MainDM().Icon(l.List, i).isNull()) << i;
        }
        EXPECT_TRUE(MainDM().Picture(l.List, -1).isNull());
        EXPECT_TRUE(MainDM().Picture(l.List, l.Count).isNull());
    }
}

TEST(MainDMTest, TheStarIsGreyOffAndYellowOnAndTheCancelCellIsRed) {
    const QColor off = MainDM().Picture(TMainDMList::WatchStockPngImageList, 0).toImage().pixelColor(16, 16);
    const QColor on = MainDM().Picture(TMainDMList::WatchStockPngImageList, 1).toImage().pixelColor(16, 16);
    EXPECT_EQ(off.alpha(), 255);
    EXPECT_LT(std::abs(off.red() - off.blue()), 16) << "grey";
    EXPECT_GT(on.red(), 200);
    EXPECT_GT(on.green(), 150);
    EXPECT_LT(on.blue(), 100) << "yellow";
    // The cancel picture: a red disc with a white cross.
    const QImage cancel = MainDM().Picture(TMainDMList::TradingImageList, 1).toImage();
    EXPECT_GT(cancel.pixelColor(8, 2).red(), 180);
    EXPECT_LT(cancel.pixelColor(8, 2).green(), 120);
    EXPECT_GT(cancel.pixelColor(8, 8).green(), 200) << "the cross's middle is white";
}

}  // namespace
