#pragma once
// The station's notice at the end of an inspection (the "data" of command 10008): how the phone
// behaves afterwards and what the report screen shows. Every property is optional; copy() gives the
// report flow its own model.
#include "app/core/JsonModel.h"

#include <optional>
#include <string>

class ZQRobotNotiModel : public JsonModelOf<ZQRobotNotiModel> {
public:
    static const JsonSchema& schema();

    // "color": the colour text the report screen shows.
    const std::optional<std::string>& colorHex() const { return m_colorHex; }
    void setColorHex(std::optional<std::string> value) { m_colorHex = std::move(value); }
    const std::optional<std::string>& modelName() const { return m_modelName; }
    void setModelName(std::optional<std::string> value) { m_modelName = std::move(value); }
    const std::optional<std::string>& orderNo() const { return m_orderNo; }
    void setOrderNo(std::optional<std::string> value) { m_orderNo = std::move(value); }
    // "needShunt"
    bool isNeedShunt() const { return m_isNeedShunt; }
    void setIsNeedShunt(bool value) { m_isNeedShunt = value; }
    // "stayBright": keep the screen awake after the inspection.
    bool isStayBright() const { return m_isStayBright; }
    void setIsStayBright(bool value) { m_isStayBright = value; }

private:
    std::optional<std::string> m_colorHex;
    std::optional<std::string> m_modelName;
    std::optional<std::string> m_orderNo;
    bool m_isNeedShunt = false;
    bool m_isStayBright = false;
};

using ZQRobotNotiModelPtr = std::shared_ptr<ZQRobotNotiModel>;
