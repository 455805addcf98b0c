#pragma once
// The files' rights as a user meets them, for the settings cases of a file without rights.

#include <cstdint>

namespace varnok::testkit {

// While it lives, the files' rights hold for the calling thread as they hold for a user, also when the
// tests run as root (who otherwise reads and writes any file): a case of a file without read rights
// meets them. Only this thread's override of the rights is set aside; it comes back afterwards.
class UserFileRights {
  public:
    UserFileRights();
    ~UserFileRights();
    UserFileRights(const UserFileRights&) = delete;
    UserFileRights& operator=(const UserFileRights&) = delete;

  private:
    uint32_t FEffective = 0;
    bool FChanged = false;
};

}  // namespace varnok::testkit
