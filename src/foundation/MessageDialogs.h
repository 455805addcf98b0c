#pragma once
// The message boxes of the program. The sessions show boxes (a kick-out, a point change) but the
// boxes themselves belong to the shell, which installs its service here; without one nothing is
// shown.

#include <cstdint>
#include <string>

namespace varnok {

class IMessageDialogs {
  public:
    virtual ~IMessageDialogs() = default;
    // An information box with a caption, in front of every window, that closes itself after
    // AMilliseconds or when the user closes it. Gives the box's result.
    virtual int MessageDlg(const std::string& AMsg, const std::string& ACaption, uint32_t AMilliseconds) = 0;
};

// The installed service, or null. Main thread only.
IMessageDialogs* MyMessageDlg();
// Installs the service (null removes it); the caller keeps it alive while installed.
void SetMyMessageDlg(IMessageDialogs* ADialogs);

}  // namespace varnok
