#pragma once
// What became of a request to one of the maker's servers, whose link may be down when it is made.

namespace varnok {

enum class TServerRequestState {
    srSent,     // written to the link now
    srWaiting,  // the link is down: the request waits and goes once when the link is up
    srNotSent,  // the link is down and the request does not wait: its caller tells the user
};

// The less fortunate of two states, for a window's several requests made as one.
inline TServerRequestState Worse(TServerRequestState A, TServerRequestState B) {
    return static_cast<int>(A) > static_cast<int>(B) ? A : B;
}

}  // namespace varnok
