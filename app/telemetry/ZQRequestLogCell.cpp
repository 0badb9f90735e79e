/*
 * Builds and fills one row of the request log. The constructor puts six labels in the content
 * view, each with its own font, colour and accessibility identifier. setNetLog writes a record's
 * texts into them and asks for layout, and layoutSubviews places them at fixed offsets from a
 * 15-point margin.
 */
#include "app/telemetry/ZQRequestLogCell.h"

#include "host/graphics/Color.h"
#include "host/graphics/Font.h"

#include <fmt/format.h>

using namespace host::ui;

namespace {

// lines limits wrapping; only the URL label is given more than one line, and it gets three.
std::shared_ptr<Label> makeLabel(View& parent, const Font& font, std::uint32_t rgb, const char* id, int lines = 1)
{
    auto label = Label::create();
    label->setFont(font);
    label->setTextColor(Color::fromRgb(rgb));
    label->setNumberOfLines(lines);
    label->setAccessibilityIdentifier(id);
    parent.addSubview(label);
    return label;
}

} // namespace

ZQRequestLogCell::ZQRequestLogCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    auto& content = contentView();
    m_methodLabel = makeLabel(content, Font::boldSystem(15), 0x5772FF, "requestMethod");
    m_codeLabel = makeLabel(content, Font::boldSystem(15), 0x333333, "requestCode");
    m_timeLabel = makeLabel(content, Font::system(13), 0x949CA2, "requestTime");
    m_urlLabel = makeLabel(content, Font::system(13), 0x333333, "requestUrl", 3);
    m_reqSizeLabel = makeLabel(content, Font::system(12), 0x949CA2, "requestSize");
    m_responseLabel = makeLabel(content, Font::system(12), 0x949CA2, "responseSize");
}

void ZQRequestLogCell::setNetLog(const ZQNetLogInfoPtr& info)
{
    // A null record blanks every label, so a reused cell shows nothing of its previous row.
    if (!info) {
        for (auto* label : {&m_methodLabel, &m_urlLabel, &m_codeLabel, &m_timeLabel, &m_reqSizeLabel, &m_responseLabel})
            (*label)->setText("");
        return;
    }
    m_methodLabel->setText(info->method);
    m_urlLabel->setText(info->url);
    // Rounded to whole milliseconds: 12.6 becomes "13ms".
    m_timeLabel->setText(fmt::format("{:.0f}ms", info->costTime));
    m_codeLabel->setText(fmt::format("{}", info->statusCode));
    // Whole kilobytes of the response body, at least two digits ("%.2lu kb").
    m_responseLabel->setText(fmt::format("{:02} kb", info->data.size() / 1024));
    // Not measured: the list has always shown "1kb" here.
    m_reqSizeLabel->setText("1kb");
    setNeedsLayout();
}

void ZQRequestLogCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // width is the content width less a 15-point margin on each side. On a 375-point content view
    // it is 345, so the time label starts at 260 and each size label is 172.5 wide.
    const double width = contentView().bounds().width() - 30;
    m_methodLabel->setFrame({15, 12, 70, 20});
    m_codeLabel->setFrame({90, 12, 60, 20});
    m_timeLabel->setFrame({15 + width - 100, 12, 100, 20});
    m_timeLabel->setTextAlignment(TextAlignment::Right);
    m_urlLabel->setFrame({15, 40, width, 56});
    m_reqSizeLabel->setFrame({15, 108, width / 2, 20});
    m_responseLabel->setFrame({15 + width / 2, 108, width / 2, 20});
    m_responseLabel->setTextAlignment(TextAlignment::Right);
}
