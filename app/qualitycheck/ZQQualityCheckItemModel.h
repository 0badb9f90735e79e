#pragma once
// One row of the quality-check list: a test item and, read afresh from the stores on every call, its
// display status, result text, whether the row is hidden, whether the station ran it and whether the
// station can run it. Nothing is cached, so a result written by a test, the station or the run shows
// on the next read.
#include "app/core/BaseTestItem.h"
#include "host/foundation/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Display statuses.
inline constexpr std::uint64_t kQCStatusUntested = 0;
inline constexpr std::uint64_t kQCStatusChecking = 1;
inline constexpr std::uint64_t kQCStatusFinished = 2;
inline constexpr std::uint64_t kQCStatusUnable = 3;
inline constexpr std::uint64_t kQCStatusPassed = 4;
inline constexpr std::uint64_t kQCStatusFailed = 5;

class ZQQualityCheckItemModel : public host::Object {
public:
    explicit ZQQualityCheckItemModel(BaseTestItemPtr data = nullptr) : m_data(std::move(data)) {}
    static std::shared_ptr<ZQQualityCheckItemModel> initWithData(BaseTestItemPtr data)
    {
        return std::make_shared<ZQQualityCheckItemModel>(std::move(data));
    }

    const BaseTestItemPtr& data() const { return m_data; }
    // The item's title, taken on the first read and kept.
    const std::string& title();
    // The name the row shows. The business names its items in Chinese (the title): an operator who
    // reads another language gets the registry's title of the item in that language instead.
    std::string shownTitle();
    // The name of the stored result ("正常", "异常", ...; empty for a code without a name).
    std::string desc() const;
    // 1 while stored as under test; otherwise derived from the stored result code (never 2).
    std::uint64_t status() const;
    void setStatus(std::uint64_t status) { m_status = status; }
    std::uint64_t storedStatus() const { return m_status; }
    bool isRobotChecked() const;
    bool shouldHidden() const;
    bool isSupportTarvo() const;

    // The display status of a stored result code.
    static std::uint64_t statusForCode(std::int64_t code);
    // "<title>：<desc>"
    std::string description();

private:
    std::string jsonKey() const;

    BaseTestItemPtr m_data;
    std::optional<std::string> m_title;
    std::uint64_t m_status = kQCStatusUntested;
};

using ZQQualityCheckItemModelPtr = std::shared_ptr<ZQQualityCheckItemModel>;
