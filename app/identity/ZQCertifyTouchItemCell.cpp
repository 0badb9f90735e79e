#include "app/identity/ZQCertifyTouchItemCell.h"

#include "app/baselib/KelvoImageCategory.h"
#include "app/identity/ZQCertifyCellLooks.h"
#include "app/sharedui/ZQBundle.h"
#include "host/graphics/ImageCodec.h"

#include <algorithm>

using namespace host::ui;

namespace {

// The screenshot button's box in the panel.
constexpr double kPreviewWidth = 80;
constexpr double kPreviewHeight = 170;

} // namespace

ZQCertifyTouchItemCell::ZQCertifyTouchItemCell() : TableViewCell(TableViewCellStyle::Default, "ZQCertifyTouchItemCell") {}

void ZQCertifyTouchItemCell::loadNibViews()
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
    auto preview = Button::create();
    preview->setAccessibilityIdentifier("certify.preview");
    bg->addSubview(preview);
    m_preview = preview;
    std::weak_ptr<ZQCertifyTouchItemCell> weak = sharedAs<ZQCertifyTouchItemCell>();
    preview->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->previewBtnClick();
    });
}

void ZQCertifyTouchItemCell::awakeFromNib()
{
    if (auto bg = m_bgView.lock()) {
        bg->layer()->setCornerRadius(4);
        bg->setClipsToBounds(true);
    }
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setBackgroundColor(Color::fromRgb(0xF7F7F7));
    contentView().setBackgroundColor(Color::fromRgb(0xF7F7F7));
}

void ZQCertifyTouchItemCell::layoutSubviews()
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

void ZQCertifyTouchItemCell::bind(const ZQCertifyTouchItemModelPtr& model)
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
    // A missing file or one that is not an image leaves the row without a picture: the placeholder
    // shows and a tap previews nothing.
    m_image = model->screenShotFilePath() ? imageFromFile(*model->screenShotFilePath()) : nullptr;
    ImagePtr shown = KelvoImageCategory::imageNamedInBundleForClass("preview_holder", "ZQCertifyTouchItemCell");
    if (m_image && m_image->width() > 0 && m_image->height() > 0) {
        // The same picture at a scale that fits the button's box.
        const double scale = std::max(m_image->width() / kPreviewWidth, m_image->height() / kPreviewHeight);
        shown = imageFromFile(*model->screenShotFilePath(), std::max(scale, 1e-3));
    }
    if (auto button = m_preview.lock())
        button->setImage(shown);
}

void ZQCertifyTouchItemCell::previewBtnClick()
{
    if (m_previewBlock)
        m_previewBlock(m_image);
}
