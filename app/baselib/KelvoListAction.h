#pragma once
// What travels between a list's views and view models: action records (the base library's answer
// records, told apart by actionType: 2 for the screen, 3 for the table view model) through subjects.
#include "app/baselib/KelvoDispatchAction.h"
#include "host/foundation/Signal.h"

#include <memory>

using KelvoActionSubject = host::Subject<KelvoDispatchActionPtr>;
using KelvoActionSubjectPtr = std::shared_ptr<KelvoActionSubject>;

inline constexpr std::uint64_t kKelvoListActionForController = 2;
inline constexpr std::uint64_t kKelvoListActionForViewModel = 3;
