#include "app/identity/IdentityClasses.h"

#include "app/identity/TestReportResultViewController.h"
#include "app/identity/Touch3DViewController.h"
#include "app/identity/WarrantyHolder.h"
#include "app/identity/ZQCertifyCellLooks.h"
#include "app/identity/ZQCertifyController.h"
#include "app/identity/ZQCertifyRecorderItemCell.h"
#include "app/identity/ZQCertifyReducer.h"
#include "app/identity/ZQCertifySimItemCell.h"
#include "app/identity/ZQCertifyTouchItemCell.h"
#include "app/identity/ZQDeviceInfoViewController.h"
#include "app/identity/ZQIMEIViewController.h"
#include "host/foundation/ClassRegistry.h"

void registerIdentityClasses()
{
    auto& registry = host::ClassRegistry::shared();
    registry.registerClass<TestReportResultViewController>("TestReportResultViewController", "screen");
    registry.registerClass<ZQIMEIViewController>("ZQIMEIViewController", "screen");
    registry.registerClass<Touch3DViewController>("Touch3DViewController", "screen");
    registry.registerClass<ZQDeviceInfoViewController>("ZQDeviceInfoViewController", "screen");
    // Settings opens the certify screen by name; its rows come from nibs of their own.
    registry.registerClass<ZQCertifyController>("ZQCertifyController", "screen");
    certifycell::registerRow<ZQCertifySimItemCell>("ZQCertifySimItemCell");
    certifycell::registerRow<ZQCertifyTouchItemCell>("ZQCertifyTouchItemCell");
    certifycell::registerRow<ZQCertifyRecorderItemCell>("ZQCertifyRecorderItemCell");
    WarrantyHolder::registerNib();
    // The certify archive's routes must be in the store before the launch notification starts them.
    ZQCertifyReducer::registerRoutes();
}
