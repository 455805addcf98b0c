#pragma once
// Small questions about the computer the program runs on.

namespace varnok {

class TSystemUtils {
  public:
    // True when the computer has a network connection configured and up (an interface other than
    // loopback that is running and holds an address beyond link-local). Answers from the local
    // interface table without any traffic; never raises.
    static bool IsInternetConnected();
};

}  // namespace varnok
