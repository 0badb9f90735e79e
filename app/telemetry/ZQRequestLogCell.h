#pragma once
// One row of the request log: method, status and time on the first line, the URL below, then the
// start of the response body.
#include "app/telemetry/ZQNetLogInfo.h"
#include "host/ui/Label.h"
#include "host/ui/TableViewCell.h"

#include <memory>

class ZQRequestLogCell : public host::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ZQRequestLogCell";
    static constexpr double kRowHeight = 145;

    ZQRequestLogCell(host::ui::TableViewCellStyle style, std::string reuseIdentifier);

    void setNetLog(const ZQNetLogInfoPtr& info);
    const ZQNetLogInfoPtr& netLog() const { return m_info; }

    host::ui::Label& summaryLabel() { return *m_summary; }
    host::ui::Label& urlLabel() { return *m_url; }
    host::ui::Label& bodyLabel() { return *m_body; }

    void layoutSubviews() override;

private:
    ZQNetLogInfoPtr m_info;
    std::shared_ptr<host::ui::Label> m_summary;
    std::shared_ptr<host::ui::Label> m_url;
    std::shared_ptr<host::ui::Label> m_body;
};
