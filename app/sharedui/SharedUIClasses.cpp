/*
 * Adds the three shared screens to the class registry under their class names, all in the "screen"
 * group, so they can be created from a name.
 */
#include "app/sharedui/SharedUIClasses.h"

#include "app/sharedui/InquiryWebViewController.h"
#include "app/sharedui/ZQBaseUIViewController.h"
#include "app/sharedui/ZQBaseViewController.h"
#include "host/foundation/ClassRegistry.h"

void registerSharedUIClasses()
{
    auto& registry = host::ClassRegistry::shared();
    registry.registerClass<ZQBaseViewController>("ZQBaseViewController", "screen");
    registry.registerClass<ZQBaseUIViewController>("ZQBaseUIViewController", "screen");
    registry.registerClass<InquiryWebViewController>("InquiryWebViewController", "screen");
}
