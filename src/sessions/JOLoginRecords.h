#pragma once
// The account login records (foundation/CustomProtocols.h) in their JSON-object form, carried as text
// in the frame's "t" of command 101 like every other account-server record (JORecordJson.h).

#include <string>

#include "foundation/CustomProtocols.h"
#include "sessions/JORecordJson.h"

namespace varnok {

// The value names by which the enumerations of the login records travel.
const TJsonEnumNames& JsonEnumNames(TLoginResult);
const TJsonEnumNames& JsonEnumNames(TUserLevel);
const TJsonEnumNames& JsonEnumNames(TOpenApiType);

void WriteLoginJson(TJson& AJson, const TLoginReq& ARecord);
void WriteLoginJson(TJson& AJson, const TLoginResp& ARecord);
// Read into a fresh record that is assigned only when the whole read succeeded.
void ReadLoginJson(const TJson& AJson, TLoginReq& ARecord);
void ReadLoginJson(const TJson& AJson, TLoginResp& ARecord);

// The compact JSON text of a login record, and a record read from such a text (raising as
// JORecordFromJson does).
std::string LoginRecordToJson(const TLoginReq& ARecord);
std::string LoginRecordToJson(const TLoginResp& ARecord);
template <class T>
T LoginRecordFromJson(const std::string& AText) {
    T record{};
    ReadLoginJson(ParseRecordJson(AText), record);
    return record;
}

}  // namespace varnok
