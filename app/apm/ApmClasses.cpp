/*
 * Makes KQApmProtocol creatable by name, filed under the "interceptor" category.
 */
#include "app/apm/ApmClasses.h"

#include "app/apm/KQApmProtocol.h"
#include "host/foundation/ClassRegistry.h"

void registerApmClasses()
{
    host::ClassRegistry::shared().registerClass<KQApmProtocol>("KQApmProtocol", "interceptor");
}
