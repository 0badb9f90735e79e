#pragma once
// The certify archive's record of a touch-grid test: the JPEG of the finished grid in tmp and its
// verdict. The touch-grid screen sends one to "zq://backup/file/screenshot/screenTouch". It lives here,
// below the test screens that send it, rather than beside the archive in the identity library.
#include "app/baselib/KelvoBaseModel.h"

#include <memory>
#include <optional>
#include <string>

class ZQCertifyTouchItemModel : public JsonModelOf<ZQCertifyTouchItemModel, KelvoBaseModel> {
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
    // The test passed.
    bool isSuccess() const { return m_isSuccess; }
    void setIsSuccess(bool v) { m_isSuccess = v; }

private:
    std::optional<std::string> m_reportNum;
    std::optional<std::string> m_imei;
    std::optional<std::string> m_screenShotFilePath;
    std::optional<std::string> m_time;
    bool m_isSuccess = false;
};

using ZQCertifyTouchItemModelPtr = std::shared_ptr<ZQCertifyTouchItemModel>;
