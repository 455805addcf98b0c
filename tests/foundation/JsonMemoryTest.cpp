// What the JSON readers ask of the allocator: a text cannot make them reserve room it does not fill.
// The bytes are counted by the sanitizer allocator's hook under AddressSanitizer (which owns operator
// new there), and by a replaced operator new in a build without it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "foundation/JsonQuick.h"
#include "foundation/JsonRW.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNOK_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VARNOK_TEST_ASAN 1
#endif

using namespace varnok;

namespace {

std::atomic<bool> gCounting{false};
std::atomic<size_t> gBytes{0};
std::atomic<size_t> gLargest{0};

void Count(size_t ASize) {
    if (!gCounting.load(std::memory_order_relaxed)) return;
    gBytes.fetch_add(ASize, std::memory_order_relaxed);
    size_t largest = gLargest.load(std::memory_order_relaxed);
    while (ASize > largest && !gLargest.compare_exchange_weak(largest, ASize, std::memory_order_relaxed)) {
    }
}

// Counts, process-wide, the bytes allocated while it lives.
class AllocationMeter {
  public:
    AllocationMeter() {
        gBytes = 0;
        gLargest = 0;
        gCounting = true;
    }
    ~AllocationMeter() { gCounting = false; }
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;

    size_t Bytes() const { return gBytes; }
    size_t Largest() const { return gLargest; }
};

}  // namespace

#ifdef VARNOK_TEST_ASAN
// The sanitizer's allocator calls it for every allocation, operator new's included. Declared here: GCC
// ships no header of the allocator's interface, though its runtime calls the hook as clang's does.
extern "C" void __sanitizer_malloc_hook(const volatile void*, size_t ASize) {
    Count(ASize);
}
#else
void* operator new(std::size_t ASize) {
    Count(ASize);
    if (void* p = std::malloc(ASize ? ASize : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t ASize) {
    return ::operator new(ASize);
}
void operator delete(void* APtr) noexcept {
    std::free(APtr);
}
void operator delete[](void* APtr) noexcept {
    std::free(APtr);
}
void operator delete(void* APtr, std::size_t) noexcept {
    std::free(APtr);
}
void operator delete[](void* APtr, std::size_t) noexcept {
    std::free(APtr);
}
#endif

// A malformed text as wide as a frame may be, an object that opens and then holds nothing but ":," eight
// million times (16 MB), counts millions of colons and commas: each reader refuses it without asking for
// more memory than the text's own size. (Room reserved from those counts made each reader ask for some
// 400 MB it never touched.) A well-formed wide object still gets its room at once.
TEST(JsonRW, AReaderReservesNoRoomATextCannotFill) {
    const auto repeated = [](const std::string& AOpen, const std::string& APart, size_t ACount) {
        std::string text = AOpen;
        text.reserve(AOpen.size() + APart.size() * ACount + 1);
        for (size_t i = 0; i < ACount; ++i) text += APart;
        return text + "}";
    };
    struct Text {
        const char* Name;
        std::string Text;
    };
    const Text texts[] = {
        {"colons and commas", repeated("{", ":,", 8000000)},
        {"empty keys without values", repeated("{", "\"\":,", 4000000)},
        {"one member, then colons and commas", repeated(R"({"a":1,)", ":,", 7999996)},
    };
    struct Reader {
        const char* Name;
        std::function<bool(const std::string&)> Refuses;
    };
    const Reader readers[] = {
        {"ParseJson",
         [](const std::string& AText) {
             try {
                 ParseJson(AText);
                 return false;
             } catch (const EJsonConversion&) {
                 return true;
             }
         }},
        {"TryParseJson", [](const std::string& AText) { return TryParseJson(AText).is_discarded(); }},
        {"ParseJsonInto the document before",
         [](const std::string& AText) {
             TJson before = ParseJson(R"({"a":[1,2,3],"b":{"c":"d"}})");
             try {
                 ParseJsonInto(AText, before);
                 return false;
             } catch (const EJsonConversion&) {
                 return before.is_null();
             }
         }},
        {"the quick reader alone",
         [](const std::string& AText) {
             TJson doc;
             return !ParseJsonQuick(AText, doc);
         }},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.Name);
        ASSERT_LT(t.Text.size(), kMaxFrameSize);
        ASSERT_GT(t.Text.size(), 15000000u);
        for (const Reader& r : readers) {
            SCOPED_TRACE(r.Name);
            AllocationMeter meter;
            EXPECT_TRUE(r.Refuses(t.Text));
            EXPECT_LT(meter.Bytes(), t.Text.size()) << "largest single allocation " << meter.Largest();
        }
    }

    // A wide object well formed is read whole, its room made once for exactly its members, by the quick
    // reader and by the general parser (a \u escape beside it leaves the text to that one, after the quick
    // reader has read the object and let it go).
    std::string wide;
    for (int i = 0; i < 100000; ++i)
        wide += (i ? ",\"k" : "{\"k") + std::to_string(i) + "\":" + std::to_string(i);
    wide += "}";
    const size_t members = 100000 * sizeof(TJson::object_t::value_type);
    for (const std::string& text : {wide, "[" + wide + ",\"\\u0041\"]"}) {
        AllocationMeter meter;
        const TJson read = ParseJson(text);
        EXPECT_EQ((read.is_array() ? read[0] : read).size(), 100000u);
        EXPECT_EQ(meter.Largest(), members);
        EXPECT_LT(meter.Bytes(), 4 * members);
    }
}

// Frames as wide as the size bound lets them be, of the smallest values of each shape: each reader refuses
// them for their number of values before it builds any, asking for less memory than the text's own size.
// (A frame of 3,200,000 members "":0 took some 200 MB and seconds to read.)
TEST(JsonRW, AFrameOfTheSmallestValuesIsRefusedWithoutItsMemory) {
    const auto joined = [](const std::string& AOpen, const std::string& APart, const std::string& AClose) {
        std::string text = AOpen;
        const size_t count = (kMaxFrameSize - AOpen.size() - AClose.size()) / (APart.size() + 1);
        text.reserve(AOpen.size() + (APart.size() + 1) * count + AClose.size());
        for (size_t i = 0; i < count; ++i) {
            if (i > 0) text += ',';
            text += APart;
        }
        return text + AClose;
    };
    struct Text {
        const char* Name;
        std::string Text;
    };
    const Text texts[] = {
        {"members \"\":0", joined("[24,[{", R"("":0)", "}]]")},
        {"elements 0", joined("[", "0", "]")},
        {"empty objects", joined("[", "{}", "]")},
        {"members with empty texts", joined(R"({"c":77,"d":{)", R"("":"")", "}}")},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.Name);
        ASSERT_LE(t.Text.size(), kMaxFrameSize);
        ASSERT_GT(t.Text.size(), kMaxFrameSize - 8);
        AllocationMeter meter;
        EXPECT_TRUE(TryParseJson(t.Text).is_discarded());
        TJson into = ParseJson("[1,2,3]");
        EXPECT_THROW(ParseJsonInto(t.Text, into), EJsonConversion);
        EXPECT_TRUE(into.is_null());
        EXPECT_LT(meter.Bytes(), t.Text.size()) << "largest single allocation " << meter.Largest();
    }
}

// What a reader keeps it builds once: an object's members are made where they stay, by every reader, and
// an object whose keys repeat is settled in its own room, not built again beside it.
TEST(JsonRW, MembersAreBuiltOnceWhereTheyStay) {
    std::string wide;
    for (int i = 0; i < 100000; ++i)
        wide += (i ? ",\"k" : "{\"k") + std::to_string(i) + "\":" + std::to_string(i);
    const size_t members = 100000 * sizeof(TJson::object_t::value_type);
    {
        SCOPED_TRACE("the quick reader alone");
        const std::string text = wide + "}";
        AllocationMeter meter;
        TJson read;
        ASSERT_TRUE(ParseJsonQuick(text, read));
        EXPECT_EQ(read.size(), 100000u);
        EXPECT_EQ(meter.Largest(), members);
        EXPECT_LT(meter.Bytes(), 2 * members);
    }
    {
        SCOPED_TRACE("every key once more at the end");
        std::string repeated = wide;
        for (int i = 0; i < 100000; ++i) repeated += ",\"k" + std::to_string(i) + "\":\"again\"";
        repeated += "}";
        const size_t room = 2 * members;  // the members of the text, as read before they are settled
        AllocationMeter meter;
        const TJson read = ParseJson(repeated);
        ASSERT_EQ(read.size(), 100000u);
        EXPECT_EQ(read.back(), "again");
        EXPECT_EQ(meter.Largest(), room);
        // The room (2 * members), the repeated keys' search (some 2 * members) and the values' strings (some
        // 0.7 * members): a second room to settle them in would be another 2 * members.
        EXPECT_LT(meter.Bytes(), room + 3 * members);
    }
}
