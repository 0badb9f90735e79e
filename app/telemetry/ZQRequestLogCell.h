#pragma once
// One row of the request log, 145 points high: the method and status code with the time taken on the
// first line, the URL below, then the request's and the response's sizes.
#include "app/telemetry/ZQNetLogInfo.h"
#include "host/ui/Label.h"
#include "host/ui/TableViewCell.h"

#include <memory>

class ZQRequestLogCell : public host::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ZQRequestLogCell";
    static constexpr double kRowHeight = 145;

    ZQRequestLogCell(host::ui::TableViewCellStyle style, std::string reuseIdentifier);

    // Fills the six labels; the record is not kept.
    void setNetLog(const ZQNetLogInfoPtr& info);

    const std::shared_ptr<host::ui::Label>& methodLabel() const { return m_methodLabel; }
    const std::shared_ptr<host::ui::Label>& urlLabel() const { return m_urlLabel; }
    const std::shared_ptr<host::ui::Label>& codeLabel() const { return m_codeLabel; }
    const std::shared_ptr<host::ui::Label>& timeLabel() const { return m_timeLabel; }
    const std::shared_ptr<host::ui::Label>& reqSizeLabel() const { return m_reqSizeLabel; }
    const std::shared_ptr<host::ui::Label>& responseLabel() const { return m_responseLabel; }

    void layoutSubviews() override;

private:
    std::shared_ptr<host::ui::Label> m_methodLabel;
    std::shared_ptr<host::ui::Label> m_urlLabel;
    std::shared_ptr<host::ui::Label> m_codeLabel;
    std::shared_ptr<host::ui::Label> m_timeLabel;
    std::shared_ptr<host::ui::Label> m_reqSizeLabel;
    std::shared_ptr<host::ui::Label> m_responseLabel;
};
