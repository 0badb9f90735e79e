#pragma once
// The channel's feature switches from the version information. Every property is an array of texts;
// a switch is on when its array holds the text "1" (anything else, or no array, is off). The
// channel-parameter check walks the properties in declaration order, so the order below is fixed.
#include "app/core/JsonModel.h"

#include <optional>
#include <string>
#include <vector>

class ZQChannelParams : public JsonModelOf<ZQChannelParams> {
public:
    using Switch = std::optional<std::vector<std::string>>;

    static const JsonSchema& schema();

    // True when the array holds "1".
    static bool isOn(const Switch& value);

    const Switch& isBlockBySIM() const { return m_isBlockBySIM; }
    void setIsBlockBySIM(Switch v) { m_isBlockBySIM = std::move(v); }
    const Switch& hasTarvoEntry() const { return m_hasTarvoEntry; }
    void setHasTarvoEntry(Switch v) { m_hasTarvoEntry = std::move(v); }
    const Switch& hasMirrorEntry() const { return m_hasMirrorEntry; }
    void setHasMirrorEntry(Switch v) { m_hasMirrorEntry = std::move(v); }
    // Property "_TarvoExt", JSON key "TarvoExt": keys of the items the quality-check list hides.
    const Switch& tarvoExt() const { return m_tarvoExt; }
    void setTarvoExt(Switch v) { m_tarvoExt = std::move(v); }
    const Switch& canSelectDetectionItems() const { return m_canSelectDetectionItems; }
    void setCanSelectDetectionItems(Switch v) { m_canSelectDetectionItems = std::move(v); }
    const Switch& iCloud() const { return m_iCloud; }
    void setICloud(Switch v) { m_iCloud = std::move(v); }
    const Switch& checkTessaro() const { return m_checkTessaro; }
    void setCheckTessaro(Switch v) { m_checkTessaro = std::move(v); }
    const Switch& isQRCode() const { return m_isQRCode; }
    void setIsQRCode(Switch v) { m_isQRCode = std::move(v); }
    // Coverage source ids; exactly one element gives the coverage source id.
    const Switch& source() const { return m_source; }
    void setSource(Switch v) { m_source = std::move(v); }

private:
    Switch m_isBlockBySIM;
    Switch m_hasTarvoEntry;
    Switch m_hasMirrorEntry;
    Switch m_tarvoExt;
    Switch m_canSelectDetectionItems;
    Switch m_iCloud;
    Switch m_checkTessaro;
    Switch m_isQRCode;
    Switch m_source;
};

using ZQChannelParamsPtr = std::shared_ptr<ZQChannelParams>;
