#pragma once
// Deep copies of collections of models: each model is rebuilt from its JSON form by its own class;
// one that cannot be rebuilt is kept as the same object. (Dictionaries and arrays of plain values are
// nlohmann::json values here, whose copies are deep already.)
#include "app/core/JsonModel.h"

#include <map>
#include <string>
#include <vector>

std::vector<JsonModelPtr> kelvoDeepCopy(const std::vector<JsonModelPtr>& models);
std::map<std::string, JsonModelPtr> kelvoDeepCopy(const std::map<std::string, JsonModelPtr>& models);
