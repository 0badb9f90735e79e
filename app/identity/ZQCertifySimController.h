#pragma once
// One SIM page of the certify screen: the records of one IMEI, newest first; a screenshot opens the
// preview.
#include "app/identity/ZQCertifyPageController.h"
#include "app/identity/ZQCertifySimItemCell.h"
#include "app/identity/ZQCertifySimPageModel.h"

class ZQCertifySimController : public ZQCertifyPageControllerOf<ZQCertifySimPageModel, ZQCertifySimItemCell> {
public:
    static constexpr double kRowHeight = 305;

    ZQCertifySimController() : ZQCertifyPageControllerOf("ZQCertifySimItemCell", kRowHeight) {}

protected:
    void setRowAction(ZQCertifySimItemCell& cell) override { cell.setPreviewBlock(screenshotPreview()); }
};
