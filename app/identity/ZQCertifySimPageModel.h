#pragma once
// One page of the certify screen: records of one kind, newest first, from every report backup. The
// archive leaves the title unset; the certify screen's view model names the page.
#include "app/baselib/KelvoBaseModel.h"
#include "app/baselib/ZQCertifySimItemModel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZQCertifySimPageModel : public JsonModelOf<ZQCertifySimPageModel, KelvoBaseModel> {
public:
    static const JsonSchema& schema();

    const std::vector<ZQCertifySimItemModelPtr>& items() const { return m_items; }
    void setItems(std::vector<ZQCertifySimItemModelPtr> v) { m_items = std::move(v); }
    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> v) { m_title = std::move(v); }

private:
    std::vector<ZQCertifySimItemModelPtr> m_items;
    std::optional<std::string> m_title;
};

using ZQCertifySimPageModelPtr = std::shared_ptr<ZQCertifySimPageModel>;
