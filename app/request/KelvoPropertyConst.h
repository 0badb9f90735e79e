#pragma once
// Two constant tables of product properties: values to ignore per property, and the properties that
// are checked automatically.
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

class KelvoPropertyConst {
public:
    KelvoPropertyConst() = delete;

    // {"边框背板": ["有轻微使用痕迹"], "屏幕外观": ["屏幕有轻微划痕"]}.
    static nlohmann::json ignoreProperty();
    static std::vector<std::string> autoCheckAppArray();
};
