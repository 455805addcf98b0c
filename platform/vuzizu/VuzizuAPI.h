/* The C interface of the Vuzizu Securities library stand-in (libVuzizuAPI.so): the broker's exports
 * with their argument lists, plus one test control entry that the program never calls.
 *
 * Texts are zero-terminated UTF-16 (char16_t). A "window" is the program's message sink: the library
 * hands every message to sink->send(sink->context, id, wparam, lparam) on its own thread, one at a
 * time, after the call that caused it has returned. Result code 1000 is success; request ids are above
 * 1000. Buffer sizes are in bytes unless an export says otherwise. */
#ifndef VARNOK_VUZIZU_API_H
#define VARNOK_VUZIZU_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

/* Runs on the library's own thread, so whatever it touches through the context needs its own guard
   against the program's threads. The parameters are pointer-wide on 32-bit and 64-bit builds, so
   either can carry an address. */
typedef intptr_t (*YOA_SendProc)(void* context, uint32_t message, uintptr_t wparam, intptr_t lparam);
typedef struct YOA_Sink {
    YOA_SendProc send;
    /* Comes back unchanged as the first argument of send. A plain C function pointer carries no
       object of its own, so this is how the receiver finds its state. */
    void* context;
} YOA_Sink;
/* The handle is the address of the program's own sink structure, not the number of a desktop
   window. */
typedef YOA_Sink* YOA_HWND;

/* The record of a real-time message (2031 when the start id is 2024): the feed id is the 8-bit text at
 * bytes 12 to 37, ending at its first zero byte. */
typedef struct YOA_AutoRecord {
    /* The field order and widths fix the layout that readers rely on. Three 4-byte integers fill
       bytes 0 to 11, which puts szAutoID at 12. A field added, removed or widened before it would
       move the feed id. */
    int32_t nReqID;
    int32_t nKeyCount;
    int32_t nReserved;
    /* The type does not enforce a zero byte, so a reader should stop after 26 bytes: szKey follows
       at byte 38 with no padding, and a longer scan would run into it. */
    char szAutoID[26];
    char szKey[32];
} YOA_AutoRecord;

/* Keeps the name in the shared library's dynamic symbol table even when the build hides symbols by
   default. Together with the C linkage above, it can be looked up under its plain name. */
#define YOA_EXPORT __attribute__((visibility("default")))

/* The message ids the sink receives depend on nStartMsgID. The real-time message lies 7 above it
   (2024 + 7 = 2031), so code that compares ids must work from the same start id that was passed
   here. */
YOA_EXPORT int YOA_Initial(const char16_t* szURL, YOA_HWND hWnd, const char16_t* szPath, int nStartMsgID,
                           int bUnicode);
YOA_EXPORT int YOA_UnInitial(void);
YOA_EXPORT int YOA_SetHWnd(YOA_HWND hWnd);
YOA_EXPORT int YOA_SetConfig(int nKey, int nValue);
YOA_EXPORT int YOA_IsConnect(void);
YOA_EXPORT int YOA_Disconnect(void);
YOA_EXPORT int YOA_Login(YOA_HWND hWnd, const char16_t* pszUserID, const char16_t* pszUserPW,
                         const char16_t* pszCertPW);
YOA_EXPORT int YOA_Logout(YOA_HWND hWnd);
/* Since request ids lie above 1000 and plain success is exactly 1000, a test for equality with
   1000 would take a request id for a failure. */
YOA_EXPORT int YOA_Request(YOA_HWND hWnd, const char16_t* pszDSOID, int bReleaseData, int nNextReqID);
/* lpData has no type to give its length away, so nDataSize must be counted in bytes: five char16_t
   characters are 10. */
YOA_EXPORT int YOA_RequestData(YOA_HWND hWnd, const char16_t* pszDSOID, const void* lpData, int nDataSize,
                               int bRreleaseData, int nNextReqID);

/* C linkage allows no overloads, so each value type has its own export. The names in the arguments
   pick the field and nOccursIndex the occurrence within it. */
YOA_EXPORT int YOA_SetTRFieldString(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                    const char16_t* pszFieldName, const char16_t* pszValue, int nOccursIndex);
/* The value is 32 bits wide by its type, whatever size long has on the platform. A larger number
   is cut by the conversion before the library sees it and needs the Long64 form. */
YOA_EXPORT int YOA_SetTRFieldLong(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                  const char16_t* pszFieldName, int32_t nValue, int nOccursIndex);
YOA_EXPORT int YOA_SetTRFieldLong64(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                    const char16_t* pszFieldName, int64_t nValue, int nOccursIndex);
YOA_EXPORT int YOA_SetTRFieldDouble(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                    const char16_t* pszFieldName, double dValue, int nOccursIndex);
YOA_EXPORT int YOA_SetTRFieldFloat(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                   const char16_t* pszFieldName, float fValue, int nOccursIndex);
YOA_EXPORT int YOA_SetTRFieldWord(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                  const char16_t* pszFieldName, uint16_t wValue, int nOccursIndex);
YOA_EXPORT int YOA_SetTRFieldByte(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                  const char16_t* pszFieldName, uint8_t byteValue, int nOccursIndex);
/* Takes the two names that the short field calls below have no parameters for. A short call passes
   just a field and an occurrence, so its target must come from state outside its arguments, which
   matters when calls are reordered. */
YOA_EXPORT int YOA_SetTRInfo(const char16_t* pszDSOID, const char16_t* pszBlockName);

YOA_EXPORT int YOA_SetFieldString(const char16_t* pszFieldName, const char16_t* pszValue, int nOccursIndex);
YOA_EXPORT int YOA_SetFieldLong(const char16_t* pszFieldName, int32_t nValue, int nOccursIndex);
YOA_EXPORT int YOA_SetFieldLong64(const char16_t* pszFieldName, int64_t nValue, int nOccursIndex);
YOA_EXPORT int YOA_SetFieldDouble(const char16_t* pszFieldName, double dValue, int nOccursIndex);
YOA_EXPORT int YOA_SetFieldFloat(const char16_t* pszFieldName, float fValue, int nOccursIndex);
YOA_EXPORT int YOA_SetFieldWord(const char16_t* pszFieldName, uint16_t wValue, int nOccursIndex);
YOA_EXPORT int YOA_SetFieldByte(const char16_t* pszFieldName, uint8_t byteValue, int nOccursIndex);

YOA_EXPORT int YOA_GetRowCount(const char16_t* pszDSOID, const char16_t* pszBlockName);
/* Has the same parameter types as YOA_GetTRFieldByte, so the compiler cannot notice when one is
   called in place of the other. */
YOA_EXPORT int YOA_GetTRFieldAttr(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                  const char16_t* pszFieldName, uint8_t* byteValue, int nOccursIndex);
/* The size counts bytes: for a char16_t buffer of 64 elements pass 128, as sizeof gives it.
   Passing 64 would offer the library room for 32 characters, the terminating zero included. */
YOA_EXPORT int YOA_GetTRFieldString(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                    const char16_t* pszFieldName, char16_t* pszValueBuf, int nValueBufSize,
                                    int nOccursIndex);
/* The return value is the result code, so the number itself comes through the pointer. The
   variable must have exactly the width the export names, as a narrower one would be written past
   its end. */
YOA_EXPORT int YOA_GetTRFieldLong(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                  const char16_t* pszFieldName, int32_t* nValue, int nOccursIndex);
YOA_EXPORT int YOA_GetTRFieldLong64(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                    const char16_t* pszFieldName, int64_t* nValue, int nOccursIndex);
YOA_EXPORT int YOA_GetTRFieldDouble(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                    const char16_t* pszFieldName, double* dValue, int nOccursIndex);
YOA_EXPORT int YOA_GetTRFieldFloat(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                   const char16_t* pszFieldName, float* fValue, int nOccursIndex);
YOA_EXPORT int YOA_GetTRFieldWord(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                  const char16_t* pszFieldName, uint16_t* wValue, int nOccursIndex);
YOA_EXPORT int YOA_GetTRFieldByte(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                  const char16_t* pszFieldName, uint8_t* byteValue, int nOccursIndex);

YOA_EXPORT int YOA_GetFieldAttr(const char16_t* pszFieldName, uint8_t* byteValue, int nOccursIndex);
/* The size is in bytes here too, as in YOA_GetTRFieldString. */
YOA_EXPORT int YOA_GetFieldString(const char16_t* pszFieldName, char16_t* pszValueBuf, int nValueBufSize,
                                  int nOccursIndex);
YOA_EXPORT int YOA_GetFieldLong(const char16_t* pszFieldName, int32_t* nValue, int nOccursIndex);
YOA_EXPORT int YOA_GetFieldLong64(const char16_t* pszFieldName, int64_t* nValue, int nOccursIndex);
YOA_EXPORT int YOA_GetFieldDouble(const char16_t* pszFieldName, double* dValue, int nOccursIndex);
YOA_EXPORT int YOA_GetFieldFloat(const char16_t* pszFieldName, float* fValue, int nOccursIndex);
YOA_EXPORT int YOA_GetFieldWord(const char16_t* pszFieldName, uint16_t* wValue, int nOccursIndex);
YOA_EXPORT int YOA_GetFieldByte(const char16_t* pszFieldName, uint8_t* byteValue, int nOccursIndex);

YOA_EXPORT int YOA_RegistAuto(YOA_HWND hWnd, const char16_t* pszAutoID);
YOA_EXPORT int YOA_UnregistAuto(YOA_HWND hWnd, const char16_t* pszAutoID);
YOA_EXPORT int YOA_UnregistAutoWithKey(YOA_HWND hWnd, const char16_t* pszAutoID, const char16_t* pszKeys);
YOA_EXPORT int YOA_UnregistAutoWithReqID(int nReqID);
YOA_EXPORT int YOA_UnregistAutoWithWindow(YOA_HWND hWnd);
YOA_EXPORT int YOA_GetRowCountByReqID(int nReqID, const char16_t* pszBlockName);
/* Addresses the data by request id where the other getters take a DSO id or none. Text is the one
   form offered by request id, so a caller that needs a number converts it. */
YOA_EXPORT int YOA_GetFieldStringByReqID(int nReqID, const char16_t* pszBlockName,
                                         const char16_t* pszFieldName, char16_t* pszValueBuf,
                                         int nValueBufSize, int nOccursIndex);
YOA_EXPORT int YOA_ReleaseData(int nRequestID);

YOA_EXPORT int YOA_GetAccountCount(void);
/* A 12-character account with its terminating zero needs nAccSize of 26 bytes. */
YOA_EXPORT int YOA_GetAccount(int nIndex, char16_t* pszAcc, int nAccSize);
YOA_EXPORT int YOA_GetAccountInfo(int nInfoType, const char16_t* pszAccount, char16_t* pszAccountInfoBuf,
                                  int nAccountInfoBufSize);
YOA_EXPORT int YOA_GetAccountInfo2(int nInfoType, const char16_t* pszAccount, const char16_t* pszPwd,
                                   char16_t* pszAccountInfoBuf, int nAccountInfoBufSize);
/* An 8-bit text; the size in bytes. */
YOA_EXPORT int YOA_GetServerName(char* pszServerNameBuf, int nServerNameBufSize);
YOA_EXPORT int YOA_GetLastError(void);
YOA_EXPORT int YOA_GetErrorMessage(int nErrorCode, char16_t* pszErrorMessageBuf, int nErrorMessageBufSize);
YOA_EXPORT int YOA_GetCodeCount(int nMerketType);
/* The two code-info exports take their buffer size in characters. */
YOA_EXPORT int YOA_GetCodeInfoByIndex(int nMerketType, int nInfoType, int nIndex, char16_t* pszCodeInfoBuf,
                                      int nCodeInfoBufSize);
/* For a char16_t buffer of 64 elements pass 64 here. The sizeof value, 128, would claim twice the
   real room and let the library write past the end. */
YOA_EXPORT int YOA_GetCodeInfo(int nMerketType, int nInfoType, const char16_t* pszCode,
                               char16_t* pszCodeInfoBuf, int nCodeInfoBufSize);
/* Defined in a source file of its own that forwards to VuzizuSetTimeout, so the test variant can
   be linked without it. A caller that looks exports up by name must cope with this one being
   absent. */
YOA_EXPORT int YOA_SetTimeout(int nInterval);

/* Test control: one JSON command in (UTF-8), its JSON answer written to pszOut (at most nOutSize bytes
 * with the terminating zero). Gives the answer's length, or -1 when the command was not understood. */
YOA_EXPORT int YOA_TestControl(const char* pszCommand, char* pszOut, int nOutSize);

#ifdef __cplusplus
}
#endif

#endif
