/*
 * Turns plain arguments into payload records and posts them on the broker hub. Most methods build
 * one record and hand it to the Post template, which wraps it in a shared constant event of type
 * etNone. The value-changed helpers with a setting in their name each fix a key and go through
 * PostValueChanged, so they all arrive as the same record type and differ by SubCmd.
 */
#include "foundation/OpenApiEvents.h"

#include <cstdio>

#include "foundation/ProcessContext.h"

namespace varnok {

namespace {

// A number as the program writes it for people: up to 15 significant digits, "." as the separator.
std::string FloatText(double AValue) {
    // The longest results, such as a sign, 15 digits, a point and a three-digit exponent, take
    // under 25 characters, so 32 leaves room for the terminator.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", AValue);
    return buf;
}

}  // namespace

const std::string& OpenApiEventTypeName(TOpenApiEventType AType) {
    // The order must follow TOpenApiEventType, since the ordinal is the index: etUpdate is 3 and
    // gives "수정". The array is static because callers receive a reference into it.
    static const std::string names[] = {"",     "실행",        "추가",      "수정",
                                        "삭제", "BeginUpdate", "EndUpdate", "로컬이벤트"};
    // The unsigned cast turns a negative ordinal into a huge index, so the one comparison below
    // catches both ends and gives the empty name.
    const auto i = static_cast<size_t>(AType);
    return i < std::size(names) ? names[i] : names[0];
}

void TOpenApiEvents::PostSimpleDataEvent(const void* ASender, int AEventId, bool AValue, int AValueI) {
    Post(ASender, openapi::TSimpleEventData{AEventId, AValue, AValueI});
}

void TOpenApiEvents::PostSimpleJOEvent(const void* ASender, int AEventId, std::shared_ptr<TJson> AJO) {
    Post(ASender, TSimpleJOEvent{AEventId, std::move(AJO)});
}

// A string literal reaches this through the const char* overload in the header. Without that one
// it would convert to bool and post ValueB true.
void TOpenApiEvents::PostMySettings(int AKey, const std::string& AValueS) {
    Post(this, TMySettingsEvent{AKey, AValueS, 0, 0, false});
}

void TOpenApiEvents::PostMySettings(int AKey, int AValueI) {
    Post(this, TMySettingsEvent{AKey, "", AValueI, 0, false});
}

void TOpenApiEvents::PostMySettings(int AKey, bool AValueB) {
    Post(this, TMySettingsEvent{AKey, "", 0, 0, AValueB});
}

void TOpenApiEvents::PostMySettings(int AKey, double AValueF) {
    Post(this, TMySettingsEvent{AKey, "", 0, AValueF, false});
}

void TOpenApiEvents::PostSendCmd(int AMainCmd, int ASubCmd, int ACmdWParam, int ACmdLParam,
                                 const std::string& ACmdParamText, const std::string& ACmdParamText2,
                                 bool AEncrypt, bool ACompress, std::shared_ptr<TJson> ADataJO) {
    // Only the pointer to the JSON moves into the record, so the poster and the receivers see the
    // same object, and a later change by one shows to the others.
    Post(this, TWSCSendCmd::Create(AMainCmd, ASubCmd, ACmdWParam, ACmdLParam, ACmdParamText, ACmdParamText2,
                                   AEncrypt, ACompress, std::move(ADataJO)));
}

void TOpenApiEvents::PostPublishChannelCmd(const std::string& AChannelId, int ASubCmd, int ACmdWParam,
                                           int ACmdLParam, const std::string& ACmdParamText2, bool AEncrypt,
                                           bool ACompress, std::shared_ptr<TJson> ADataJO) {
    Post(this, TWSCPublishChannelCmd::Create(AChannelId, ASubCmd, ACmdWParam, ACmdLParam, ACmdParamText2,
                                             AEncrypt, ACompress, std::move(ADataJO)));
}

void TOpenApiEvents::PostRegRealtimeItemCode(const std::string& AItemCode, bool AIsRegister) {
    // etNone here goes into the TLocalEvent wrapper. The outer event gets its own etNone from
    // PostLocalEvent, with the hub as sender.
    PostLocalEvent(TOpenApiEventType::etNone, TCoreApiRegRealtimeItemCode::Create(AItemCode, AIsRegister));
}

void TOpenApiEvents::PostValueChanged(const std::string& ATargetUserId, int ASubCmd, int AWParam, int ALParam,
                                      const std::string& AParamText1, const std::string& AParamText2) {
    Post(this, TValueChangedEvent{ATargetUserId, ASubCmd, AWParam, ALParam, AParamText1, AParamText2});
}

void TOpenApiEvents::PostValueChanged(const std::string& ATargetUserId, int AKey, int AValue) {
    // The key travels as SubCmd and the value as WParam. Key 10 with value 500 arrives as SubCmd
    // 10, WParam 500, LParam 0 and two empty texts.
    PostValueChanged(ATargetUserId, AKey, AValue, 0, "", "");
}

void TOpenApiEvents::PostValueChangedUserMaxTradeAmt(const std::string& ATargetUserId, int AMaxTradeAmt) {
    PostValueChanged(ATargetUserId, 10, AMaxTradeAmt);
}

void TOpenApiEvents::PostValueChangedUserMaxTradeAmtLimit(const std::string& ATargetUserId,
                                                          int AMaxTradeAmtLimit) {
    PostValueChanged(ATargetUserId, 12, AMaxTradeAmtLimit);
}

void TOpenApiEvents::PostValueChangedUserSellOffset(const std::string& ATargetUserId, int AValue) {
    PostValueChanged(ATargetUserId, 14, AValue);
}

void TOpenApiEvents::PostValueChangedUserBuyOffset(const std::string& ATargetUserId, int AValue) {
    PostValueChanged(ATargetUserId, 16, AValue);
}

void TOpenApiEvents::PostValueChangedUserMaxPerStockAmt(const std::string& ATargetUserId,
                                                        int AMaxPerStockAmt) {
    PostValueChanged(ATargetUserId, 18, AMaxPerStockAmt);
}

void TOpenApiEvents::PostValueChangedUserUnpaidAmtEnabled(const std::string& ATargetUserId, bool AValue) {
    PostValueChanged(ATargetUserId, 20, AValue ? 1 : 0);
}

void TOpenApiEvents::PostValueChangedUserBuyMultipleRatio(const std::string& ATargetUserId, double AValue) {
    // WParam is an integer and would lose the fraction, so the ratio travels in ParamText1 and
    // both numbers stay 0. Fifteen digits also hide binary rounding: 0.1 + 0.2 is sent as "0.3".
    PostValueChanged(ATargetUserId, 22, 0, 0, FloatText(AValue), "");
}

TOpenApiEvents& OpenApiEvents() {
    return ContextOwned<TOpenApiEvents>();
}

}  // namespace varnok
