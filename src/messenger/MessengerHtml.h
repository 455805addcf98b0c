#pragma once
// What the chat window does to a typed text and its links: the links of the text, the escaping of the
// message body, the Open Graph preview of the first link, recognising and drawing PDF documents, the
// Base64 wrapping of the texts exchanged with the chat page and the upload address. No state is kept.
//
// The network routines never wait: each starts its transfer and hands the result to its callback on
// the calling thread's loop. When AContext is given and destroyed before the answer, the callback is
// not called. A failed transfer gives the empty result.

#include <QImage>
#include <cstdint>
#include <functional>
#include <string>

#include "messenger/MessengerTypes.h"

class QObject;

namespace varnok {

// Time-out of the preview fetch and of the PDF probe (connection, sending and answer each).
constexpr int kOGTagTimeoutMs = 3000;
constexpr int kPdfProbeTimeoutMs = 3000;
// The largest linked page read for its preview, and the largest PDF taken: a larger answer is read no
// further and is a failed fetch, with a log line.
constexpr int64_t kMaxPreviewPageBytes = 2 * 1024 * 1024;
constexpr int64_t kMaxPdfBytes = 64 * 1024 * 1024;

// Makes the web addresses of AText links. Only addresses with "http://" or "https://" and addresses
// without a scheme (which get "http://" in their link) become links; anything else a scheme-like
// prefix would make of them ("javascript:...", "mailto:a@b.com") stays plain text. When at least one
// link is made, every "<a " the writer typed becomes "< a " so that no anchor of theirs survives; the
// anchors' address and text are HTML-escaped. Without a link the text comes back unchanged.
// AFirstLink: the link of the first address made a link (trimmed; "http://" added to an address
// written without a scheme, so that it can be fetched), empty when none.
std::string LinkifyText(const std::string& AText, std::string& AFirstLink);
// Line breaks (CR LF, CR, LF) to "<BR/>", then HTML escaping of & " < > tab and the apostrophe; the
// text ends at a first NUL.
std::string HtmlEscapeText(const std::string& AText);
// Base64 of the bytes, standard alphabet, no line breaks; the decoder skips other characters.
std::string Base64EncodeText(const std::string& AText);
std::string Base64DecodeText(const std::string& AText);
// Group 1 of the first non-empty match of APattern (PCRE) in AText; empty when there is none or the
// pattern has no group or does not compile.
std::string RegExFirstGroup(const std::string& APattern, const std::string& AText);
// The content of the meta tag "og:<AProperty>" of a page, as written in the page.
std::string GetOGTagContent(const std::string& AProperty, const std::string& AHtml);
// The Open Graph preview of a page's HTML: the texts with their character references decoded; the
// picture and the page address only when they are http or https addresses (else empty: no preview
// without an address); the picture's size as numbers (0 when not a number). Only the page's head is
// searched (the first 256 KiB at most), where the tags belong.
TMessengerMsgOGTagData ReadOGTags(const std::string& AHtml);
// Fetches AURL (UTF-8) and reads its preview; an empty preview on any failure.
void FetchOGTags(const std::string& AURL, int ATimeoutMS, QObject* AContext,
                 std::function<void(const TMessengerMsgOGTagData& AOGTag)> ADone);
// Whether AURL serves a PDF: a HEAD answer 200 whose content type holds "/pdf" (any case).
void IsPdfLink(const std::string& AURL, QObject* AContext, std::function<void(bool AIsPdf)> ADone);

// Page 1 of a local PDF at 72 dots per inch into APng; false when the file is missing or cannot be
// loaded (logged), APng is not given or the document has no page.
bool RenderPdfFirstPage(const std::string& AFileName, QImage* APng);
// Page 1 (when APng is given and there is one) and the document's title, trimmed. False, with an
// empty title, when the file is missing or cannot be loaded (logged).
bool GetPdfThumbnailAndTitle(const std::string& AFileName, QImage* APng, std::string& ATitle);
// A new file "tmp<random>.pdf" in the user's cache folder holding the document at AURL, kept for the
// caller; the empty path when the address is empty or the download fails (no empty file is left).
void DownloadPdfToTempFile(const std::string& AURL, QObject* AContext,
                           std::function<void(const std::string& AFileName)> ADone);
// The picture of page 1 and the title of a PDF on the web (downloaded into a file that is then
// deleted); a null picture and an empty title on any failure.
void GetPdfLinkThumbnail(const std::string& AURL, QObject* AContext,
                         std::function<void(const QImage& APng, const std::string& ATitle)> ADone);
// The folder the downloaded documents go to: the user's own cache folder.
std::string MessengerPdfFolder();

// The upload endpoint: "http://<upload server>/Varnok/_imgs_/_upload_/" (port 19015 by default).
std::string GetUploadUrl();

}  // namespace varnok
