/*
 * Plain value records that the broker hub carries as event payloads. The hub's posting methods
 * fill them from their arguments and wrap them in an event whose template argument is the record,
 * so the record type itself tells one notice from another. Text is held by value and outlives the
 * poster's strings, while JSON is held by shared pointer and is not copied.
 */
#pragma once
// Payload records of the broker hub's commands and notices.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/JsonRW.h"
#include "foundation/OpenApiTypes.h"

namespace varnok {

struct TWSCSendCmd {
    int MainCmd = 0;
    int SubCmd = 0;
    int64_t CmdWParam = 0;
    int64_t CmdLParam = 0;
    std::string CmdParamText;
    std::string CmdParamText2;
    bool Encrypt = false;
    bool Compress = false;
    std::shared_ptr<TJson> DataJO;  // shared with the poster

    static TWSCSendCmd Create(int AMainCmd, int ASubCmd, int64_t ACmdWParam, int64_t ACmdLParam,
                              std::string ACmdParamText, std::string ACmdParamText2, bool AEncrypt,
                              bool ACompress, std::shared_ptr<TJson> ADataJO) {
        // The braces fill the fields in declaration order. Reordering two neighbours of one type,
        // such as CmdWParam and CmdLParam, would still compile and swap their values.
        return {AMainCmd,
                ASubCmd,
                ACmdWParam,
                ACmdLParam,
                std::move(ACmdParamText),
                std::move(ACmdParamText2),
                AEncrypt,
                ACompress,
                std::move(ADataJO)};
    }
};

struct TWSCPublishChannelCmd {
    std::string ChannelId;
    int SubCmd = 0;
    int64_t CmdWParam = 0;
    int64_t CmdLParam = 0;
    std::string CmdParamText2;
    bool Encrypt = false;
    bool Compress = false;
    std::shared_ptr<TJson> DataJO;

    static TWSCPublishChannelCmd Create(std::string AChannelId, int ASubCmd, int64_t ACmdWParam,
                                        int64_t ACmdLParam, std::string ACmdParamText2, bool AEncrypt,
                                        bool ACompress, std::shared_ptr<TJson> ADataJO) {
        return {std::move(AChannelId),     ASubCmd,  ACmdWParam, ACmdLParam,
                std::move(ACmdParamText2), AEncrypt, ACompress,  std::move(ADataJO)};
    }
};

// The posting overload fills one value field and leaves the others zero, false or empty. Nothing
// here records which one, so a receiver must know it from Key: a posted true arrives as ValueB
// true with ValueI 0.
struct TMySettingsEvent {
    int Key = 0;
    std::string ValueS;
    int64_t ValueI = 0;
    double ValueF = 0;
    bool ValueB = false;
};

struct TValueChangedEvent {
    std::string TargetUserId;
    int SubCmd = 0;
    int64_t WParam = 0;
    int64_t LParam = 0;
    std::string ParamText1;
    std::string ParamText2;
};

// Start (IsRegister) or stop the realtime data of one stock.
struct TCoreApiRegRealtimeItemCode {
    std::string ItemCode;
    bool IsRegister = false;

    // The hub posts this record inside a TLocalEvent, so it arrives as
    // TLocalEvent<TCoreApiRegRealtimeItemCode>, not as the bare record.
    static TCoreApiRegRealtimeItemCode Create(std::string AItemCode, bool AIsRegister) {
        return {std::move(AItemCode), AIsRegister};
    }
};

struct TLoginReqHTS {
    std::string UserId;
    std::string UserPwd;
    std::string CertPwd;
    TOpenApiType OpenApiType = TOpenApiType::oatNone;
};

struct TLoginRespHTS {
    TLoginReqHTS LoginReq;
    bool IsSuccess = false;
    int ErrorCode = 0;
    std::string FailText;
    std::string HTSLoginUserId;
};

}  // namespace varnok
