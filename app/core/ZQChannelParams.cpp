/*
 * Declares, once, how the channel-switch JSON maps onto the members, each key optional, and
 * decides when a switch is on. The schema is a function-local static, built on first use and
 * shared afterwards; "_TarvoExt" is filled from the JSON key "TarvoExt".
 */
#include "app/core/ZQChannelParams.h"

#include <algorithm>

const JsonSchema& ZQChannelParams::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .optionalField("isBlockBySIM", &ZQChannelParams::m_isBlockBySIM)
                                    .optionalField("hasTarvoEntry", &ZQChannelParams::m_hasTarvoEntry)
                                    .optionalField("hasMirrorEntry", &ZQChannelParams::m_hasMirrorEntry)
                                    .optionalField("_TarvoExt", &ZQChannelParams::m_tarvoExt, "TarvoExt")
                                    .optionalField("canSelectDetectionItems", &ZQChannelParams::m_canSelectDetectionItems)
                                    .optionalField("iCloud", &ZQChannelParams::m_iCloud)
                                    .optionalField("checkTessaro", &ZQChannelParams::m_checkTessaro)
                                    .optionalField("isQRCode", &ZQChannelParams::m_isQRCode)
                                    .optionalField("source", &ZQChannelParams::m_source);
    return s;
}

bool ZQChannelParams::isOn(const Switch& value)
{
    // On only when the array exists and holds the exact text "1" anywhere: ["0","1"] is on, while
    // an absent array, [] or ["true"] is off.
    return value && std::find(value->begin(), value->end(), "1") != value->end();
}
