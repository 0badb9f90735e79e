#pragma once
// The home screen's tiles: quality check and screen display always, the station and mirror tiles
// when the channel switches them on, and the availability checks of the two station tiles.
#include "app/shell/ZQHomeFunctionItemModel.h"
#include "host/foundation/Object.h"

#include <functional>
#include <memory>
#include <vector>

class VeltraBaseApi;

class ZQHomeViewModel : public host::Object {
public:
    // Builds the tiles from the channel switches of this moment.
    ZQHomeViewModel();

    std::vector<ZQHomeFunctionItemModelPtr>& functionItems() { return m_functionItems; }
    void setFunctionItems(std::vector<ZQHomeFunctionItemModelPtr> items) { m_functionItems = std::move(items); }

    // Station support for the stored product: tiles of type 2 go to checking, begin is called, then
    // the answer sets them available / unavailable (or network-failed) and completion is called.
    void checkRebotSupport(std::function<void()> completion, std::function<void()> begin);
    // The same for the mirror device and the tiles of type 4.
    void checkMirrorSupport(std::function<void()> completion, std::function<void()> begin);
    void changeItemWithType(std::int32_t type, std::int32_t status);

    // Whether the channel switch holds "1" (read afresh from the stored version information).
    static bool hasTarvoEntry();
    static bool hasMirrorEntry();

private:
    // Puts the tiles of type to checking, calls begin, starts api and sets the tiles from its answer.
    void checkSupport(std::int32_t type, const std::shared_ptr<VeltraBaseApi>& api, std::function<void()> completion,
                      std::function<void()> begin);

    std::vector<ZQHomeFunctionItemModelPtr> m_functionItems;
};
