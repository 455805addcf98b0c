// The names of the numbered lists in texts a user reads (the window-less run's summary).
#include <gtest/gtest.h>

#include "sessions/DataDispatch.h"

using namespace varnok;

TEST(DataIdName, NamesTheListsAndSaysWhatAnUnknownIdIs) {
    const struct {
        int DataId;
        const char* Name;
    } cases[] = {
        {15, "거랭 상위 100종목"}, {22, "종합점수"},  {140, "하락률 상위 100 종목"},
        {150, "실적포착"},         {226, "종합포착"}, {240, "조건검색"},
        {222, "TOP공략주NEW"},     {999, "data 999"}, {-1, "data -1"},
    };
    for (const auto& c : cases) EXPECT_EQ(DataIdName(c.DataId), c.Name) << c.DataId;
    // A new-high list, kept by the new-high core under its own id.
    EXPECT_NE(DataIdName(110).rfind("data ", 0), 0u) << DataIdName(110);
}
