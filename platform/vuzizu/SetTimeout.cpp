// The one export that the library's variant for the binding's tests lacks: the variant links the
// library's code without this file.
#include "VuzizuAPI.h"

int VuzizuSetTimeout(int nInterval);

extern "C" int YOA_SetTimeout(int nInterval) {
    return VuzizuSetTimeout(nInterval);
}
