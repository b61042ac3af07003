#include "testing/print_hold.h"

#include <atomic>

#include "gdi/printer.h"

namespace gdi {
namespace {

std::atomic<DeliveryHook> deliveryHook{nullptr};

class Hold final : public PrintListener {
public:
    void MakingDocument() override {
        if (DeliveryHook hook = deliveryHook) hook();
    }
};

}  // namespace

void SetDeliveryHook(DeliveryHook hook) {
    static Hold hold;  // lives until the process ends, as a listener must
    deliveryHook = hook;
    SetPrintListener(hook ? &hold : nullptr);
}

}  // namespace gdi
