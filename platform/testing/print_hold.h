// Holding a print job on its way, for tests that act while it runs: the
// hook is called by EndDoc's errand before it makes the document.
#pragma once

namespace gdi {

using DeliveryHook = void (*)();
void SetDeliveryHook(DeliveryHook hook);  // null for none

}  // namespace gdi
