/*
 * Registers ZQDownloader with the shared host::ClassRegistry under the name "ZQDownloader" and the
 * text "service".
 */
#include "app/request/RequestClasses.h"

#include "app/request/ZQDownloader.h"
#include "host/foundation/ClassRegistry.h"

void registerRequestClasses()
{
    auto& registry = host::ClassRegistry::shared();
    registry.registerClass<ZQDownloader>("ZQDownloader", "service");
}
