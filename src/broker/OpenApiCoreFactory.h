#pragma once
// Who makes, owns and frees the broker sessions. The factory maps a broker type to the session class
// that serves it; the manager keeps at most one session per broker type, hands it out (making it on
// the first request) and frees the sessions of the brokers not in use. Main thread only.
//
// A broker session joins by its maker in the factory's table (OpenApiCoreFactory.cpp): a function of
// the server type that gives a new session made with NewOpenApiCore<T>(…). Until a broker's session is
// built its type has no maker and the factory answers nullptr. Tests install makers of their own in
// the current process context.
//
// Freeing a session (FreeOtherApiCores, or the end of the manager) runs its Shutdown(): the broker
// detaches it from every process-wide component in its UnloadLib while the whole object still
// exists, and a session that was current stops being current, even when somebody else still holds it.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "broker/OpenApiCore.h"

namespace varnok {

// Makes a new session of one broker type for a server type; nullptr when it cannot.
using TOpenApiCoreMaker = std::function<std::shared_ptr<TOpenApiCore>(TOpenApiServerType AOpenApiServerType)>;

class TOpenApiCoreFactory {
  public:
    // A new session of the broker type, owned by the caller; nullptr for a type outside the four and
    // for a broker whose session has no maker. What the session's construction throws reaches the
    // caller.
    static std::shared_ptr<TOpenApiCore> NewOpenApiCore(TOpenApiType AOpenApiType,
                                                        TOpenApiServerType AOpenApiServerType);
    // Replaces the maker of a broker type in the current process context (nullptr: no session).
    static void SetMaker(TOpenApiType AOpenApiType, TOpenApiCoreMaker AMaker);
    // The table's own maker of a broker type again.
    static void ResetMaker(TOpenApiType AOpenApiType);
};

class TOpenApiCoreMan {
  public:
    TOpenApiCoreMan() = default;
    // Frees the remaining sessions, the newest first.
    ~TOpenApiCoreMan();
    TOpenApiCoreMan(const TOpenApiCoreMan&) = delete;
    TOpenApiCoreMan& operator=(const TOpenApiCoreMan&) = delete;

    // The process-wide manager, made on first use.
    static TOpenApiCoreMan& Instance();

    // The session of the broker type, made by the factory when there is none; TOpenApiCommon then
    // names both types (a held session keeps the server type it was made with). nullptr, with nothing
    // stored or named, when the factory gives no session; what a construction throws reaches the
    // caller, with nothing stored. The caller makes it current when it means to.
    std::shared_ptr<TOpenApiCore> OpenApiCore(TOpenApiType AOpenApiType,
                                              TOpenApiServerType AOpenApiServerType);
    // Frees every session of another broker type, the newest first.
    void FreeOtherApiCores(TOpenApiType AOpenApiType);

    // The held session of the broker type; nullptr when none.
    std::shared_ptr<TOpenApiCore> Find(TOpenApiType AOpenApiType) const;
    size_t Count() const { return FList.size(); }

  private:
    // Keeps FDic in step with FList.
    void Added(const std::shared_ptr<TOpenApiCore>& ACore);
    void Removed(const std::shared_ptr<TOpenApiCore>& ACore);
    void Delete(size_t AIndex);

    std::vector<std::shared_ptr<TOpenApiCore>> FList;  // in the order made; owns them
    std::map<TOpenApiType, std::shared_ptr<TOpenApiCore>> FDic;
};

inline TOpenApiCoreMan& OpenApiCoreMan() {
    return TOpenApiCoreMan::Instance();
}

// The start-up's step after the service login: frees every session but the current one; with no
// current session it does nothing (not even make the manager).
void FreeOtherOpenApiCoresAtStartup();

}  // namespace varnok
