#pragma once
// The certify archive's record of a recorder test: the copy of the recording it left in tmp and its
// verdict. The recorder test screen sends one to "zq://backup/file/recorder"; the report screen later
// stamps it with the report number. It lives here, below the test screens that send it, rather than
// beside the archive in the identity library, which they cannot reach.
#include "app/baselib/KelvoBaseModel.h"

#include <memory>
#include <optional>
#include <string>

class ZQCertifyRecorderItemModel : public JsonModelOf<ZQCertifyRecorderItemModel, KelvoBaseModel> {
public:
    static const JsonSchema& schema();

    // Empty until a report backup stamps it.
    const std::optional<std::string>& reportNum() const { return m_reportNum; }
    void setReportNum(std::optional<std::string> v) { m_reportNum = std::move(v); }
    // The test passed.
    bool isSuccess() const { return m_isSuccess; }
    void setIsSuccess(bool v) { m_isSuccess = v; }
    // Local "MM-dd HH:mm:ss" of the record (no year).
    const std::optional<std::string>& time() const { return m_time; }
    void setTime(std::optional<std::string> v) { m_time = std::move(v); }
    // Absolute path of the copied recording; unset when the copy failed.
    const std::optional<std::string>& recoderFilePath() const { return m_recoderFilePath; }
    void setRecoderFilePath(std::optional<std::string> v) { m_recoderFilePath = std::move(v); }
    // Screen state of the certify page; false in every stored record.
    bool isPlaying() const { return m_isPlaying; }
    void setIsPlaying(bool v) { m_isPlaying = v; }

private:
    std::optional<std::string> m_reportNum;
    bool m_isSuccess = false;
    std::optional<std::string> m_time;
    std::optional<std::string> m_recoderFilePath;
    bool m_isPlaying = false;
};

using ZQCertifyRecorderItemModelPtr = std::shared_ptr<ZQCertifyRecorderItemModel>;
