/*
 * Takes the shared instance from the process context, which owns it.
 */
#include "broker/OpenApiCommon.h"

#include "foundation/ProcessContext.h"

namespace varnok {

TOpenApiCommon& TOpenApiCommon::Instance() {
    return ContextOwned<TOpenApiCommon>();
}

}  // namespace varnok
