/*
 * Loads the broker's shared library on demand, passes calls on to its exports and converts text
 * between UTF-8 strings here and UTF-16 there. A wrapper converts its arguments and calls the raw
 * YOA_ method of the same purpose; that method goes through CheckLoadLib, which loads the library
 * and binds the export pointers if needed, and then calls the bound pointer. A library that cannot
 * be loaded and an export that was not found come back as status codes of this class, with a few
 * connection calls answering in their own way. The window given to YOA_Initial is kept so that
 * YOA_ReStart can ask it to close. The packet functions at the end need no library: they read and
 * write numbers in raw memory according to a field type from 0 to 7.
 */
#include "broker/vuzizu/VuzizuApi.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "foundation/Format.h"
#include "foundation/MyDebug.h"
#include "foundation/ProcessContext.h"

namespace varnok::vuzizu {

namespace {

// Takes in every code unit up to U+0020, so tabs, line ends and NUL count as blank too. The NUL
// part matters: it is what lets a trim remove the unused tail of a zeroed buffer.
bool IsBlankOrBelow(char16_t C) {
    return C <= u' ';
}

// A count of zero or below gives an empty string, because SetLengthEx then leaves the new text as
// it was.
std::u16string ZeroBuffer(int AChars) {
    std::u16string s;
    TStrUtil::SetLengthEx(s, AChars);
    return s;
}

// Only the two ends are cut. A six-character answer in a 64-character buffer loses its 58 trailing
// NULs, while a NUL between other characters would stay in the result.
std::string Trimmed(const std::u16string& ABuf) {
    return FromU16(TrimU16(ABuf));
}

}  // namespace

// Decodes UTF-8, so lengths change: "매도" is six bytes in the std::string and two char16_t units
// here. Size a buffer by the converted text, not by the input.
std::u16string ToU16(const std::string& AText) {
    return QString::fromStdString(AText).toStdU16String();
}

// Converts by length and not up to the first NUL, so NUL characters inside the text survive.
// GetAccountInfo and GetAccountInfo2 hand on such text at full length.
std::string FromU16(const std::u16string& AText) {
    return QString::fromStdU16String(AText).toStdString();
}

// When the text is all blanks, the first loop brings b up to e, the second stops at once and the
// result is empty.
std::u16string TrimU16(const std::u16string& AText) {
    size_t b = 0, e = AText.size();
    while (b < e && IsBlankOrBelow(AText[b])) ++b;
    while (e > b && IsBlankOrBelow(AText[e - 1])) --e;
    return AText.substr(b, e - b);
}

// A positive length replaces the old content with NULs; it does not extend it. A length of zero or
// below changes nothing, so it cannot be used to clear a text.
void TStrUtil::SetLengthEx(std::u16string& AText, int ALength) {
    if (ALength > 0) AText.assign(static_cast<size_t>(ALength), u'\0');
}

void TStrUtil::SetLengthEx(std::string& AText, int ALength) {
    if (ALength > 0) AText.assign(static_cast<size_t>(ALength), '\0');
}

TVuzizuApi& VuzizuApi() {
    return ContextOwned<TVuzizuApi>();
}

TVuzizuApi::~TVuzizuApi() {
    UnloadLib();
}

// ---- loading ----

bool TVuzizuApi::LoadLib() {
    // False here means that a library is already open, not that loading failed. CheckLoadLib
    // therefore looks at FIsLibLoaded and ignores this result. A changed FDllPath has no effect
    // until UnloadLib has run.
    if (FDllHandle) return false;
    // Without a folder the file constant goes to dlopen alone and the loader's own search rules
    // apply. With one, the slash is added only when missing, so "/opt/x" and "/opt/x/" lead to the
    // same file.
    std::string path = kVuzizuLibFile;
    if (!FDllPath.empty()) path = FDllPath + (FDllPath.back() == '/' ? "" : "/") + kVuzizuLibFile;
    // dlopen takes the path as it is: the current folder is never changed.
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here instead of at some later call, and RTLD_LOCAL
    // keeps the library's names from resolving symbols of libraries loaded afterwards. The dlerror
    // call before it drops any older error, so the text read below belongs to this attempt.
    FDllHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FDllHandle) {
        // Fetched once and kept, because dlerror clears the error as it returns it; a second call
        // would give null.
        const char* why = dlerror();
        FLoadError = path + "|" + (why ? why : "unknown");
        MyDebug().DebugOutput("TVuzizuApi.LoadLib|%s|%s", {path, why ? why : "unknown"}, true, true, "Error");
        return false;
    }
    FLoadError.clear();
// Looks up one export and stores it in its F-pointer, with the signature taken from the export
// list. A wrong signature in that list would still compile, since the cast accepts anything.
#define VARNOK_YOA_BIND(name, ret, params, args)                         \
    F##name = reinterpret_cast<ret(*) params>(dlsym(FDllHandle, #name)); \
    if (!F##name) MyDebug().DebugOutput("TVuzizuApi.LoadLib|\"%s\" not found.", {#name}, false);
    // An export that is not found is only logged and its pointer stays null. The load still counts
    // as a success, and just the calls that need this export answer kYOAExportMissing.
    VARNOK_YOA_EXPORTS(VARNOK_YOA_BIND)
#undef VARNOK_YOA_BIND
    FIsLibLoaded = true;
    return true;
}

// The F-pointers keep their old addresses after the close, so they must not be called directly.
// CheckLoadLib guards them: with FIsLibLoaded false it loads the library again and binds them
// anew, which also means that a raw call after this method reopens the library.
void TVuzizuApi::UnloadLib() {
    if (!FDllHandle) return;
    dlclose(FDllHandle);
    FDllHandle = nullptr;
    FIsLibLoaded = false;
}

// Every call made while the library is not loaded tries dlopen again, so a library that appears
// later is picked up, and each failed attempt is logged again.
bool TVuzizuApi::CheckLoadLib() {
    if (!FIsLibLoaded) LoadLib();
    return FIsLibLoaded;
}

// ---- raw exports ----

#define VARNOK_YOA_RAW(name, ret, params, args)    \
    ret TVuzizuApi::name params {                  \
        if (!CheckLoadLib()) return kYOANotLoaded; \
        if (!F##name) return kYOAExportMissing;    \
        return F##name args;                       \
    }
// YOA_Initial, YOA_IsConnect and YOA_Disconnect have their own rules, written out below.
VARNOK_YOA_RAW(YOA_UnInitial, int, (), ())
VARNOK_YOA_RAW(YOA_SetHWnd, int, (HWND hWnd), (hWnd))
VARNOK_YOA_RAW(YOA_SetConfig, int, (int nKey, int nValue), (nKey, nValue))
VARNOK_YOA_RAW(YOA_Login, int,
               (HWND hWnd, const char16_t* pszUserID, const char16_t* pszUserPW, const char16_t* pszCertPW),
               (hWnd, pszUserID, pszUserPW, pszCertPW))
VARNOK_YOA_RAW(YOA_Logout, int, (HWND hWnd), (hWnd))
VARNOK_YOA_RAW(YOA_Request, int, (HWND hWnd, const char16_t* pszDSOID, int bReleaseData, int nNextReqID),
               (hWnd, pszDSOID, bReleaseData, nNextReqID))
VARNOK_YOA_RAW(YOA_RequestData, int,
               (HWND hWnd, const char16_t* pszDSOID, const void* lpData, int nDataSize, int bRreleaseData,
                int nNextReqID),
               (hWnd, pszDSOID, lpData, nDataSize, bRreleaseData, nNextReqID))
VARNOK_YOA_SETTR(VARNOK_YOA_RAW, String, const char16_t*)
VARNOK_YOA_SETTR(VARNOK_YOA_RAW, Long, int32_t)
VARNOK_YOA_SETTR(VARNOK_YOA_RAW, Long64, int64_t)
VARNOK_YOA_SETTR(VARNOK_YOA_RAW, Double, double)
VARNOK_YOA_SETTR(VARNOK_YOA_RAW, Float, float)
VARNOK_YOA_SETTR(VARNOK_YOA_RAW, Word, uint16_t)
VARNOK_YOA_SETTR(VARNOK_YOA_RAW, Byte, uint8_t)
VARNOK_YOA_RAW(YOA_SetTRInfo, int, (const char16_t* pszDSOID, const char16_t* pszBlockName),
               (pszDSOID, pszBlockName))
VARNOK_YOA_SET(VARNOK_YOA_RAW, String, const char16_t*)
VARNOK_YOA_SET(VARNOK_YOA_RAW, Long, int32_t)
VARNOK_YOA_SET(VARNOK_YOA_RAW, Long64, int64_t)
VARNOK_YOA_SET(VARNOK_YOA_RAW, Double, double)
VARNOK_YOA_SET(VARNOK_YOA_RAW, Float, float)
VARNOK_YOA_SET(VARNOK_YOA_RAW, Word, uint16_t)
VARNOK_YOA_SET(VARNOK_YOA_RAW, Byte, uint8_t)
VARNOK_YOA_RAW(YOA_GetRowCount, int, (const char16_t* pszDSOID, const char16_t* pszBlockName),
               (pszDSOID, pszBlockName))
VARNOK_YOA_RAW(YOA_GetTRFieldAttr, int,
               (const char16_t* pszDSOID, const char16_t* pszBlockName, const char16_t* pszFieldName,
                uint8_t* byteValue, int nOccursIndex),
               (pszDSOID, pszBlockName, pszFieldName, byteValue, nOccursIndex))
VARNOK_YOA_RAW(YOA_GetTRFieldString, int,
               (const char16_t* pszDSOID, const char16_t* pszBlockName, const char16_t* pszFieldName,
                char16_t* pszValueBuf, int nValueBufSize, int nOccursIndex),
               (pszDSOID, pszBlockName, pszFieldName, pszValueBuf, nValueBufSize, nOccursIndex))
VARNOK_YOA_GETTR(VARNOK_YOA_RAW, Long, int32_t)
VARNOK_YOA_GETTR(VARNOK_YOA_RAW, Long64, int64_t)
VARNOK_YOA_GETTR(VARNOK_YOA_RAW, Double, double)
VARNOK_YOA_GETTR(VARNOK_YOA_RAW, Float, float)
VARNOK_YOA_GETTR(VARNOK_YOA_RAW, Word, uint16_t)
VARNOK_YOA_GETTR(VARNOK_YOA_RAW, Byte, uint8_t)
VARNOK_YOA_RAW(YOA_GetFieldAttr, int, (const char16_t* pszFieldName, uint8_t* byteValue, int nOccursIndex),
               (pszFieldName, byteValue, nOccursIndex))
VARNOK_YOA_RAW(YOA_GetFieldString, int,
               (const char16_t* pszFieldName, char16_t* pszValueBuf, int nValueBufSize, int nOccursIndex),
               (pszFieldName, pszValueBuf, nValueBufSize, nOccursIndex))
VARNOK_YOA_GET(VARNOK_YOA_RAW, Long, int32_t)
VARNOK_YOA_GET(VARNOK_YOA_RAW, Long64, int64_t)
VARNOK_YOA_GET(VARNOK_YOA_RAW, Double, double)
VARNOK_YOA_GET(VARNOK_YOA_RAW, Float, float)
VARNOK_YOA_GET(VARNOK_YOA_RAW, Word, uint16_t)
VARNOK_YOA_GET(VARNOK_YOA_RAW, Byte, uint8_t)
VARNOK_YOA_RAW(YOA_RegistAuto, int, (HWND hWnd, const char16_t* pszAutoID), (hWnd, pszAutoID))
VARNOK_YOA_RAW(YOA_UnregistAuto, int, (HWND hWnd, const char16_t* pszAutoID), (hWnd, pszAutoID))
VARNOK_YOA_RAW(YOA_UnregistAutoWithKey, int, (HWND hWnd, const char16_t* pszAutoID, const char16_t* pszKeys),
               (hWnd, pszAutoID, pszKeys))
VARNOK_YOA_RAW(YOA_UnregistAutoWithReqID, int, (int nReqID), (nReqID))
VARNOK_YOA_RAW(YOA_UnregistAutoWithWindow, int, (HWND hWnd), (hWnd))
VARNOK_YOA_RAW(YOA_GetRowCountByReqID, int, (int nReqID, const char16_t* pszBlockName),
               (nReqID, pszBlockName))
VARNOK_YOA_RAW(YOA_GetFieldStringByReqID, int,
               (int nReqID, const char16_t* pszBlockName, const char16_t* pszFieldName, char16_t* pszValueBuf,
                int nValueBufSize, int nOccursIndex),
               (nReqID, pszBlockName, pszFieldName, pszValueBuf, nValueBufSize, nOccursIndex))
VARNOK_YOA_RAW(YOA_ReleaseData, int, (int nRequestID), (nRequestID))
VARNOK_YOA_RAW(YOA_GetAccountCount, int, (), ())
VARNOK_YOA_RAW(YOA_GetAccount, int, (int nIndex, char16_t* pszAcc, int nAccSize), (nIndex, pszAcc, nAccSize))
VARNOK_YOA_RAW(YOA_GetAccountInfo, int,
               (int nInfoType, const char16_t* pszAccount, char16_t* pszAccountInfoBuf,
                int nAccountInfoBufSize),
               (nInfoType, pszAccount, pszAccountInfoBuf, nAccountInfoBufSize))
VARNOK_YOA_RAW(YOA_GetAccountInfo2, int,
               (int nInfoType, const char16_t* pszAccount, const char16_t* pszPwd,
                char16_t* pszAccountInfoBuf, int nAccountInfoBufSize),
               (nInfoType, pszAccount, pszPwd, pszAccountInfoBuf, nAccountInfoBufSize))
VARNOK_YOA_RAW(YOA_GetServerName, int, (char* pszServerNameBuf, int nServerNameBufSize),
               (pszServerNameBuf, nServerNameBufSize))
VARNOK_YOA_RAW(YOA_GetLastError, int, (), ())
VARNOK_YOA_RAW(YOA_GetErrorMessage, int,
               (int nErrorCode, char16_t* pszErrorMessageBuf, int nErrorMessageBufSize),
               (nErrorCode, pszErrorMessageBuf, nErrorMessageBufSize))
VARNOK_YOA_RAW(YOA_GetCodeCount, int, (int nMerketType), (nMerketType))
VARNOK_YOA_RAW(YOA_GetCodeInfoByIndex, int,
               (int nMerketType, int nInfoType, int nIndex, char16_t* pszCodeInfoBuf, int nCodeInfoBufSize),
               (nMerketType, nInfoType, nIndex, pszCodeInfoBuf, nCodeInfoBufSize))
VARNOK_YOA_RAW(YOA_GetCodeInfo, int,
               (int nMerketType, int nInfoType, const char16_t* pszCode, char16_t* pszCodeInfoBuf,
                int nCodeInfoBufSize),
               (nMerketType, nInfoType, pszCode, pszCodeInfoBuf, nCodeInfoBufSize))
VARNOK_YOA_RAW(YOA_SetTimeout, int, (int nInterval), (nInterval))
#undef VARNOK_YOA_RAW

int TVuzizuApi::YOA_Initial(const char16_t* szURL, HWND hWnd, const char16_t* szPath, int nStartMsgID,
                            int bUnicode) {
    if (!CheckLoadLib()) return kYOANotLoaded;
    if (!FYOA_Initial) return kYOAExportMissing;
    // The window is stored whatever code the library returns, but not when the library or the
    // export is absent, as both returns come before it.
    const int code = FYOA_Initial(szURL, hWnd, szPath, nStartMsgID, bUnicode);
    FHwnd = hWnd;
    return code;
}

int TVuzizuApi::YOA_IsConnect() {
    return YOA_IsConnected() ? 1 : 0;
}

// A library that cannot be loaded or has no such export reads as not connected. The usual status
// codes are not passed on, so callers can use the answer as a plain truth value.
bool TVuzizuApi::YOA_IsConnected() {
    if (!CheckLoadLib() || !FYOA_IsConnect) return false;
    return FYOA_IsConnect() != 0;
}

// Answers 0 instead of a status code when there is no library or export to call.
int TVuzizuApi::YOA_Disconnect() {
    if (!CheckLoadLib() || !FYOA_Disconnect) return 0;
    return FYOA_Disconnect();
}

void TVuzizuApi::YOA_ReStart() {
    // Set before anything else, so that code running during the shutdown below can already see
    // that a restart is under way.
    FIsRestartReserved = true;
    YOA_UnInitial();
    const QString program = QString::fromStdString(FDllPath + kVuzizuSyncFile);
    // applicationFilePath needs an application object; without one the started program receives an
    // empty path after "/exe=".
    const QString self = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    // Started detached so that it outlives this process, which is asked to close in the next step.
    // Closing first could end the process before the other program is running.
    QProcess::startDetached(program, {QStringLiteral("/exe=%1;").arg(self)});
    // Without an earlier YOA_Initial there is no window to notify, and the process then keeps
    // running after this method.
    if (FHwnd && FHwnd->send) FHwnd->send(FHwnd->context, WMU_MY_CLOSE, 0, 0);
}

// ---- wrappers ----

int TVuzizuApi::Initial(const std::string& szURL, HWND hWnd, const std::string& szPath, int nStartMsgID,
                        int bUnicode) {
    // The converted texts are temporaries that live until the end of this full expression. Their
    // pointers are valid during the call only, and the same goes for the other wrappers that pass
    // c_str().
    return YOA_Initial(ToU16(szURL).c_str(), hWnd, ToU16(szPath).c_str(), nStartMsgID, bUnicode);
}

int TVuzizuApi::Login(HWND hWnd, const std::string& pszUserID, const std::string& pszUserPW,
                      const std::string& pszCertPW) {
    return YOA_Login(hWnd, ToU16(pszUserID).c_str(), ToU16(pszUserPW).c_str(), ToU16(pszCertPW).c_str());
}

int TVuzizuApi::Request(HWND hWnd, const std::string& pszDSOID, bool bReleaseData, int nNextReqID) {
    return YOA_Request(hWnd, ToU16(pszDSOID).c_str(), bReleaseData ? 1 : 0, nNextReqID);
}

int TVuzizuApi::RegistAuto(HWND hWnd, const std::string& pszAutoID) {
    return YOA_RegistAuto(hWnd, ToU16(pszAutoID).c_str());
}

int TVuzizuApi::UnregistAuto(HWND hWnd, const std::string& pszAutoID) {
    return YOA_UnregistAuto(hWnd, ToU16(pszAutoID).c_str());
}

int TVuzizuApi::UnregistAutoWithKey(HWND hWnd, const std::string& pszAutoID, const std::string& pszKeys) {
    return YOA_UnregistAutoWithKey(hWnd, ToU16(pszAutoID).c_str(), ToU16(pszKeys).c_str());
}

int TVuzizuApi::SetTRInfo(const std::string& pszDSOID, const std::string& pszBlockName) {
    return YOA_SetTRInfo(ToU16(pszDSOID).c_str(), ToU16(pszBlockName).c_str());
}

int TVuzizuApi::GetRowCount(const std::string& pszDSOID, const std::string& pszBlockName) {
    return YOA_GetRowCount(ToU16(pszDSOID).c_str(), ToU16(pszBlockName).c_str());
}

int TVuzizuApi::GetRowCountByReqID(int nReqID, const std::string& pszBlockName) {
    return YOA_GetRowCountByReqID(nReqID, ToU16(pszBlockName).c_str());
}

int TVuzizuApi::SetTRFieldString(const std::string& d, const std::string& b, const std::string& f,
                                 const std::string& v, int i) {
    return YOA_SetTRFieldString(ToU16(d).c_str(), ToU16(b).c_str(), ToU16(f).c_str(), ToU16(v).c_str(), i);
}

// Each use makes two setters for one value type, one addressed by DSO, block and field and one by
// field alone. Text has its own pair outside the macro because its value must be converted as
// well.
#define VARNOK_YOA_SETTR_WRAP(T, V)                                                                      \
    int TVuzizuApi::SetTRField##T(const std::string& d, const std::string& b, const std::string& f, V v, \
                                  int i) {                                                               \
        return YOA_SetTRField##T(ToU16(d).c_str(), ToU16(b).c_str(), ToU16(f).c_str(), v, i);            \
    }                                                                                                    \
    int TVuzizuApi::SetField##T(const std::string& f, V v, int i) {                                      \
        return YOA_SetField##T(ToU16(f).c_str(), v, i);                                                  \
    }
VARNOK_YOA_SETTR_WRAP(Long, int32_t)
VARNOK_YOA_SETTR_WRAP(Long64, int64_t)
VARNOK_YOA_SETTR_WRAP(Double, double)
VARNOK_YOA_SETTR_WRAP(Float, float)
VARNOK_YOA_SETTR_WRAP(Word, uint16_t)
VARNOK_YOA_SETTR_WRAP(Byte, uint8_t)
#undef VARNOK_YOA_SETTR_WRAP

int TVuzizuApi::SetFieldString(const std::string& f, const std::string& v, int i) {
    return YOA_SetFieldString(ToU16(f).c_str(), ToU16(v).c_str(), i);
}

// Numeric getters: the value is zero before the call (the block-less 16-bit getter passes it as given).
#define VARNOK_YOA_GET_WRAP(T, V, CLEAR)                                                                  \
    int TVuzizuApi::GetTRField##T(const std::string& d, const std::string& b, const std::string& f, V& v, \
                                  int i) {                                                                \
        v = 0;                                                                                            \
        return YOA_GetTRField##T(ToU16(d).c_str(), ToU16(b).c_str(), ToU16(f).c_str(), &v, i);            \
    }                                                                                                     \
    int TVuzizuApi::GetField##T(const std::string& f, V& v, int i) {                                      \
        if (CLEAR) v = 0;                                                                                 \
        return YOA_GetField##T(ToU16(f).c_str(), &v, i);                                                  \
    }
// Clearing first gives a defined zero when the raw call returns before it reaches the library.
// With the flag false the caller's value survives instead: a GetFieldWord started with 7 still
// holds 7 if the export is missing.
VARNOK_YOA_GET_WRAP(Long, int32_t, true)
VARNOK_YOA_GET_WRAP(Long64, int64_t, true)
VARNOK_YOA_GET_WRAP(Double, double, true)
VARNOK_YOA_GET_WRAP(Float, float, true)
VARNOK_YOA_GET_WRAP(Word, uint16_t, false)
VARNOK_YOA_GET_WRAP(Byte, uint8_t, true)
#undef VARNOK_YOA_GET_WRAP

int TVuzizuApi::GetFieldAttr(const std::string& f, uint8_t& v, int i) {
    v = 0;
    return YOA_GetFieldAttr(ToU16(f).c_str(), &v, i);
}

int TVuzizuApi::GetTRFieldAttr(const std::string& d, const std::string& b, const std::string& f, uint8_t& v,
                               int i) {
    v = 0;
    return YOA_GetTRFieldAttr(ToU16(d).c_str(), ToU16(b).c_str(), ToU16(f).c_str(), &v, i);
}

// The text is replaced whatever the code says, so a failed call does not preserve what the caller
// had in pszAcc. The buffer's size is given through ByteLength, unlike in the code-info getters,
// which pass the character count.
int TVuzizuApi::GetAccount(int nIndex, std::string& pszAcc, int nAccSize) {
    std::u16string buf = ZeroBuffer(nAccSize);
    const int code = YOA_GetAccount(nIndex, buf.data(), TStrUtil::ByteLength(buf));
    pszAcc = Trimmed(buf);
    return code;
}

int TVuzizuApi::GetAccountInfo(int nInfoType, const std::string& pszAccount, std::string& pszAccountInfoBuf,
                               int nAccountInfoBufSize) {
    std::u16string buf = ZeroBuffer(nAccountInfoBufSize);
    const int code =
        YOA_GetAccountInfo(nInfoType, ToU16(pszAccount).c_str(), buf.data(), TStrUtil::ByteLength(buf));
    pszAccountInfoBuf = FromU16(buf);  // full length: the callers trim
    return code;
}

// Like GetAccountInfo, this gives back the whole buffer with its trailing NULs. A ten-character
// answer in a 64-character buffer has size 64 and compares unequal to the plain text until it is
// trimmed.
int TVuzizuApi::GetAccountInfo2(int nInfoType, const std::string& pszAccount, const std::string& pszPwd,
                                std::string& pszAccountInfoBuf, int nAccountInfoBufSize) {
    std::u16string buf = ZeroBuffer(nAccountInfoBufSize);
    const int code = YOA_GetAccountInfo2(nInfoType, ToU16(pszAccount).c_str(), ToU16(pszPwd).c_str(),
                                         buf.data(), TStrUtil::ByteLength(buf));
    pszAccountInfoBuf = FromU16(buf);
    return code;
}

int TVuzizuApi::GetCodeInfo(int nMerketType, int nInfoType, const std::string& pszCode,
                            std::string& pszCodeInfoBuf, int nCodeInfoBufSize) {
    std::u16string buf = ZeroBuffer(nCodeInfoBufSize);
    // The code-info exports count their buffer in characters.
    const int code = YOA_GetCodeInfo(nMerketType, nInfoType, ToU16(pszCode).c_str(), buf.data(),
                                     static_cast<int>(buf.size()));
    pszCodeInfoBuf = Trimmed(buf);
    return code;
}

int TVuzizuApi::GetCodeInfoByIndex(int nMerketType, int nInfoType, int nIndex, std::string& pszCodeInfoBuf,
                                   int nCodeInfoBufSize) {
    std::u16string buf = ZeroBuffer(nCodeInfoBufSize);
    const int code =
        YOA_GetCodeInfoByIndex(nMerketType, nInfoType, nIndex, buf.data(), static_cast<int>(buf.size()));
    pszCodeInfoBuf = Trimmed(buf);
    return code;
}

int TVuzizuApi::GetErrorMessage(int nErrorCode, std::string& pszErrorMessageBuf, int nErrorMessageBufSize) {
    std::u16string buf = ZeroBuffer(nErrorMessageBufSize);
    const int code = YOA_GetErrorMessage(nErrorCode, buf.data(), TStrUtil::ByteLength(buf));
    pszErrorMessageBuf = Trimmed(buf);
    return code;
}

int TVuzizuApi::GetFieldString(const std::string& pszFieldName, std::string& pszValueBuf, int nValueBufSize,
                               int nOccursIndex) {
    // This -1 comes from here; the library is not asked. The text is cleared so that no earlier
    // value is taken for the field's content.
    if (nValueBufSize <= 0) {
        pszValueBuf.clear();
        return -1;
    }
    std::u16string buf = ZeroBuffer(nValueBufSize);
    const int code =
        YOA_GetFieldString(ToU16(pszFieldName).c_str(), buf.data(), TStrUtil::ByteLength(buf), nOccursIndex);
    pszValueBuf = Trimmed(buf);
    return code;
}

int TVuzizuApi::GetTRFieldString(const std::string& pszDSOID, const std::string& pszBlockName,
                                 const std::string& pszFieldName, std::string& pszValueBuf, int nValueBufSize,
                                 int nOccursIndex) {
    // Same rule as in GetFieldString: no room for an answer means an empty text and -1 without a
    // call.
    if (nValueBufSize <= 0) {
        pszValueBuf.clear();
        return -1;
    }
    std::u16string buf = ZeroBuffer(nValueBufSize);
    const int code = YOA_GetTRFieldString(ToU16(pszDSOID).c_str(), ToU16(pszBlockName).c_str(),
                                          ToU16(pszFieldName).c_str(), buf.data(), TStrUtil::ByteLength(buf),
                                          nOccursIndex);
    pszValueBuf = Trimmed(buf);
    return code;
}

int TVuzizuApi::GetFieldStringByReqID(int nReqID, const std::string& pszBlockName,
                                      const std::string& pszFieldName, std::string& pszValueBuf,
                                      int nValueBufSize, int nOccursIndex) {
    std::u16string buf = ZeroBuffer(nValueBufSize);
    const int code =
        YOA_GetFieldStringByReqID(nReqID, ToU16(pszBlockName).c_str(), ToU16(pszFieldName).c_str(),
                                  buf.data(), TStrUtil::ByteLength(buf), nOccursIndex);
    pszValueBuf = Trimmed(buf);
    return code;
}

// The only text getter whose export fills a char buffer instead of a UTF-16 one. Going through
// c_str() cuts the text at the first NUL, so nothing behind the terminator remains, and the bytes
// are then read as UTF-8.
int TVuzizuApi::GetServerName(std::string& pszServerNameBuf, int nServerNameBufSize) {
    std::string buf;
    TStrUtil::SetLengthEx(buf, nServerNameBufSize);
    const int code = YOA_GetServerName(buf.data(), static_cast<int>(buf.size()));
    pszServerNameBuf = Trimmed(ToU16(std::string(buf.c_str())));
    return code;
}

// ---- convenience getters ----

std::string TVuzizuApi::GetErrorMessage(int nErrorCode) {
    // The code of the inner call is dropped. If the library writes nothing, the buffer is still
    // all NULs and the caller gets an empty text.
    std::string text;
    GetErrorMessage(nErrorCode, text, 2048);
    return text;
}

std::string TVuzizuApi::GetErrorMessage() {
    return GetErrorMessage(GetLastError());
}

std::string TVuzizuApi::GetCodeInfo(int ACodeInfoCode, int AIndex) {
    std::string text;
    // Always asks with market type 0 and a 64-character buffer. A failure is not reported
    // separately from the text.
    GetCodeInfoByIndex(0, ACodeInfoCode, AIndex, text, 64);
    return text;
}

std::string TVuzizuApi::GetCodeInfo(int nMarketType, int nInfoType, const std::string& AItemCode) {
    std::string text;
    // The call in the condition finishes before either branch is evaluated, so text is already
    // filled when it is returned. Unlike the index version above, any code other than kYOAOk gives
    // an empty text, even if the buffer received something.
    return GetCodeInfo(nMarketType, nInfoType, AItemCode, text, 1024) == kYOAOk ? text : std::string();
}

// Drops the status code, so a failed read and an empty field may look the same. Use
// GetTRFieldString where the difference matters.
std::string TVuzizuApi::GetTRFieldStringEx(const std::string& d, const std::string& b, const std::string& f,
                                           int nValueBufSize, int i) {
    std::string text;
    GetTRFieldString(d, b, f, text, nValueBufSize, i);
    return text;
}

// Returns the value in place of the status code. A call that never reaches the library gives 0,
// which cannot be told from a field that holds zero.
#define VARNOK_YOA_EX(T, V)                                                                           \
    V TVuzizuApi::GetTRField##T##Ex(const std::string& d, const std::string& b, const std::string& f, \
                                    int i) {                                                          \
        V v{};                                                                                        \
        GetTRField##T(d, b, f, v, i);                                                                 \
        return v;                                                                                     \
    }
VARNOK_YOA_EX(Byte, uint8_t)
VARNOK_YOA_EX(Word, uint16_t)
VARNOK_YOA_EX(Long, int32_t)
VARNOK_YOA_EX(Long64, int64_t)
VARNOK_YOA_EX(Float, float)
VARNOK_YOA_EX(Double, double)
#undef VARNOK_YOA_EX

// ---- text helpers ----

namespace {

// Goes through UTF-16 so that plain texts follow the same blank rule as the library's buffers.
std::string TrimText(const std::string& A) {
    return FromU16(TrimU16(ToU16(A)));
}

}  // namespace

// Takes the part before the first slash: "123456/ABC/x" gives "123456". Without a slash the whole
// text counts as the code.
std::string TVuzizuApi::MyStkNameToStocCode(const std::string& AStkName) {
    const size_t slash = AStkName.find('/');
    return TrimText(slash == std::string::npos ? AStkName : AStkName.substr(0, slash));
}

// Takes the part between the first and second slash. In "123456/ABC/x" the slashes are at 6 and
// 10, so 10 - 6 - 1 = 3 characters from position 7 give "ABC". With one slash the rest of the text
// is used, and with none the whole text.
std::string TVuzizuApi::MyStkNameToStockName(const std::string& AStkName) {
    const size_t slash = AStkName.find('/');
    if (slash == std::string::npos) return TrimText(AStkName);
    const size_t next = AStkName.find('/', slash + 1);
    return TrimText(
        AStkName.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1));
}

// Searches from the end because the prefix closes with two braces: "{{0000FF00}}매도" gives "매도". A
// text without a brace is returned unchanged.
std::string TVuzizuApi::MyOrderGubunText(const std::string& AOrderGubun) {
    const size_t brace = AOrderGubun.rfind('}');
    return brace == std::string::npos ? AOrderGubun : AOrderGubun.substr(brace + 1);
}

// Compares the whole text, prefix included. Anything else, also an empty text or "매도" without its
// prefix, counts as otBid.
TOrderType TVuzizuApi::MyOrderType(const std::string& AOrderGubun) {
    return AOrderGubun == "{{0000FF00}}매도" ? TOrderType::otAsk : TOrderType::otBid;
}

// ---- packet fields ----

namespace {

// The size in bytes of each binary type. Type 0 is text with no fixed width and gives 0, as does
// an unknown type, so callers sort those out before copying.
int Width(int AType) {
    switch (AType) {
        case 1:
            return 4;
        case 2:
            return 8;
        case 3:
            return 8;
        case 4:
            return 4;
        case 5:
        case 6:
            return 2;
        case 7:
            return 1;
    }
    return 0;
}

struct TPacketValue {
    bool IsFloat = false;
    int64_t I = 0;
    double F = 0;
    bool Valid = false;
};

std::u16string PacketText(const void* AData, int ASize) {
    std::u16string s;
    const auto* p = static_cast<const char16_t*>(AData);
    // ASize counts bytes, so seven bytes hold at most three characters and the odd last byte is
    // left out.
    for (int i = 0; i + 1 < ASize; i += 2) {
        char16_t c;
        // Copied instead of dereferenced, since a field inside a packet need not lie at an even
        // address.
        std::memcpy(&c, p + i / 2, 2);
        if (!c) break;
        s += c;
    }
    return s;
}

TPacketValue ReadPacket(const void* AData, int ASize, int AType) {
    TPacketValue v;
    // Null data, an empty field or an unknown type is not an error: the numeric getters then give
    // 0 and the string getters an empty text.
    if (AType < 0 || AType > 7 || !AData || ASize <= 0) return v;
    v.Valid = true;
    if (AType == 0) {
        const std::string text = TrimText(FromU16(PacketText(AData, ASize)));
        size_t used = 0;
        try {
            // A number counts only if it uses up the whole text. "12.5" stops stoll after 2 of 4
            // characters, then stod takes all 4 and the value is 12.5. "12abc" stops both after 2
            // and ends in the throw below.
            v.I = std::stoll(text, &used);
            if (used == text.size()) return v;
            v.F = std::stod(text, &used);
            v.IsFloat = true;
            if (used == text.size()) return v;
        } catch (const std::exception&) {
        }
        // Reached by leftover characters and by exceptions of the conversions alike, so callers
        // see a single error type. Blank text ends here too; it does not read as zero.
        throw std::invalid_argument("'" + text + "' is not a number");
    }
    unsigned char raw[8] = {};
    // Copies no more than the type's width and no more than the field holds. On a little-endian
    // machine a type 1 field of only two bytes, 34 12 in hex, reads as 0x1234 = 4660, with the
    // zeroed bytes filling the rest.
    std::memcpy(raw, AData, static_cast<size_t>(std::min(ASize, Width(AType))));
    switch (AType) {
        case 1: {
            int32_t x;
            std::memcpy(&x, raw, 4);
            v.I = x;
            break;
        }
        case 2:
            std::memcpy(&v.I, raw, 8);
            break;
        case 3:
            std::memcpy(&v.F, raw, 8);
            v.IsFloat = true;
            break;
        case 4: {
            float x;
            std::memcpy(&x, raw, 4);
            v.F = x;
            v.IsFloat = true;
            break;
        }
        case 5:
        case 6: {
            // Both types are read unsigned, so the bytes FF FF give 65535.
            uint16_t x;
            std::memcpy(&x, raw, 2);
            v.I = x;
            break;
        }
        case 7:
            v.I = raw[0];
            break;
    }
    return v;
}

// Cuts the fraction toward zero without rounding: 12.9 gives 12 and -12.9 gives -12.
int64_t AsInt(const TPacketValue& V) {
    return V.IsFloat ? static_cast<int64_t>(std::trunc(V.F)) : V.I;
}
double AsFloat(const TPacketValue& V) {
    return V.IsFloat ? V.F : static_cast<double>(V.I);
}

// The counterpart of ReadPacket. AIsFloat tells which of AI and AF carries the value; the other
// one is ignored. AType alone decides how it is stored.
void WritePacket(void* AData, int ASize, int AType, bool AIsFloat, int64_t AI, double AF) {
    if (!AData || ASize <= 0) return;
    // The whole field is cleared first, so no bytes of a former value remain behind a shorter one.
    // An unknown type leaves the field zeroed.
    std::memset(AData, 0, static_cast<size_t>(ASize));
    if (AType < 0 || AType > 7) return;
    if (AType == 0) {
        const std::string text = AIsFloat ? Format("%.15g", {AF}) : std::to_string(AI);
        const std::u16string t = ToU16(text);
        // Text is cut at the field's size in bytes, and a terminator exists only if room is left:
        // 123456 in an 8-byte field is stored as "1234". PacketText copes with this because it
        // also stops at the size.
        std::memcpy(AData, t.data(), std::min(t.size() * 2, static_cast<size_t>(ASize)));
        return;
    }
    unsigned char raw[8] = {};
    // Both forms are prepared so that each type below can take the one it needs: 12.9 written to
    // type 1 stores 12, and 7 written to type 3 stores 7.0.
    const int64_t i = AIsFloat ? static_cast<int64_t>(std::trunc(AF)) : AI;
    const double f = AIsFloat ? AF : static_cast<double>(AI);
    switch (AType) {
        case 1: {
            const auto x = static_cast<int32_t>(i);
            std::memcpy(raw, &x, 4);
            break;
        }
        case 2:
            std::memcpy(raw, &i, 8);
            break;
        case 3:
            std::memcpy(raw, &f, 8);
            break;
        case 4: {
            const auto x = static_cast<float>(f);
            std::memcpy(raw, &x, 4);
            break;
        }
        case 5:
        case 6: {
            // Keeps the low 16 bits, so 70000 is stored as 70000 - 65536 = 4464.
            const auto x = static_cast<uint16_t>(i);
            std::memcpy(raw, &x, 2);
            break;
        }
        case 7:
            raw[0] = static_cast<uint8_t>(i);
            break;
    }
    // A field longer than the type keeps the zeros from the clearing above behind the value; a
    // shorter one receives just the leading bytes.
    std::memcpy(AData, raw, static_cast<size_t>(std::min(ASize, Width(AType))));
}

}  // namespace

std::string TVuzizuApi::GetPacketString(const void* pData, int nSize, int nType) {
    const TPacketValue v = ReadPacket(pData, nSize, nType);
    if (!v.Valid) return "";
    // The number is written anew, not copied, so a type 0 field with "007" comes back as "7". Text
    // that is not a number throws from ReadPacket.
    return v.IsFloat ? Format("%f", {v.F}) : Format("%d", {v.I});
}

int32_t TVuzizuApi::GetPacketLong(const void* p, int n, int t) {
    // A larger value keeps its low 32 bits: 2^32 + 5 from a type 2 field gives 5. The Word and
    // Byte getters narrow in the same way.
    return static_cast<int32_t>(AsInt(ReadPacket(p, n, t)));
}
int64_t TVuzizuApi::GetPacketLong64(const void* p, int n, int t) {
    return AsInt(ReadPacket(p, n, t));
}
double TVuzizuApi::GetPacketDouble(const void* p, int n, int t) {
    return AsFloat(ReadPacket(p, n, t));
}
float TVuzizuApi::GetPacketFloat(const void* p, int n, int t) {
    return static_cast<float>(AsFloat(ReadPacket(p, n, t)));
}
uint16_t TVuzizuApi::GetPacketWord(const void* p, int n, int t) {
    return static_cast<uint16_t>(AsInt(ReadPacket(p, n, t)));
}
uint8_t TVuzizuApi::GetPacketByte(const void* p, int n, int t) {
    return static_cast<uint8_t>(AsInt(ReadPacket(p, n, t)));
}

std::string TVuzizuApi::GetPacketDBLString(const void* pData, int nSize, int nType, int nDotPos) {
    const TPacketValue v = ReadPacket(pData, nSize, nType);
    if (!v.Valid) return "";
    // The inner Format builds the pattern, "%.2f" for an nDotPos of 2, and the outer one applies
    // it. The value is not scaled: 12345 becomes "12345.00", not "123.45".
    return Format(Format("%%.%df", {nDotPos}), {AsFloat(v)});
}

void TVuzizuApi::SetPacketString(void* pData, int nSize, int nType, const std::string& AValue) {
    // Text is stored as given, neither trimmed nor checked to be a number. The max keeps a
    // negative size from turning into a huge unsigned one.
    if (nType == 0) {
        std::memset(pData, 0, static_cast<size_t>(std::max(nSize, 0)));
        const std::u16string t = ToU16(AValue);
        std::memcpy(pData, t.data(), std::min(t.size() * 2, static_cast<size_t>(std::max(nSize, 0))));
        return;
    }
    // The conversion runs before WritePacket touches the field, so text that cannot be converted
    // throws and leaves the old bytes in place. Unlike in ReadPacket, leftover characters are
    // accepted here: "12.9" for type 1 stores 12.
    const std::string text = TrimText(AValue);
    if (nType == 3 || nType == 4)
        WritePacket(pData, nSize, nType, true, 0, std::stod(text));
    else
        WritePacket(pData, nSize, nType, false, std::stoll(text), 0);
}

// The method fixes only the type of the argument, while t decides the stored form. A 5 written
// with t = 3 is stored as the double 5.0.
void TVuzizuApi::SetPacketLong(void* p, int n, int t, int32_t v) {
    WritePacket(p, n, t, false, v, 0);
}
void TVuzizuApi::SetPacketLong64(void* p, int n, int t, int64_t v) {
    WritePacket(p, n, t, false, v, 0);
}
void TVuzizuApi::SetPacketDouble(void* p, int n, int t, double v) {
    WritePacket(p, n, t, true, 0, v);
}
void TVuzizuApi::SetPacketFloat(void* p, int n, int t, float v) {
    // Widening to double is exact, so type 4 stores the same float again. As text the float's own
    // error shows: 0.1f in a type 0 field becomes "0.100000001490116", if the field has room for
    // it.
    WritePacket(p, n, t, true, 0, v);
}
void TVuzizuApi::SetPacketWord(void* p, int n, int t, uint16_t v) {
    WritePacket(p, n, t, false, v, 0);
}
void TVuzizuApi::SetPacketByte(void* p, int n, int t, uint8_t v) {
    WritePacket(p, n, t, false, v, 0);
}

}  // namespace varnok::vuzizu
