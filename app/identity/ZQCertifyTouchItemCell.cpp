/*
 * Fills a touch row with the record's number, time and verdict, and puts its screenshot in an 80 x
 * 170 box.
 */
#include "app/identity/ZQCertifyTouchItemCell.h"

using namespace host::ui;

// The screenshot button's box in the panel: 80 x 170.
ZQCertifyTouchItemCell::ZQCertifyTouchItemCell() : ZQCertifyScreenshotItemCell("ZQCertifyTouchItemCell", Size{80, 170}) {}

void ZQCertifyTouchItemCell::bind(const ZQCertifyTouchItemModelPtr& model)
{
    m_model = model;
    // A null model only replaces the stored model.
    if (!model)
        return;
    bindRecord(model->reportNum(), model->time(), model->isSuccess());
    bindScreenshot(model->screenShotFilePath());
}
