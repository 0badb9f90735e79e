#include "app/identity/ZQCertifySimItemCell.h"

#include "app/baselib/KelvoImageCategory.h"
#include "app/identity/ZQCertifyCellLooks.h"
#include "app/sharedui/ZQBundle.h"
#include "host/graphics/ImageCodec.h"

#include <algorithm>

using namespace host::ui;

namespace {

// The screenshot button's box in the panel.
constexpr double kPreviewWidth = 110;
constexpr double kPreviewHeight = 240;

} // namespace

ZQCertifySimItemCell::ZQCertifySimItemCell() : TableViewCell(TableViewCellStyle::Default, "ZQCertifySimItemCell") {}

void ZQCertifySimItemCell::loadNibViews()
{
    auto bg = certifycell::panel();
    contentView().addSubview(bg);
    m_bgView = bg;
    auto reportNumCaption = certifycell::captionLabel("报告编号");
    bg->addSubview(reportNumCaption);
    auto reportNum = certifycell::valueLabel();
    reportNum->setAccessibilityIdentifier("certify.reportNum");
    bg->addSubview(reportNum);
    m_reportNum = reportNum;
    m_rows.emplace_back(reportNumCaption, reportNum);
    auto timeCaption = certifycell::captionLabel("检测时间");
    bg->addSubview(timeCaption);
    auto time = certifycell::valueLabel();
    time->setAccessibilityIdentifier("certify.time");
    bg->addSubview(time);
    m_time = time;
    m_rows.emplace_back(timeCaption, time);
    auto statusCaption = certifycell::captionLabel("检测结果");
    bg->addSubview(statusCaption);
    auto status = certifycell::valueLabel();
    status->setAccessibilityIdentifier("certify.status");
    bg->addSubview(status);
    m_status = status;
    m_rows.emplace_back(statusCaption, status);
    auto hasSimCardCaption = certifycell::captionLabel("SIM卡");
    bg->addSubview(hasSimCardCaption);
    auto hasSimCard = certifycell::valueLabel();
    hasSimCard->setAccessibilityIdentifier("certify.hasSimCard");
    bg->addSubview(hasSimCard);
    m_hasSimCard = hasSimCard;
    m_rows.emplace_back(hasSimCardCaption, hasSimCard);
    auto operatorTypeCaption = certifycell::captionLabel("运营商");
    bg->addSubview(operatorTypeCaption);
    auto operatorType = certifycell::valueLabel();
    operatorType->setAccessibilityIdentifier("certify.operatorType");
    bg->addSubview(operatorType);
    m_operatorType = operatorType;
    m_rows.emplace_back(operatorTypeCaption, operatorType);
    auto preview = Button::create();
    preview->setAccessibilityIdentifier("certify.preview");
    bg->addSubview(preview);
    m_preview = preview;
    std::weak_ptr<ZQCertifySimItemCell> weak = sharedAs<ZQCertifySimItemCell>();
    preview->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->previewBtnClick();
    });
}

void ZQCertifySimItemCell::awakeFromNib()
{
    if (auto bg = m_bgView.lock()) {
        bg->layer()->setCornerRadius(4);
        bg->setClipsToBounds(true);
    }
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setBackgroundColor(Color::fromRgb(0xF7F7F7));
    contentView().setBackgroundColor(Color::fromRgb(0xF7F7F7));
}

void ZQCertifySimItemCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    auto bg = m_bgView.lock();
    if (!bg)
        return;
    const Rect b = contentView().bounds();
    bg->setFrame(Rect{12, 10, std::max(0.0, b.width() - 24), std::max(0.0, b.height() - 10)});
    const double width = bg->bounds().width();
    const double rowsWidth = std::max(0.0, width - kPreviewWidth - 15);
    std::vector<std::pair<Label*, Label*>> rows;
    for (const auto& [caption, value] : m_rows)
        rows.emplace_back(caption.lock().get(), value.lock().get());
    certifycell::layoutRows(rows, 15, rowsWidth);
    if (auto button = m_preview.lock())
        button->setFrame(Rect{width - kPreviewWidth - 15, (bg->bounds().height() - kPreviewHeight) / 2, kPreviewWidth,
                               kPreviewHeight});
}

void ZQCertifySimItemCell::bind(const ZQCertifySimItemModelPtr& model)
{
    m_model = model;
    if (!model)
        return;
    if (auto label = m_reportNum.lock())
        label->setText(model->reportNum().value_or(""));
    if (auto label = m_time.lock())
        label->setText(model->time().value_or(""));
    if (auto label = m_status.lock())
        certifycell::showStatus(*label, model->isSuccess());
    if (auto label = m_hasSimCard.lock()) {
        label->setText(ZQLocalized(model->hasSimCard() ? "已插卡" : "未插卡"));
        label->setTextColor(Color::fromRgb(model->hasSimCard() ? 0x06C66C : 0xFF6B6B));
    }
    if (auto label = m_operatorType.lock())
        label->setText(model->carrierName().value_or(""));
    // A missing file or one that is not an image leaves the row without a picture: the placeholder
    // shows and a tap previews nothing.
    m_image = model->screenShotFilePath() ? imageFromFile(*model->screenShotFilePath()) : nullptr;
    ImagePtr shown = KelvoImageCategory::imageNamedInBundleForClass("preview_holder", "ZQCertifySimItemCell");
    if (m_image && m_image->width() > 0 && m_image->height() > 0) {
        // The same picture at a scale that fits the button's box.
        const double scale = std::max(m_image->width() / kPreviewWidth, m_image->height() / kPreviewHeight);
        shown = imageFromFile(*model->screenShotFilePath(), std::max(scale, 1e-3));
    }
    if (auto button = m_preview.lock())
        button->setImage(shown);
}

void ZQCertifySimItemCell::previewBtnClick()
{
    if (m_previewBlock)
        m_previewBlock(m_image);
}
