/*
 * Registers ZQQualityCheckController with the class registry under its own name, in the "screen"
 * group.
 */
#include "app/qualitycheck/QualityCheckClasses.h"

#include "app/qualitycheck/ZQQualityCheckController.h"
#include "host/foundation/ClassRegistry.h"

void registerQualityCheckClasses()
{
    host::ClassRegistry::shared().registerClass<ZQQualityCheckController>("ZQQualityCheckController", "screen");
}
