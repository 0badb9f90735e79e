#pragma once
// The certify archive's record of a SIM card: a screenshot with the card's and the carrier's facts,
// one per IMEI in the archive ("zq://backup/file/screenshot/simcard").
#include "app/baselib/KelvoBaseModel.h"

#include <memory>
#include <optional>
#include <string>

class ZQCertifySimItemModel : public JsonModelOf<ZQCertifySimItemModel, KelvoBaseModel> {
public:
    static const JsonSchema& schema();

    // Empty until a report backup stamps it.
    const std::optional<std::string>& reportNum() const { return m_reportNum; }
    void setReportNum(std::optional<std::string> v) { m_reportNum = std::move(v); }
    const std::optional<std::string>& imei() const { return m_imei; }
    void setImei(std::optional<std::string> v) { m_imei = std::move(v); }
    // Absolute path of the screenshot.
    const std::optional<std::string>& screenShotFilePath() const { return m_screenShotFilePath; }
    void setScreenShotFilePath(std::optional<std::string> v) { m_screenShotFilePath = std::move(v); }
    // Local "MM-dd HH:mm:ss" of the record (no year).
    const std::optional<std::string>& time() const { return m_time; }
    void setTime(std::optional<std::string> v) { m_time = std::move(v); }
    // A card was inserted.
    bool hasSimCard() const { return m_hasSimCard; }
    void setHasSimCard(bool v) { m_hasSimCard = v; }
    // The test passed.
    bool isSuccess() const { return m_isSuccess; }
    void setIsSuccess(bool v) { m_isSuccess = v; }
    const std::optional<std::string>& carrierName() const { return m_carrierName; }
    void setCarrierName(std::optional<std::string> v) { m_carrierName = std::move(v); }

private:
    std::optional<std::string> m_reportNum;
    std::optional<std::string> m_imei;
    std::optional<std::string> m_screenShotFilePath;
    std::optional<std::string> m_time;
    bool m_hasSimCard = false;
    bool m_isSuccess = false;
    std::optional<std::string> m_carrierName;
};

using ZQCertifySimItemModelPtr = std::shared_ptr<ZQCertifySimItemModel>;
