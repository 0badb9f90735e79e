#include "app/identity/ZQCertifyRecorderItemCell.h"

#include "app/baselib/KelvoImageCategory.h"
#include "app/identity/ZQCertifyCellLooks.h"
#include "app/sharedui/ZQBundle.h"
#include "host/graphics/ImageCodec.h"

#include <algorithm>

using namespace host::ui;

ZQCertifyRecorderItemCell::ZQCertifyRecorderItemCell() : TableViewCell(TableViewCellStyle::Default, "ZQCertifyRecorderItemCell") {}

void ZQCertifyRecorderItemCell::loadNibViews()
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
    auto play = Button::create();
    play->setAccessibilityIdentifier("certify.play");
    bg->addSubview(play);
    m_play = play;
    std::weak_ptr<ZQCertifyRecorderItemCell> weak = sharedAs<ZQCertifyRecorderItemCell>();
    play->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->playBtnClick();
    });
}

void ZQCertifyRecorderItemCell::awakeFromNib()
{
    if (auto bg = m_bgView.lock()) {
        bg->layer()->setCornerRadius(4);
        bg->setClipsToBounds(true);
    }
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setBackgroundColor(Color::fromRgb(0xF7F7F7));
    contentView().setBackgroundColor(Color::fromRgb(0xF7F7F7));
}

void ZQCertifyRecorderItemCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    auto bg = m_bgView.lock();
    if (!bg)
        return;
    const Rect b = contentView().bounds();
    bg->setFrame(Rect{12, 10, std::max(0.0, b.width() - 24), std::max(0.0, b.height() - 10)});
    const double width = bg->bounds().width();
    const double rowsWidth = width;
    std::vector<std::pair<Label*, Label*>> rows;
    for (const auto& [caption, value] : m_rows)
        rows.emplace_back(caption.lock().get(), value.lock().get());
    certifycell::layoutRows(rows, 15, rowsWidth);
    if (auto button = m_play.lock())
        button->setFrame(Rect{(width - 60) / 2, 15 + 30 * 3 + 10, 60, 60});
}

void ZQCertifyRecorderItemCell::bind(const ZQCertifyRecorderItemModelPtr& model)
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
    if (auto button = m_play.lock())
        button->setImage(KelvoImageCategory::imageNamedInBundleForClass(model->isPlaying() ? "recorder_pause1" : "recorder_play",
                                                                        "ZQCertifyRecorderItemCell"));
}

void ZQCertifyRecorderItemCell::playBtnClick()
{
    if (m_playBlock)
        m_playBlock(m_model.lock());
}
