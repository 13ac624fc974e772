// A family registry document: accepted whole or not at all, then each app's release block read.
#include <algorithm>

#include "link/velk_registry.h"
#include "link/velk_update.h"
#include "qt_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VelkRegistry *registry = VelkRegistry::instance();
    registry->reset();
    const QList<VelkApp> before = registry->apps();
    if (registry->apply(fuzzText(data, size))) {
        const QList<VelkApp> &apps = registry->apps();
        // An accepted document always leaves this app in the family.
        if (apps.size() < 2 || std::none_of(apps.begin(), apps.end(), [](const VelkApp &a) { return a.id == u"shop"; }))
            __builtin_trap();
        for (const VelkApp &app : apps) {
            (void)velkOffer(app, 0, {}, false);
            (void)velkOffer(app, 0, {}, true);
            (void)app.webUrl();
        }
    } else if (registry->apps().size() != before.size()) {
        __builtin_trap(); // a rejected document changes nothing
    }
    return 0;
}
