// Each case of the shell's tests starts as the program does: every window layer's rows are in its
// context's catalogue before the case asks for a window; a case replaces the rows it records.
#include <memory>

#include "kit/Kit.h"
#include "shell/MainFormOpeners.h"
#include "uikit/FormCatalogue.h"

namespace {

[[maybe_unused]] const bool kWindowRowsAdded =
    (varnok::testkit::AddFreshContextSetUp([]() -> std::shared_ptr<void> {
         varnok::AddWindowRows(varnok::FormCatalogue());
         return nullptr;
     }),
     true);

}  // namespace
