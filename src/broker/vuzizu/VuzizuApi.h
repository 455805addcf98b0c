/*
 * One table of exports drives this header: expanding it once declares the raw YOA_ members, and
 * expanding it again declares the function pointers that loading fills. A call on a wrapper with
 * texts carries the program's UTF-8 to the library's UTF-16 and on to the raw member of the
 * matching name, and text results come back the other way. Messages travel separately, from the
 * library through the sink behind HWND. The handle, the loaded flag and the pointers are shared by
 * all calls on the object, so LoadLib has to succeed before an export can do its work.
 */
#pragma once
// The program's one contact with the Vuzizu Securities library: loads libVuzizuAPI.so from the
// library folder, binds its exports by name, and offers each export raw (the library's own argument
// types) and wrapped (the program's texts, with the text buffers filled, sized and trimmed). Main
// thread only; no lock.

#include <cstdint>
#include <string>

namespace varnok::vuzizu {

// The window the library sends its messages to: a sink the library calls as send(context, id, w, l).
using TYOASendProc = intptr_t (*)(void* AContext, uint32_t AMessage, uintptr_t AWParam, intptr_t ALParam);
// HWND is a plain pointer to this struct, not a system window handle. The sink therefore has to
// stay alive at the same address for as long as the library, or FHwnd in the binding, still holds
// that pointer.
struct TYOASink {
    // A plain function pointer, so a capturing lambda or a non-static member function does not
    // convert to it. The object behind the window has to come in through context.
    TYOASendProc send = nullptr;
    // Handed back as the first argument of send. It is untyped, so send must cast it to exactly
    // the pointer type that was stored here.
    void* context = nullptr;
};
using HWND = TYOASink*;

// Codes of the binding itself.
constexpr int kYOAOk = 1000;
// Returned by the binding, not by the library, yet through the same int that carries the library's
// own results. One missing export yields this code for its own calls only; the other exports stay
// usable.
constexpr int kYOAExportMissing = 12;
// Differs from 12 in scope: here no export can be called at all, and LoadError() holds the reason
// if a load was tried and failed.
constexpr int kYOANotLoaded = 13;
constexpr uint32_t WMU_MY_CLOSE = 0x0400 + 2000;  // 3024

// The library's file name inside its folder.
inline constexpr const char* kVuzizuLibFile = "libVuzizuAPI.so";
// The companion program that updates the library and restarts the program.
inline constexpr const char* kVuzizuSyncFile = "YOASync.exe";

// The exports: name, result, parameters, arguments.
#define VARNOK_YOA_EXPORTS(X)                                                                             \
    X(YOA_Initial, int,                                                                                   \
      (const char16_t* szURL, HWND hWnd, const char16_t* szPath, int nStartMsgID, int bUnicode),          \
      (szURL, hWnd, szPath, nStartMsgID, bUnicode))                                                       \
    X(YOA_UnInitial, int, (), ())                                                                         \
    X(YOA_SetHWnd, int, (HWND hWnd), (hWnd))                                                              \
    X(YOA_SetConfig, int, (int nKey, int nValue), (nKey, nValue))                                         \
    X(YOA_IsConnect, int, (), ())                                                                         \
    X(YOA_Disconnect, int, (), ())                                                                        \
    X(YOA_Login, int,                                                                                     \
      (HWND hWnd, const char16_t* pszUserID, const char16_t* pszUserPW, const char16_t* pszCertPW),       \
      (hWnd, pszUserID, pszUserPW, pszCertPW))                                                            \
    X(YOA_Logout, int, (HWND hWnd), (hWnd))                                                               \
    X(YOA_Request, int, (HWND hWnd, const char16_t* pszDSOID, int bReleaseData, int nNextReqID),          \
      (hWnd, pszDSOID, bReleaseData, nNextReqID))                                                         \
    X(YOA_RequestData, int,                                                                               \
      (HWND hWnd, const char16_t* pszDSOID, const void* lpData, int nDataSize, int bRreleaseData,         \
       int nNextReqID),                                                                                   \
      (hWnd, pszDSOID, lpData, nDataSize, bRreleaseData, nNextReqID))                                     \
    VARNOK_YOA_SETTR(X, String, const char16_t*)                                                          \
    VARNOK_YOA_SETTR(X, Long, int32_t)                                                                    \
    VARNOK_YOA_SETTR(X, Long64, int64_t)                                                                  \
    VARNOK_YOA_SETTR(X, Double, double)                                                                   \
    VARNOK_YOA_SETTR(X, Float, float)                                                                     \
    VARNOK_YOA_SETTR(X, Word, uint16_t)                                                                   \
    VARNOK_YOA_SETTR(X, Byte, uint8_t)                                                                    \
    X(YOA_SetTRInfo, int, (const char16_t* pszDSOID, const char16_t* pszBlockName),                       \
      (pszDSOID, pszBlockName))                                                                           \
    VARNOK_YOA_SET(X, String, const char16_t*)                                                            \
    VARNOK_YOA_SET(X, Long, int32_t)                                                                      \
    VARNOK_YOA_SET(X, Long64, int64_t)                                                                    \
    VARNOK_YOA_SET(X, Double, double)                                                                     \
    VARNOK_YOA_SET(X, Float, float)                                                                       \
    VARNOK_YOA_SET(X, Word, uint16_t)                                                                     \
    VARNOK_YOA_SET(X, Byte, uint8_t)                                                                      \
    X(YOA_GetRowCount, int, (const char16_t* pszDSOID, const char16_t* pszBlockName),                     \
      (pszDSOID, pszBlockName))                                                                           \
    X(YOA_GetTRFieldAttr, int,                                                                            \
      (const char16_t* pszDSOID, const char16_t* pszBlockName, const char16_t* pszFieldName,              \
       uint8_t* byteValue, int nOccursIndex),                                                             \
      (pszDSOID, pszBlockName, pszFieldName, byteValue, nOccursIndex))                                    \
    X(YOA_GetTRFieldString, int,                                                                          \
      (const char16_t* pszDSOID, const char16_t* pszBlockName, const char16_t* pszFieldName,              \
       char16_t* pszValueBuf, int nValueBufSize, int nOccursIndex),                                       \
      (pszDSOID, pszBlockName, pszFieldName, pszValueBuf, nValueBufSize, nOccursIndex))                   \
    VARNOK_YOA_GETTR(X, Long, int32_t)                                                                    \
    VARNOK_YOA_GETTR(X, Long64, int64_t)                                                                  \
    VARNOK_YOA_GETTR(X, Double, double)                                                                   \
    VARNOK_YOA_GETTR(X, Float, float)                                                                     \
    VARNOK_YOA_GETTR(X, Word, uint16_t)                                                                   \
    VARNOK_YOA_GETTR(X, Byte, uint8_t)                                                                    \
    X(YOA_GetFieldAttr, int, (const char16_t* pszFieldName, uint8_t* byteValue, int nOccursIndex),        \
      (pszFieldName, byteValue, nOccursIndex))                                                            \
    X(YOA_GetFieldString, int,                                                                            \
      (const char16_t* pszFieldName, char16_t* pszValueBuf, int nValueBufSize, int nOccursIndex),         \
      (pszFieldName, pszValueBuf, nValueBufSize, nOccursIndex))                                           \
    VARNOK_YOA_GET(X, Long, int32_t)                                                                      \
    VARNOK_YOA_GET(X, Long64, int64_t)                                                                    \
    VARNOK_YOA_GET(X, Double, double)                                                                     \
    VARNOK_YOA_GET(X, Float, float)                                                                       \
    VARNOK_YOA_GET(X, Word, uint16_t)                                                                     \
    VARNOK_YOA_GET(X, Byte, uint8_t)                                                                      \
    X(YOA_RegistAuto, int, (HWND hWnd, const char16_t* pszAutoID), (hWnd, pszAutoID))                     \
    X(YOA_UnregistAuto, int, (HWND hWnd, const char16_t* pszAutoID), (hWnd, pszAutoID))                   \
    X(YOA_UnregistAutoWithKey, int, (HWND hWnd, const char16_t* pszAutoID, const char16_t* pszKeys),      \
      (hWnd, pszAutoID, pszKeys))                                                                         \
    X(YOA_UnregistAutoWithReqID, int, (int nReqID), (nReqID))                                             \
    X(YOA_UnregistAutoWithWindow, int, (HWND hWnd), (hWnd))                                               \
    X(YOA_GetRowCountByReqID, int, (int nReqID, const char16_t* pszBlockName), (nReqID, pszBlockName))    \
    X(YOA_GetFieldStringByReqID, int,                                                                     \
      (int nReqID, const char16_t* pszBlockName, const char16_t* pszFieldName, char16_t* pszValueBuf,     \
       int nValueBufSize, int nOccursIndex),                                                              \
      (nReqID, pszBlockName, pszFieldName, pszValueBuf, nValueBufSize, nOccursIndex))                     \
    X(YOA_ReleaseData, int, (int nRequestID), (nRequestID))                                               \
    X(YOA_GetAccountCount, int, (), ())                                                                   \
    X(YOA_GetAccount, int, (int nIndex, char16_t* pszAcc, int nAccSize), (nIndex, pszAcc, nAccSize))      \
    X(YOA_GetAccountInfo, int,                                                                            \
      (int nInfoType, const char16_t* pszAccount, char16_t* pszAccountInfoBuf, int nAccountInfoBufSize),  \
      (nInfoType, pszAccount, pszAccountInfoBuf, nAccountInfoBufSize))                                    \
    X(YOA_GetAccountInfo2, int,                                                                           \
      (int nInfoType, const char16_t* pszAccount, const char16_t* pszPwd, char16_t* pszAccountInfoBuf,    \
       int nAccountInfoBufSize),                                                                          \
      (nInfoType, pszAccount, pszPwd, pszAccountInfoBuf, nAccountInfoBufSize))                            \
    X(YOA_GetServerName, int, (char* pszServerNameBuf, int nServerNameBufSize),                           \
      (pszServerNameBuf, nServerNameBufSize))                                                             \
    X(YOA_GetLastError, int, (), ())                                                                      \
    X(YOA_GetErrorMessage, int, (int nErrorCode, char16_t* pszErrorMessageBuf, int nErrorMessageBufSize), \
      (nErrorCode, pszErrorMessageBuf, nErrorMessageBufSize))                                             \
    X(YOA_GetCodeCount, int, (int nMerketType), (nMerketType))                                            \
    X(YOA_GetCodeInfoByIndex, int,                                                                        \
      (int nMerketType, int nInfoType, int nIndex, char16_t* pszCodeInfoBuf, int nCodeInfoBufSize),       \
      (nMerketType, nInfoType, nIndex, pszCodeInfoBuf, nCodeInfoBufSize))                                 \
    X(YOA_GetCodeInfo, int,                                                                               \
      (int nMerketType, int nInfoType, const char16_t* pszCode, char16_t* pszCodeInfoBuf,                 \
       int nCodeInfoBufSize),                                                                             \
      (nMerketType, nInfoType, pszCode, pszCodeInfoBuf, nCodeInfoBufSize))                                \
    X(YOA_SetTimeout, int, (int nInterval), (nInterval))

// The table above already names this macro and the three below. That works because a macro body is
// expanded where it is used, so they need only be defined before the first expansion, inside
// TVuzizuApi. T is pasted onto the export name and V becomes the value type: T = Long with V =
// int32_t gives YOA_SetTRFieldLong(..., int32_t nValue, int nOccursIndex). A misspelt T still
// compiles but names another export.
#define VARNOK_YOA_SETTR(X, T, V)                                                                      \
    X(YOA_SetTRField##T, int,                                                                          \
      (const char16_t* pszDSOID, const char16_t* pszBlockName, const char16_t* pszFieldName, V nValue, \
       int nOccursIndex),                                                                              \
      (pszDSOID, pszBlockName, pszFieldName, nValue, nOccursIndex))
// Passes neither the id nor the block name that the SETTR form takes, so the library has to hold
// them from an earlier call. YOA_SetTRInfo is the export that takes just those two names.
#define VARNOK_YOA_SET(X, T, V)                                                         \
    X(YOA_SetField##T, int, (const char16_t* pszFieldName, V nValue, int nOccursIndex), \
      (pszFieldName, nValue, nOccursIndex))
// The value goes out through V*, so V must have the exact width the library writes. Long is
// int32_t here, 4 bytes; declaring it as C++ long, 8 bytes on 64-bit Linux, would leave half of
// the variable unwritten, and a V that is too narrow would let the library write past it. There is
// no String row for this macro because text needs a buffer and a size, so those exports are spelt
// out in the table.
#define VARNOK_YOA_GETTR(X, T, V)                                                                       \
    X(YOA_GetTRField##T, int,                                                                           \
      (const char16_t* pszDSOID, const char16_t* pszBlockName, const char16_t* pszFieldName, V* nValue, \
       int nOccursIndex),                                                                               \
      (pszDSOID, pszBlockName, pszFieldName, nValue, nOccursIndex))
// As with VARNOK_YOA_SET, the field name is the only name passed, so which data is read depends on
// what the library regards as current at the time of the call. Code that needs a particular block
// uses the GETTR form.
#define VARNOK_YOA_GET(X, T, V)                                                          \
    X(YOA_GetField##T, int, (const char16_t* pszFieldName, V* nValue, int nOccursIndex), \
      (pszFieldName, nValue, nOccursIndex))

// The Vuzizu order side.
enum class TOrderType : uint8_t { otBid, otAsk };

// Helpers for strings that serve as the library's output buffers, where length in characters and
// length in bytes must be kept apart.
class TStrUtil {
  public:
    // ALength zero characters (bytes for the 8-bit form); nothing for a length of 0 or less.
    static void SetLengthEx(std::u16string& AText, int ALength);
    // The library writes through a bare pointer, and only the characters within size() may be
    // written, so the string must really be lengthened first; reserve() would not be enough. The
    // zero filling also marks the part the library left untouched, which trimming can then remove.
    static void SetLengthEx(std::string& AText, int ALength);
    // Counts UTF-16 code units times two, without the terminating zero: "ABC" gives 6. A character
    // outside the basic plane takes two units and so counts as 4 bytes.
    static int ByteLength(const std::u16string& AText) { return static_cast<int>(AText.size() * 2); }
};

// The raw members keep the library's YOA_ names and argument types, while the wrappers drop the
// prefix. Both report through the same int codes, except where a wrapper returns bool or the value
// itself.
class TVuzizuApi {
  public:
    // Construction loads nothing: the handle, the window and every export pointer start as null
    // and the loaded flag as false. Until LoadLib succeeds, the raw exports answer 13.
    TVuzizuApi() = default;
    ~TVuzizuApi();
    // A copy would hold the same library handle and the same export pointers, and unloading
    // through one object would leave the other with pointers into a library that is gone.
    TVuzizuApi(const TVuzizuApi&) = delete;
    TVuzizuApi& operator=(const TVuzizuApi&) = delete;

    // The library folder, ending with "/"; empty: the library by its bare name.
    const std::string& DllPath() const { return FDllPath; }
    // Only stores the text: it neither loads nor reloads the library, so set it before LoadLib. No
    // slash is added either. The folder stands directly before the file name, so "/opt/v/" leads
    // to "/opt/v/libVuzizuAPI.so", while "/opt/v" would run the two names together.
    void SetDllPath(const std::string& AValue) { FDllPath = AValue; }
    bool IsLibLoaded() const { return FIsLibLoaded; }
    bool IsRestartReserved() const { return FIsRestartReserved; }
    // Why the last load failed (path and the loader's reason); empty after a successful load.
    const std::string& LoadError() const { return FLoadError; }

    // On false, LoadError() gives the path tried and the loader's reason.
    bool LoadLib();
    void UnloadLib();
    bool CheckLoadLib();

    // ---- raw exports: 13 when the library is not loaded, 12 when the export is missing ----
#define VARNOK_YOA_RAW_DECL(name, ret, params, args) ret name params;
    // Each row becomes one member declaration, for example int YOA_SetTimeout(int nInterval);. The
    // rows have no separators between them, so the row macro must bring its own semicolon. The
    // parameter lists are in parentheses in the table so that their commas do not split the
    // macro's arguments. To add an export, add a row, and the declaration and its pointer both
    // follow.
    VARNOK_YOA_EXPORTS(VARNOK_YOA_RAW_DECL)
#undef VARNOK_YOA_RAW_DECL
    // The connection test under its program name (the export is "YOA_IsConnect"); false when not loaded.
    bool YOA_IsConnected();
    // Uninitialises the library, starts the companion program and tells the window to close.
    void YOA_ReStart();

    // ---- wrappers with the program's texts ----
    int Initial(const std::string& szURL, HWND hWnd, const std::string& szPath, int nStartMsgID,
                int bUnicode);
    // Like the other inline wrappers that return int, this passes arguments and result through
    // unchanged, so the codes 12 and 13 reach the caller as they are.
    int UnInitial() {
        return YOA_UnInitial();
    }
    int SetHWnd(HWND hWnd) {
        return YOA_SetHWnd(hWnd);
    }
    int SetConfig(int nKey, int nValue) {
        return YOA_SetConfig(nKey, nValue);
    }
    // Goes through YOA_IsConnected and not the raw YOA_IsConnect. Without a library the raw export
    // answers 13, which is nonzero and would read as true in a condition.
    bool IsConnected() {
        return YOA_IsConnected();
    }
    bool Disconnect() {
        return YOA_Disconnect() != 0;
    }
    // Three texts of the same type stand side by side, so the compiler cannot catch a swapped
    // order: user id, user password, then certificate password.
    int Login(HWND hWnd, const std::string& pszUserID, const std::string& pszUserPW,
              const std::string& pszCertPW);
    int Logout(HWND hWnd) {
        return YOA_Logout(hWnd);
    }
    // bReleaseData is a bool here but an int in the export, where true counts as 1 and false as 0.
    // YOA_RequestData, which sends a block of bytes with its size, has no wrapper and is called
    // raw.
    int Request(HWND hWnd, const std::string& pszDSOID, bool bReleaseData, int nNextReqID);
    int ReleaseData(int nRequestID) {
        return YOA_ReleaseData(nRequestID);
    }
    int RegistAuto(HWND hWnd, const std::string& pszAutoID);
    int UnregistAuto(HWND hWnd, const std::string& pszAutoID);
    int UnregistAutoWithKey(HWND hWnd, const std::string& pszAutoID, const std::string& pszKeys);
    // Takes a request number alone, with no window and no id, unlike the two forms above.
    int UnregistAutoWithReqID(int nReqID) {
        return YOA_UnregistAutoWithReqID(nReqID);
    }
    // Takes the window alone. The pointer is the key, so it must be the same HWND that was given
    // to RegistAuto.
    int UnregistAutoWithWindow(HWND hWnd) {
        return YOA_UnregistAutoWithWindow(hWnd);
    }
    // Takes the id and block name that the SetField... methods leave out, so it belongs before
    // them. The SetTRField... methods name both on each call and do not depend on it.
    int SetTRInfo(const std::string& pszDSOID, const std::string& pszBlockName);
    int GetRowCount(const std::string& pszDSOID, const std::string& pszBlockName);
    int GetRowCountByReqID(int nReqID, const std::string& pszBlockName);
    int GetAccountCount() {
        return YOA_GetAccountCount();
    }
    int GetLastError() {
        return YOA_GetLastError();
    }
    int GetCodeCount(int nMerketType) {
        return YOA_GetCodeCount(nMerketType);
    }
    int SetTimeout(int nInterval) {
        return YOA_SetTimeout(nInterval);
    }

    // The value is text as well, so it needs the same UTF-16 conversion as the names; in the
    // numeric forms below the value is passed as a number.
    int SetTRFieldString(const std::string& pszDSOID, const std::string& pszBlockName,
                         const std::string& pszFieldName, const std::string& pszValue, int nOccursIndex);
    // The parameter is 32 bits wide, so a larger value is cut down before the method runs:
    // 3000000000 arrives as -1294967296. Use the Long64 form for amounts that can exceed
    // 2147483647.
    int SetTRFieldLong(const std::string& pszDSOID, const std::string& pszBlockName,
                       const std::string& pszFieldName, int32_t nValue, int nOccursIndex);
    int SetTRFieldLong64(const std::string& pszDSOID, const std::string& pszBlockName,
                         const std::string& pszFieldName, int64_t nValue, int nOccursIndex);
    int SetTRFieldDouble(const std::string& pszDSOID, const std::string& pszBlockName,
                         const std::string& pszFieldName, double dValue, int nOccursIndex);
    // A float holds whole numbers exactly only up to 16777216; 16777217 arrives as 16777216. The
    // Double form keeps such values.
    int SetTRFieldFloat(const std::string& pszDSOID, const std::string& pszBlockName,
                        const std::string& pszFieldName, float fValue, int nOccursIndex);
    // The argument is converted to 16 unsigned bits at the call, modulo 65536, without an error:
    // 70000 arrives as 4464 and -1 as 65535. Check the range beforehand.
    int SetTRFieldWord(const std::string& pszDSOID, const std::string& pszBlockName,
                       const std::string& pszFieldName, uint16_t wValue, int nOccursIndex);
    // Keeps only the low 8 bits of a larger argument: 300 arrives as 44.
    int SetTRFieldByte(const std::string& pszDSOID, const std::string& pszBlockName,
                       const std::string& pszFieldName, uint8_t byteValue, int nOccursIndex);
    int SetFieldString(const std::string& pszFieldName, const std::string& pszValue, int nOccursIndex);
    int SetFieldLong(const std::string& pszFieldName, int32_t nValue, int nOccursIndex);
    int SetFieldLong64(const std::string& pszFieldName, int64_t nValue, int nOccursIndex);
    int SetFieldDouble(const std::string& pszFieldName, double dValue, int nOccursIndex);
    int SetFieldFloat(const std::string& pszFieldName, float fValue, int nOccursIndex);
    int SetFieldWord(const std::string& pszFieldName, uint16_t wValue, int nOccursIndex);
    int SetFieldByte(const std::string& pszFieldName, uint8_t byteValue, int nOccursIndex);

    // The wrapper sizes the buffer itself, so pszAcc may come in empty; nAccSize is the size to
    // offer the library, not the present length of pszAcc. The result is the status, and the text
    // comes back in pszAcc.
    int GetAccount(int nIndex, std::string& pszAcc, int nAccSize);
    int GetAccountInfo(int nInfoType, const std::string& pszAccount, std::string& pszAccountInfoBuf,
                       int nAccountInfoBufSize);
    // Account, password and output are all strings in a row. Only the output is a non-const
    // reference, so swapping account and password still compiles.
    int GetAccountInfo2(int nInfoType, const std::string& pszAccount, const std::string& pszPwd,
                        std::string& pszAccountInfoBuf, int nAccountInfoBufSize);
    int GetCodeInfo(int nMerketType, int nInfoType, const std::string& pszCode, std::string& pszCodeInfoBuf,
                    int nCodeInfoBufSize);
    // Three ints in a row, in the order market type, info type, index. A mix-up compiles and asks
    // for a different entry.
    int GetCodeInfoByIndex(int nMerketType, int nInfoType, int nIndex, std::string& pszCodeInfoBuf,
                           int nCodeInfoBufSize);
    // Returns the status and delivers the text through the reference. The overload with the code
    // alone returns the text itself, so the number of arguments decides which kind of result a
    // caller gets.
    int GetErrorMessage(int nErrorCode, std::string& pszErrorMessageBuf, int nErrorMessageBufSize);
    int GetFieldString(const std::string& pszFieldName, std::string& pszValueBuf, int nValueBufSize,
                       int nOccursIndex);
    int GetTRFieldString(const std::string& pszDSOID, const std::string& pszBlockName,
                         const std::string& pszFieldName, std::string& pszValueBuf, int nValueBufSize,
                         int nOccursIndex);
    // Finds the data by request number and block name, with no pszDSOID, so the caller has to keep
    // the number of the request it wants to read.
    int GetFieldStringByReqID(int nReqID, const std::string& pszBlockName, const std::string& pszFieldName,
                              std::string& pszValueBuf, int nValueBufSize, int nOccursIndex);
    // This export fills a char buffer, while the library's other text outputs are char16_t. It
    // therefore needs the 8-bit form of SetLengthEx, and a size here counts bytes.
    int GetServerName(std::string& pszServerNameBuf, int nServerNameBufSize);
    // Has the same parameter types as GetFieldByte, so calling one in place of the other compiles.
    // This one goes to the export for the field's attribute, not its value.
    int GetFieldAttr(const std::string& pszFieldName, uint8_t& byteValue, int nOccursIndex);
    int GetTRFieldAttr(const std::string& pszDSOID, const std::string& pszBlockName,
                       const std::string& pszFieldName, uint8_t& byteValue, int nOccursIndex);
    // The reference binds only to an int32_t variable: an int64_t or double argument is refused by
    // the compiler, so unlike in the setters no value is narrowed unnoticed at the call.
    int GetFieldLong(const std::string& pszFieldName, int32_t& nValue, int nOccursIndex);
    int GetFieldLong64(const std::string& pszFieldName, int64_t& nValue, int nOccursIndex);
    int GetFieldDouble(const std::string& pszFieldName, double& dValue, int nOccursIndex);
    int GetFieldFloat(const std::string& pszFieldName, float& fValue, int nOccursIndex);
    int GetFieldWord(const std::string& pszFieldName, uint16_t& wValue, int nOccursIndex);
    int GetFieldByte(const std::string& pszFieldName, uint8_t& byteValue, int nOccursIndex);
    int GetTRFieldLong(const std::string& pszDSOID, const std::string& pszBlockName,
                       const std::string& pszFieldName, int32_t& nValue, int nOccursIndex);
    int GetTRFieldLong64(const std::string& pszDSOID, const std::string& pszBlockName,
                         const std::string& pszFieldName, int64_t& nValue, int nOccursIndex);
    int GetTRFieldDouble(const std::string& pszDSOID, const std::string& pszBlockName,
                         const std::string& pszFieldName, double& dValue, int nOccursIndex);
    int GetTRFieldFloat(const std::string& pszDSOID, const std::string& pszBlockName,
                        const std::string& pszFieldName, float& fValue, int nOccursIndex);
    int GetTRFieldWord(const std::string& pszDSOID, const std::string& pszBlockName,
                       const std::string& pszFieldName, uint16_t& wValue, int nOccursIndex);
    int GetTRFieldByte(const std::string& pszDSOID, const std::string& pszBlockName,
                       const std::string& pszFieldName, uint8_t& byteValue, int nOccursIndex);

    // ---- convenience getters ----
    std::string GetErrorMessage(int nErrorCode);
    std::string GetErrorMessage();
    // Picked by its two int arguments. It returns the text itself, as does the next overload,
    // whereas the five-argument GetCodeInfo returns a status.
    std::string GetCodeInfo(int ACodeInfoCode, int AIndex);
    std::string GetCodeInfo(int nMarketType, int nInfoType, const std::string& AItemCode);
    // The Ex getters return the value in place of the status, so the result alone does not tell a
    // failed read from an empty or zero field. Where that matters, call the form without Ex, which
    // returns the code and fills a reference. The caller still chooses the buffer size for the
    // text.
    std::string GetTRFieldStringEx(const std::string& pszDSOID, const std::string& pszBlockName,
                                   const std::string& pszFieldName, int nValueBufSize, int nOccursIndex);
    uint8_t GetTRFieldByteEx(const std::string& pszDSOID, const std::string& pszBlockName,
                             const std::string& pszFieldName, int nOccursIndex);
    uint16_t GetTRFieldWordEx(const std::string& pszDSOID, const std::string& pszBlockName,
                              const std::string& pszFieldName, int nOccursIndex);
    int32_t GetTRFieldLongEx(const std::string& pszDSOID, const std::string& pszBlockName,
                             const std::string& pszFieldName, int nOccursIndex);
    int64_t GetTRFieldLong64Ex(const std::string& pszDSOID, const std::string& pszBlockName,
                               const std::string& pszFieldName, int nOccursIndex);
    float GetTRFieldFloatEx(const std::string& pszDSOID, const std::string& pszBlockName,
                            const std::string& pszFieldName, int nOccursIndex);
    double GetTRFieldDoubleEx(const std::string& pszDSOID, const std::string& pszBlockName,
                              const std::string& pszFieldName, int nOccursIndex);

    void Restart() {
        YOA_ReStart();
    }
    // The window is gone: the restart no longer tells it.
    void ForgetHwnd(HWND AHwnd) {
        // Clears the pointer only if it is still this window's. If window A was replaced by B, a
        // late call for A leaves B in place. The sink is not freed here, since the binding only
        // borrows it.
        if (FHwnd == AHwnd) FHwnd = nullptr;
    }

    // ---- text helpers for values the library returns ----
    static std::string MyStkNameToStocCode(const std::string& AStkName);
    static std::string MyStkNameToStockName(const std::string& AStkName);
    static std::string MyOrderGubunText(const std::string& AOrderGubun);
    // The enum names just two sides and has none for unknown, so a text that may hold something
    // else should be checked before it gets here.
    static TOrderType MyOrderType(const std::string& AOrderGubun);

    // ---- raw packet fields (type codes 0 text, 1 int32, 2 int64, 3 double, 4 float, 5/6 word, 7 byte) ----
    // A text field that does not parse throws std::invalid_argument.
    static std::string GetPacketString(const void* pData, int nSize, int nType);
    // nType describes how the field is stored and the method's name says what type comes out, so
    // the two may differ: with nType 0 the text is parsed into an int32, with 1 the field holds an
    // int32 already. These functions are static and need no TVuzizuApi object.
    static int32_t GetPacketLong(const void* pData, int nSize, int nType);
    static int64_t GetPacketLong64(const void* pData, int nSize, int nType);
    static double GetPacketDouble(const void* pData, int nSize, int nType);
    static float GetPacketFloat(const void* pData, int nSize, int nType);
    static uint16_t GetPacketWord(const void* pData, int nSize, int nType);
    static uint8_t GetPacketByte(const void* pData, int nSize, int nType);
    static std::string GetPacketDBLString(const void* pData, int nSize, int nType, int nDotPos);
    // The setters return nothing and get a bare pointer, so nSize is the only measure of the room
    // at pData. The caller owns that memory and must pass the field's true size and type code.
    static void SetPacketString(void* pData, int nSize, int nType, const std::string& AValue);
    static void SetPacketLong(void* pData, int nSize, int nType, int32_t AValue);
    static void SetPacketLong64(void* pData, int nSize, int nType, int64_t AValue);
    static void SetPacketDouble(void* pData, int nSize, int nType, double AValue);
    static void SetPacketFloat(void* pData, int nSize, int nType, float AValue);
    static void SetPacketWord(void* pData, int nSize, int nType, uint16_t AValue);
    static void SetPacketByte(void* pData, int nSize, int nType, uint8_t AValue);

  private:
    // Borrowed from the window's owner. ForgetHwnd must be called before the sink is destroyed, or
    // the restart would send its close message through a dangling pointer.
    HWND FHwnd = nullptr;
    void* FDllHandle = nullptr;
    bool FIsLibLoaded = false;
// Turns each row into a pointer such as int(*FYOA_ReleaseData)(int nRequestID) = nullptr;. Null is
// what tells a missing export from a bound one. Binding by name gives the compiler nothing to
// compare the signature with, so a wrong parameter in the table compiles and fails only when
// called. The macro is undefined right after use, while the table stays defined for further
// expansions.
#define VARNOK_YOA_FIELD(name, ret, params, args) ret(*F##name) params = nullptr;
    VARNOK_YOA_EXPORTS(VARNOK_YOA_FIELD)
#undef VARNOK_YOA_FIELD
    std::string FDllPath;
    bool FIsRestartReserved = false;
    std::string FLoadError;
};

// The process-wide binding, made on first use and freed before the application object.
TVuzizuApi& VuzizuApi();

// UTF-8 and the library's UTF-16.
std::u16string ToU16(const std::string& AText);
// Lengths change on the way: a character from U+0800 to U+FFFF is one UTF-16 unit but three UTF-8
// bytes, so a buffer of 10 units can become up to 30 bytes. Sizes meant for the library must not
// be taken from the length of a UTF-8 string.
std::string FromU16(const std::u16string& AText);
// Drops every character up to and including the blank from both ends (the zero padding too).
std::u16string TrimU16(const std::u16string& AText);

}  // namespace varnok::vuzizu
