#pragma once
// Checks an operator number with the servers. The number travels encrypted and escaped.
#include "app/request/VeltraBaseApi.h"

#include <optional>
#include <string>

class GetEmployeeInfoApi : public VeltraBaseApi {
public:
    std::string requestUrl() override;
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    // YES for code 200 with "data"; "data.id" then replaces employeeId.
    bool saveResult() override;

    const std::string& employeeId() const { return m_employeeId; }
    void setEmployeeId(std::string id) { m_employeeId = std::move(id); }

    static std::string getSignWithParams(const nlohmann::json& params);

private:
    std::string m_employeeId;
};
