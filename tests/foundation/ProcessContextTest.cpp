// The context owns the process-wide objects: made on first use, one per type and key, ended the
// newest first, and a fresh context sees none of the previous one's objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ProcessContext.h"

using namespace varnok;

namespace {

std::vector<std::string> gEnded;

struct Older {
    ~Older() { gEnded.push_back("older"); }
    int Value = 0;
};

// Built on Older, so Older is made first and must end last.
struct Newer {
    Newer() { ContextOwned<Older>().Value = 7; }
    ~Newer() { gEnded.push_back("newer:" + std::to_string(ContextOwned<Older>().Value)); }
};

struct Named {
    explicit Named(std::string AName) : Name(std::move(AName)) {}
    ~Named() { gEnded.push_back(Name); }
    std::string Name;
};

}  // namespace

TEST(ProcessContextTest, MakesOnFirstUseAndEndsNewestFirst) {
    gEnded.clear();
    {
        TContextScope scope;
        Newer& newer = ContextOwned<Newer>();
        EXPECT_EQ(&newer, &ContextOwned<Newer>());
        EXPECT_EQ(ContextOwned<Older>().Value, 7);
        ContextOwned<Named, 1>("first");
        ContextOwned<Named, 2>("second");
        EXPECT_EQ((ContextOwned<Named, 1>("ignored").Name), "first");
        EXPECT_EQ(scope.Context().Count(), 4u);
    }
    // Newer still reads Older while it ends.
    EXPECT_EQ(gEnded, (std::vector<std::string>{"second", "first", "newer:7", "older"}));
}

TEST(ProcessContextTest, AFreshContextHidesThePreviousOnesObjects) {
    gEnded.clear();
    TContextScope outer;
    ContextOwned<Older>().Value = 1;
    {
        TContextScope inner;
        EXPECT_EQ(ContextOwned<Older>().Value, 0);
        ContextOwned<Older>().Value = 2;
    }
    EXPECT_EQ(gEnded, std::vector<std::string>{"older"});
    EXPECT_EQ(ContextOwned<Older>().Value, 1);
}
