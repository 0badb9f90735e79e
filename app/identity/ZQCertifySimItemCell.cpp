/*
 * Fills a SIM row. loadRows adds the card and carrier labels. bind writes the shared record
 * fields, the card state in one of two colours, the carrier name (empty when unknown) and the
 * screenshot.
 */
#include "app/identity/ZQCertifySimItemCell.h"

#include "app/core/LocalizedText.h"
#include "app/sharedui/ZQBundle.h"

using namespace host::ui;

// The screenshot button's box in the panel: 110 x 240.
ZQCertifySimItemCell::ZQCertifySimItemCell() : ZQCertifyScreenshotItemCell("ZQCertifySimItemCell", Size{110, 240}) {}

void ZQCertifySimItemCell::loadRows()
{
    m_hasSimCard = addRow(localizableText("SIM卡"), "certify.hasSimCard");
    m_operatorType = addRow(localizableText("运营商"), "certify.operatorType");
}

void ZQCertifySimItemCell::bind(const ZQCertifySimItemModelPtr& model)
{
    m_model = model;
    // A null model is stored and nothing else changes, so the labels keep what they showed.
    if (!model)
        return;
    bindRecord(model->reportNum(), model->time(), model->isSuccess());
    if (auto label = m_hasSimCard.lock()) {
        label->setText(ZQLocalized(model->hasSimCard() ? "已插卡" : "未插卡"));
        label->setTextColor(Color::fromRgb(model->hasSimCard() ? 0x06C66C : 0xFF6B6B));
    }
    if (auto label = m_operatorType.lock())
        label->setText(model->carrierName().value_or(""));
    bindScreenshot(model->screenShotFilePath());
}
