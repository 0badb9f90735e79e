#include "app/telemetry/ZQRequestLogCell.h"

#include "host/graphics/Color.h"
#include "host/graphics/Font.h"

#include <fmt/format.h>

using namespace host::ui;

ZQRequestLogCell::ZQRequestLogCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    m_summary = Label::create();
    m_summary->setFont(Font::boldSystem(13));
    m_summary->setTextColor(Color::fromRgb(0x333333));
    m_url = Label::create();
    m_url->setFont(Font::system(12));
    m_url->setTextColor(Color::fromRgb(0x5772FF));
    m_url->setNumberOfLines(2);
    m_body = Label::create();
    m_body->setFont(Font::system(11));
    m_body->setTextColor(Color::fromRgb(0x949CA2));
    m_body->setNumberOfLines(4);
    contentView().addSubview(m_summary);
    contentView().addSubview(m_url);
    contentView().addSubview(m_body);
}

void ZQRequestLogCell::setNetLog(const ZQNetLogInfoPtr& info)
{
    m_info = info;
    if (!info) {
        m_summary->setText("");
        m_url->setText("");
        m_body->setText("");
        return;
    }
    m_summary->setText(fmt::format("{}  {}  {:.0f} ms", info->method, info->statusCode, info->costTime));
    m_url->setText(info->url);
    m_body->setText(info->data.substr(0, 400));
    setNeedsLayout();
}

void ZQRequestLogCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = contentView().bounds().width() - 30;
    m_summary->setFrame({15, 10, width, 18});
    m_url->setFrame({15, 32, width, 34});
    m_body->setFrame({15, 70, width, 66});
}
