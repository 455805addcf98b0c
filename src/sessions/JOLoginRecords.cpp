/*
 * Turns the login request and the login response into JSON objects and back, and gives the value
 * names of their enumerations. The response nests the request it answers, so its writer and reader
 * call the request's overload for that part. Each member is named once in a writer and once in the
 * matching reader: a new member needs both lines with the same spelling, or it is lost on the way.
 */
#include "sessions/JOLoginRecords.h"

namespace varnok {

const TJsonEnumNames& JsonEnumNames(TLoginResult) {
    // The list holds names without numbers, so only their order ties them to the values and it has
    // to follow the enumeration. Unlike the results in JOProtocols.h, success is not first here:
    // lrNone takes position 0 and lrSuccess position 1.
    static const TJsonEnumNames names{"TLoginResult",
                                      {"lrNone", "lrSuccess", "lrAlreadyExists", "lrFail", "lrInvalidUserid",
                                       "lrInvalidUserPw", "lrNotApprove"}};
    return names;
}

const TJsonEnumNames& JsonEnumNames(TUserLevel) {
    static const TJsonEnumNames names{"TUserLevel", {"ulNone", "ulExpert", "ulAdmin", "ulMaster"}};
    return names;
}

const TJsonEnumNames& JsonEnumNames(TOpenApiType) {
    static const TJsonEnumNames names{"TOpenApiType", {"oatNone", "oatVuzizu", "oatKiwoom", "oatKyobo"}};
    return names;
}

void WriteLoginJson(TJson& AJson, const TLoginReq& ARecord) {
    // Replaces whatever AJson held; the members are not merged into an existing object.
    AJson = TJson::object();
    jrec::WriteMember(AJson, "UserId", ARecord.UserId);
    jrec::WriteMember(AJson, "UserPwd", ARecord.UserPwd);
    jrec::WriteMember(AJson, "ForceLogin", ARecord.ForceLogin);
    jrec::WriteMember(AJson, "OpenApiType", ARecord.OpenApiType);
}

void WriteLoginJson(TJson& AJson, const TLoginResp& ARecord) {
    AJson = TJson::object();
    // The index creates the member and the request's overload then makes it an object, so
    // LoginRequest is written even for an empty request.
    WriteLoginJson(AJson["LoginRequest"], ARecord.LoginRequest);
    jrec::WriteMember(AJson, "LoginResult", ARecord.LoginResult);
    jrec::WriteMember(AJson, "HtsId", ARecord.HtsId);
    jrec::WriteMember(AJson, "OpenApiType", ARecord.OpenApiType);
    jrec::WriteMember(AJson, "UserId", ARecord.UserId);
    jrec::WriteMember(AJson, "UserLevelId", ARecord.UserLevelId);
    jrec::WriteMember(AJson, "UserLevel", ARecord.UserLevel);
    jrec::WriteMember(AJson, "CpId", ARecord.CpId);
    jrec::WriteMember(AJson, "CpName", ARecord.CpName);
    jrec::WriteMember(AJson, "LoginResultExt", ARecord.LoginResultExt);
    jrec::WriteMember(AJson, "ExpId", ARecord.ExpId);
}

void ReadLoginJson(const TJson& AJson, TLoginReq& ARecord) {
    jrec::RequireObject(AJson, "TLoginReq");
    // Because a fresh record is filled, a member that the JSON does not set ends at its default
    // and not at the value ARecord held before.
    TLoginReq fresh{};
    jrec::ReadMember(AJson, "UserId", fresh.UserId);
    jrec::ReadMember(AJson, "UserPwd", fresh.UserPwd);
    jrec::ReadMember(AJson, "ForceLogin", fresh.ForceLogin);
    jrec::ReadMember(AJson, "OpenApiType", fresh.OpenApiType);
    ARecord = std::move(fresh);
}

void ReadLoginJson(const TJson& AJson, TLoginResp& ARecord) {
    jrec::RequireObject(AJson, "TLoginResp");
    TLoginResp fresh{};
    // A missing or null LoginRequest is accepted and leaves the request at its defaults. Any other
    // value that is not an object fails in the nested read, which ends the whole response read
    // with ARecord unchanged.
    if (const TJson* request = JO::Find(AJson, "LoginRequest"); request && !request->is_null())
        ReadLoginJson(*request, fresh.LoginRequest);
    jrec::ReadMember(AJson, "LoginResult", fresh.LoginResult);
    jrec::ReadMember(AJson, "HtsId", fresh.HtsId);
    jrec::ReadMember(AJson, "OpenApiType", fresh.OpenApiType);
    jrec::ReadMember(AJson, "UserId", fresh.UserId);
    jrec::ReadMember(AJson, "UserLevelId", fresh.UserLevelId);
    jrec::ReadMember(AJson, "UserLevel", fresh.UserLevel);
    jrec::ReadMember(AJson, "CpId", fresh.CpId);
    jrec::ReadMember(AJson, "CpName", fresh.CpName);
    jrec::ReadMember(AJson, "LoginResultExt", fresh.LoginResultExt);
    jrec::ReadMember(AJson, "ExpId", fresh.ExpId);
    ARecord = std::move(fresh);
}

std::string LoginRecordToJson(const TLoginReq& ARecord) {
    TJson json;
    WriteLoginJson(json, ARecord);
    return JsonToText(json);
}

std::string LoginRecordToJson(const TLoginResp& ARecord) {
    TJson json;
    WriteLoginJson(json, ARecord);
    return JsonToText(json);
}

}  // namespace varnok
