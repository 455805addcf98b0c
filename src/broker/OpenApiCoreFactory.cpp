/*
 * Builds broker sessions from a table of makers keyed by broker type, and keeps the finished ones
 * in a list with an index by type beside it. A request tries the index first; on a miss the
 * factory looks up and calls a maker, and the result is stored only when it reports the type that
 * was asked for. Freeing runs the other way: the session leaves the list, then the index, then the
 * current slot, and is shut down last. The maker table and the manager both come from
 * ContextOwned, so a maker set in one process context belongs to that context.
 */
#include "broker/OpenApiCoreFactory.h"

#include "broker/OpenApiCommon.h"
#include "broker/OpenApiDummy.h"
#include "broker/kiwoom/OpenApiKiwoom.h"
#include "broker/vuzizu/OpenApiVuzizu.h"
#include "foundation/ProcessContext.h"

namespace varnok {

namespace {

// Guards the table against values cast from outside the enum: without it, SetMaker and ResetMaker
// would add stray keys through operator[].
bool IsKnownType(TOpenApiType AOpenApiType) {
    const int ordinal = static_cast<int>(AOpenApiType);
    return ordinal >= 0 && ordinal <= kOpenApiTypeLast;
}

// The session class of each broker type.
TOpenApiCoreMaker DefaultMaker(TOpenApiType AOpenApiType) {
    switch (AOpenApiType) {
        case TOpenApiType::oatNone:
            return [](TOpenApiServerType AServerType) { return NewOpenApiCore<TOpenApiDummy>(AServerType); };
        case TOpenApiType::oatVuzizu:
            return [](TOpenApiServerType AServerType) { return NewOpenApiCore<TOpenApiVuzizu>(AServerType); };
        case TOpenApiType::oatKiwoom:
            return [](TOpenApiServerType AServerType) { return NewOpenApiCore<TOpenApiKiwoom>(AServerType); };
        // Leaving the switch gives an empty maker, which NewOpenApiCore answers with nullptr.
        case TOpenApiType::oatKyobo:
            break;
    }
    return nullptr;
}

struct TOpenApiCoreMakers {
    TOpenApiCoreMakers() {
        // Each known type gets an entry, even one whose maker is empty, so a lookup has to test
        // the maker as well as the key.
        for (int i = 0; i <= kOpenApiTypeLast; ++i) {
            const auto type = static_cast<TOpenApiType>(i);
            Makers[type] = DefaultMaker(type);
        }
    }
    std::map<TOpenApiType, TOpenApiCoreMaker> Makers;
};

TOpenApiCoreMakers& Makers() {
    return ContextOwned<TOpenApiCoreMakers>();
}

}  // namespace

// ---- factory ----

std::shared_ptr<TOpenApiCore> TOpenApiCoreFactory::NewOpenApiCore(TOpenApiType AOpenApiType,
                                                                  TOpenApiServerType AOpenApiServerType) {
    if (!IsKnownType(AOpenApiType)) return nullptr;
    const auto it = Makers().Makers.find(AOpenApiType);
    // Calling an empty std::function would throw, so a missing maker becomes nullptr here.
    if (it == Makers().Makers.end() || !it->second) return nullptr;
    // A copy: the maker may install makers itself.
    const TOpenApiCoreMaker maker = it->second;
    return maker(AOpenApiServerType);
}

void TOpenApiCoreFactory::SetMaker(TOpenApiType AOpenApiType, TOpenApiCoreMaker AMaker) {
    // Sessions the manager already holds stay as they are; the new maker counts from the next
    // creation.
    if (IsKnownType(AOpenApiType)) Makers().Makers[AOpenApiType] = std::move(AMaker);
}

void TOpenApiCoreFactory::ResetMaker(TOpenApiType AOpenApiType) {
    if (IsKnownType(AOpenApiType)) Makers().Makers[AOpenApiType] = DefaultMaker(AOpenApiType);
}

// ---- manager ----

TOpenApiCoreMan& TOpenApiCoreMan::Instance() {
    return ContextOwned<TOpenApiCoreMan>();
}

TOpenApiCoreMan::~TOpenApiCoreMan() {
    while (!FList.empty()) Delete(FList.size() - 1);
}

std::shared_ptr<TOpenApiCore> TOpenApiCoreMan::OpenApiCore(TOpenApiType AOpenApiType,
                                                           TOpenApiServerType AOpenApiServerType) {
    std::shared_ptr<TOpenApiCore> core = Find(AOpenApiType);
    if (!core) {
        core = TOpenApiCoreFactory::NewOpenApiCore(AOpenApiType, AOpenApiServerType);
        if (!core) {
            MyDebug().DebugOutput("TOpenApiCoreMan.OpenApiCore|no session for the broker type|%d",
                                  {static_cast<int>(AOpenApiType)}, false, true, "Error");
            return nullptr;
        }
        if (core->OpenApiType() != AOpenApiType) {
            // Stored under its own type it would break the one-session-per-type rule.
            MyDebug().DebugOutput("TOpenApiCoreMan.OpenApiCore|the session made for %d serves %d",
                                  {static_cast<int>(AOpenApiType), static_cast<int>(core->OpenApiType())},
                                  false, true, "Error");
            // The rejected session is in neither FList nor FDic, so Delete would never reach it
            // and it has to be shut down here.
            core->Shutdown();
            return nullptr;
        }
        FList.push_back(core);
        Added(core);
    }
    TOpenApiCommon& common = TOpenApiCommon::Instance();
    common.SetOpenApiType(AOpenApiType);
    common.SetOpenApiServerType(AOpenApiServerType);
    return core;
}

void TOpenApiCoreMan::FreeOtherApiCores(TOpenApiType AOpenApiType) {
    // The test comes before the decrement, so three sessions are visited as 2, 1, 0 and the
    // unsigned index ends cleanly. The bound is checked again because freeing one session may
    // shrink the list further.
    for (size_t i = FList.size(); i-- > 0;)
        if (i < FList.size() && FList[i]->OpenApiType() != AOpenApiType) Delete(i);
}

std::shared_ptr<TOpenApiCore> TOpenApiCoreMan::Find(TOpenApiType AOpenApiType) const {
    const auto it = FDic.find(AOpenApiType);
    return it == FDic.end() ? nullptr : it->second;
}

void TOpenApiCoreMan::Added(const std::shared_ptr<TOpenApiCore>& ACore) {
    FDic[ACore->OpenApiType()] = ACore;
}

void TOpenApiCoreMan::Removed(const std::shared_ptr<TOpenApiCore>& ACore) {
    // The pointer is compared too, so another session indexed under the same type keeps its entry.
    if (const auto it = FDic.find(ACore->OpenApiType()); it != FDic.end() && it->second == ACore)
        FDic.erase(it);
    // A freed session is no longer current, even while a screen still holds it.
    if (const auto current = CurrentOpenApiCore(); current && current.get() == ACore.get())
        SetCurrentOpenApiCore(nullptr);
    ACore->Shutdown();
}

void TOpenApiCoreMan::Delete(size_t AIndex) {
    // The local reference keeps the session alive through Removed, while the list no longer shows
    // it to code that runs during the shutdown.
    std::shared_ptr<TOpenApiCore> core = std::move(FList[AIndex]);
    FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(AIndex));
    RunLogged("TOpenApiCoreMan.Free", [&] { Removed(core); });
    // The last reference goes here unless somebody else still holds the session.
    core.reset();
}

void FreeOtherOpenApiCoresAtStartup() {
    if (const auto core = CurrentCore()) TOpenApiCoreMan::Instance().FreeOtherApiCores(core->OpenApiType());
}

}  // namespace varnok
