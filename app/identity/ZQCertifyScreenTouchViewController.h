#pragma once
// The touch page of the certify screen: the touch-grid records of every report, newest first; a
// screenshot opens the preview.
#include "app/identity/ZQCertifyPageController.h"
#include "app/identity/ZQCertifyTouchItemCell.h"
#include "app/identity/ZQCertifyTouchPageModel.h"

class ZQCertifyScreenTouchViewController
    : public ZQCertifyPageControllerOf<ZQCertifyTouchPageModel, ZQCertifyTouchItemCell> {
public:
    static constexpr double kRowHeight = 210;

    ZQCertifyScreenTouchViewController() : ZQCertifyPageControllerOf("ZQCertifyTouchItemCell", kRowHeight) {}

protected:
    void setRowAction(ZQCertifyTouchItemCell& cell) override { cell.setPreviewBlock(screenshotPreview()); }
};
