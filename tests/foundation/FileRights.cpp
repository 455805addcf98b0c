/*
 * Takes two capabilities out of the calling thread's effective set for the lifetime of an object
 * and puts the saved set back at its end. If neither was set, or a system call fails, the
 * constructor leaves the set alone and the destructor has nothing to undo.
 */
#include "foundation/FileRights.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace varnok::testkit {

namespace {

// The calling thread's capability sets (the system call, not a library: it changes this thread only).
bool ThreadCapabilities(__user_cap_data_struct (&AData)[2], bool ASet) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(ASet ? SYS_capset : SYS_capget, &header, AData) == 0;
}

constexpr uint32_t kRightsOverride = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

}  // namespace

UserFileRights::UserFileRights() {
    __user_cap_data_struct data[2]{};
    if (!ThreadCapabilities(data, false)) return;
    FEffective = data[0].effective;
    if ((FEffective & kRightsOverride) == 0) return;
    // The permitted set keeps both bits, which is what lets the destructor raise them again.
    data[0].effective &= ~kRightsOverride;
    FChanged = ThreadCapabilities(data, true);
}

UserFileRights::~UserFileRights() {
    if (!FChanged) return;
    __user_cap_data_struct data[2]{};
    if (!ThreadCapabilities(data, false)) return;
    data[0].effective = FEffective;
    ThreadCapabilities(data, true);
}

}  // namespace varnok::testkit
