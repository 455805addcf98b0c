#pragma once
// What a window says when a request it made to one of the servers could not go out: its link is down
// and the request could not wait for it (the link was stopped, or too many requests wait). The words
// show over the window for a few seconds; a request that went or waits says nothing.

class QWidget;

namespace varnok {

// Of sessions/ServerRequest.h, which the windows that ask include.
enum class TServerRequestState;

inline constexpr const char* kRequestNotSentMessage = "서버와 연결이 끊어져 데이터를 요청하지 못했습니다.";

// Says kRequestNotSentMessage over AWindow when AState is srNotSent (the words said before over that
// window go); gives whether the request went or waits.
bool SayWhenNotSent(QWidget* AWindow, TServerRequestState AState);

}  // namespace varnok
