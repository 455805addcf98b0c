/*
 * Checks the login and push records that travel as JSON arrays, where position alone gives an
 * element its meaning, and the small conversions of topics and codes beside them. The records are
 * filled with FromJA and written with ToJA or ToJson. The login request and response clear
 * themselves when the array is too short, while push data keeps what it had. An element of the
 * wrong kind in a long enough login array raises EJsonConversion.
 */
#include <gtest/gtest.h>

#include "foundation/LoginTypes.h"
#include "kit/Kit.h"

using namespace varnok;

namespace {
using testkit::J;
}  // namespace

TEST(LoginReqWS, ArrayFormWritesForceLoginAsBoolean) {
    const auto req = TLoginReqWS::Create("kim", "pw", true, "{G-1}", "1.2.3", 0);
    EXPECT_EQ(req.ToJson(), R"(["kim","pw",true,"{G-1}","1.2.3",0])");
    EXPECT_EQ(TLoginReqWS::Create("a", "b", false, "g", "v", 2).ToJson(), R"(["a","b",false,"g","v",2])");

    TJson ja = TJson::array({"head"});
    req.ToJA(ja);  // appends
    EXPECT_EQ(JsonToText(ja), R"(["head","kim","pw",true,"{G-1}","1.2.3",0])");
}

TEST(LoginReqWS, FromJA) {
    TLoginReqWS r;
    r.FromJA(J(R"(["kim","pw",true,"g","v",2])"));
    EXPECT_EQ(r.LoginId, "kim");
    EXPECT_EQ(r.LoginPwd, "pw");
    EXPECT_TRUE(r.ForceLogin);
    EXPECT_EQ(r.ClientGuid, "g");
    EXPECT_EQ(r.ClientVer, "v");
    EXPECT_EQ(r.DeviceType, 2);

    // five elements: DeviceType stays 0
    r.FromJA(J(R"(["x","y",false,"g2","v2"])"));
    EXPECT_EQ(r.LoginId, "x");
    EXPECT_FALSE(r.ForceLogin);
    // The 2 from the first read is gone: FromJA resets the record before filling it, so a reused
    // record carries nothing over from an earlier request.
    EXPECT_EQ(r.DeviceType, 0);

    // too short or no array: cleared
    for (const char* text : {R"(["x","y",true,"g"])", "null", "{}", "[]"}) {
        // Refilled in each round, so that the empty result shows this text's clearing and not the
        // one before.
        r = TLoginReqWS::Create("a", "b", true, "c", "d", 1);
        r.FromJA(J(text));
        EXPECT_EQ(r.ToJson(), R"(["","",false,"","",0])") << text;
    }
    // a present element of the wrong kind reaches the caller
    EXPECT_THROW(r.FromJA(J(R"([[1],"y",true,"g","v"])")), EJsonConversion);
}

TEST(LoginRespWS, FromJAVariants) {
    struct Case {
        const char* Text;
        const char* Id;
        TLoginResultWSType Type;
        TLoginResultWSFailType Fail;
        const char* Extra;
    };
    using R = TLoginResultWSType;
    using F = TLoginResultWSFailType;
    // The elements are id, password, result, failure reason and an optional extra text. Only the
    // low byte of the two numbers counts: 258 is 256 + 2 and reads as 2, lfAlreadExists, while -1
    // becomes 255, which neither type has.
    const Case cases[] = {
        {R"(["kim","pw",1,0,"{\"a\":1}"])", "kim", R::lrSuccess, F::lfNone, R"({"a":1})"},
        {R"(["kim","pw",0,2])", "kim", R::lrFail, F::lfAlreadExists, ""},
        {R"(["kim","pw",0,1,""])", "kim", R::lrFail, F::lfInvaild, ""},
        {R"(["kim","pw",0,3])", "kim", R::lrFail, F::lfVersionInvalid, ""},
        // low byte: 257 is 1; ordinals outside the type read as none
        {R"(["kim","pw",257,258])", "kim", R::lrSuccess, F::lfAlreadExists, ""},
        {R"(["kim","pw",2,4])", "kim", R::lrFail, F::lfNone, ""},
        {R"(["kim","pw",-1,-1])", "kim", R::lrFail, F::lfNone, ""},
        // fewer than four elements: the record stays cleared
        {R"(["kim","pw",1])", "", R::lrFail, F::lfNone, ""},
        {R"([])", "", R::lrFail, F::lfNone, ""},
        {"null", "", R::lrFail, F::lfNone, ""},
    };
    for (const auto& c : cases) {
        TLoginRespWS r;
        r.LoginId = "old";
        // The record starts as a success on purpose: if a short or null answer left it alone, an
        // old success would pass for a new one.
        r.LoginResultType = R::lrSuccess;
        r.LoginResultFailType = F::lfInvaild;
        r.ExtraJson = "old";
        r.FromJA(J(c.Text));
        EXPECT_EQ(r.LoginId, c.Id) << c.Text;
        EXPECT_EQ(r.LoginResultType, c.Type) << c.Text;
        EXPECT_EQ(r.LoginResultFailType, c.Fail) << c.Text;
        EXPECT_EQ(r.ExtraJson, c.Extra) << c.Text;
        EXPECT_EQ(r.IsLoginSuccess(), c.Type == R::lrSuccess) << c.Text;
    }
    TLoginRespWS r;
    EXPECT_THROW(r.FromJA(J(R"(["kim","pw","x",0])")), EJsonConversion);
}

TEST(LoginRespWS, ToJAAndExtraJsonText) {
    TLoginRespWS r;
    r.LoginId = "kim";
    r.LoginPwd = "pw";
    r.LoginResultType = TLoginResultWSType::lrSuccess;
    r.LoginResultFailType = TLoginResultWSFailType::lfNone;
    r.ExtraJson = "{\n  \"lvl\": 2,\n  \"n\": \"한\"\n}";
    // The extra JSON travels as one string element with its line breaks and blanks escaped but
    // kept. Only ExtraJsonText parses it and writes it compactly.
    EXPECT_EQ(r.ToJson(), R"(["kim","pw",1,0,"{\n  \"lvl\": 2,\n  \"n\": \"한\"\n}"])");
    EXPECT_EQ(r.ExtraJsonText(), R"({"lvl":2,"n":"한"})");

    // Only a text that parses as an object is given out. "[1,2]" is valid JSON but an array, and
    // {"a":1] opens like an object but does not parse.
    for (const char* text : {"[1,2]", "plain", "{broken", "{\"a\":1]", "", "  "}) {
        r.ExtraJson = text;
        EXPECT_EQ(r.ExtraJsonText(), "") << text;
    }
    r.ExtraJson = "  {\"a\":[1]}  ";
    EXPECT_EQ(r.ExtraJsonText(), R"({"a":[1]})");
}

TEST(PushData, ArrayForm) {
    TPushData p;
    // Set beforehand because the array carries no user id; FromJA must leave it alone.
    p.UserId = "u1";
    p.FromJA(J(R"(["제목","본문",3])"));
    EXPECT_EQ(p.Title, "제목");
    EXPECT_EQ(p.DataText, "본문");
    EXPECT_EQ(p.UserId, "u1");
    // Only title and text are written back; the third element that was read is dropped.
    EXPECT_EQ(JsonToText(p.ToJA()), R"(["제목","본문"])");

    p.FromJA(J(R"(["only"])"));  // too short: unchanged
    p.FromJA(J("null"));
    EXPECT_EQ(p.Title, "제목");
    EXPECT_EQ(p.DataText, "본문");
}

TEST(LoginTypes, DeviceTypesTopicsAndCodes) {
    EXPECT_EQ(DeviceTypeToStr(TDeviceType::dtPC), "PC");
    EXPECT_EQ(DeviceTypeToStr(TDeviceType::dtAndroid), "android");
    EXPECT_EQ(DeviceTypeToStr(TDeviceType::dtIOS), "ios");

    EXPECT_EQ(TPITopic("0001"), "TPI/0001");
    EXPECT_EQ(TPITopic("1001"), "TPI/1001");

    struct Pair {
        const char* In;
        const char* Out;
    };
    // A slash already at the end is not doubled, and an empty prefix adds no empty level to the
    // filter.
    for (const auto& c :
         std::initializer_list<Pair>{{"abc", "ruri/abc/#"}, {"abc/", "ruri/abc/#"}, {"", "ruri/#"}})
        EXPECT_EQ(RURITopicFilter(c.In), c.Out) << c.In;

    // The first of exactly four digits picks the form: after 0 the last two are kept, after 1 the
    // last three. Another first digit or length gives an empty text. "0101" and "0001" both give
    // "01", so the way back from "01" leads to "0001".
    for (const auto& c : std::initializer_list<Pair>{{"0001", "01"},
                                                     {"0101", "01"},
                                                     {"1001", "001"},
                                                     {"1150", "150"},
                                                     {"2001", ""},
                                                     {"001", ""},
                                                     {"00001", ""},
                                                     {"", ""}})
        EXPECT_EQ(JisuCodeToUpjongCode(c.In), c.Out) << c.In;

    // Here the length decides: two digits get "00" in front and three get "1", so "01" and "001"
    // stay different codes.
    for (const auto& c : std::initializer_list<Pair>{
             {"01", "0001"}, {"001", "1001"}, {"150", "1150"}, {"1", ""}, {"0001", ""}, {"", ""}})
        EXPECT_EQ(UpjongCodeToJisuCode(c.In), c.Out) << c.In;

    // the two conversions undo each other for every well-formed code
    for (const char* code : {"0001", "0029", "1001", "1150"})
        EXPECT_EQ(UpjongCodeToJisuCode(JisuCodeToUpjongCode(code)), code);
}
