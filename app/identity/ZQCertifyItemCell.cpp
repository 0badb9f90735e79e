/*
 * Builds the layout that every certify row shares. loadNibViews makes the panel, the three common
 * rows, the rows a subclass adds through loadRows, and then the button. awakeFromNib styles the
 * row, layoutSubviews frames the panel, rows and button on each layout, and bindRecord fills the
 * common values. The views are held weakly, so the view hierarchy owns them.
 */
#include "app/identity/ZQCertifyItemCell.h"

#include "app/core/LocalizedText.h"
#include "app/identity/ZQCertifyCellLooks.h"

#include <algorithm>

using namespace host::ui;

ZQCertifyItemCell::ZQCertifyItemCell(std::string className, std::string buttonIdentifier)
    : TableViewCell(TableViewCellStyle::Default, std::move(className)), m_buttonIdentifier(std::move(buttonIdentifier))
{
}

void ZQCertifyItemCell::loadNibViews()
{
    auto bg = certifycell::panel();
    contentView().addSubview(bg);
    // m_bgView must be set before addRow runs, because addRow puts the labels into the panel it
    // finds there.
    m_bgView = bg;
    m_reportNum = addRow(localizableText("报告编号"), "certify.reportNum");
    m_time = addRow(localizableText("检测时间"), "certify.time");
    m_status = addRow(localizableText("检测结果"), "certify.status");
    // Subclass rows are added after the three common ones, so m_rows lays them out below the
    // verdict.
    loadRows();
    auto button = Button::create();
    button->setAccessibilityIdentifier(m_buttonIdentifier);
    bg->addSubview(button);
    m_button = button;
    // Captured weakly so the button's block never keeps the cell alive.
    std::weak_ptr<ZQCertifyItemCell> weak = sharedAs<ZQCertifyItemCell>();
    button->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->buttonClicked();
    });
}

std::shared_ptr<Label> ZQCertifyItemCell::addRow(std::string_view caption, std::string identifier)
{
    auto bg = m_bgView.lock();
    auto captionLabel = certifycell::captionLabel(caption);
    auto value = certifycell::valueLabel();
    value->setAccessibilityIdentifier(std::move(identifier));
    if (bg) {
        bg->addSubview(captionLabel);
        bg->addSubview(value);
    }
    // The pair's order in m_rows is the order in which layoutSubviews places the rows.
    m_rows.emplace_back(captionLabel, value);
    return value;
}

void ZQCertifyItemCell::awakeFromNib()
{
    if (auto bg = m_bgView.lock()) {
        bg->layer()->setCornerRadius(4);
        bg->setClipsToBounds(true);
    }
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setBackgroundColor(Color::fromRgb(0xF7F7F7));
    contentView().setBackgroundColor(Color::fromRgb(0xF7F7F7));
}

void ZQCertifyItemCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    auto bg = m_bgView.lock();
    if (!bg)
        return;
    const Rect b = contentView().bounds();
    // The panel is inset 12 points left and right and 10 at the top, and is flush at the bottom; a
    // 375x210 content view gives a panel at 12,10 sized 351x200, and max(0, …) keeps a narrow row
    // from getting a negative size.
    bg->setFrame(Rect{12, 10, std::max(0.0, b.width() - 24), std::max(0.0, b.height() - 10)});
    std::vector<std::pair<Label*, Label*>> rows;
    for (const auto& [caption, value] : m_rows)
        rows.emplace_back(caption.lock().get(), value.lock().get());
    certifycell::layoutRows(rows, 15, rowsWidth(bg->bounds().width()));
    if (auto button = m_button.lock())
        button->setFrame(buttonFrame(bg->bounds()));
}

void ZQCertifyItemCell::bindRecord(const std::optional<std::string>& reportNum, const std::optional<std::string>& time,
                                   bool success)
{
    // A missing value shows as empty text.
    if (auto label = m_reportNum.lock())
        label->setText(reportNum.value_or(""));
    if (auto label = m_time.lock())
        label->setText(time.value_or(""));
    if (auto label = m_status.lock())
        certifycell::showStatus(*label, success);
}
