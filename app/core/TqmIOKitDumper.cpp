#include "app/core/TqmIOKitDumper.h"

#include "host/device/Handset.h"
#include "host/device/RegistryEntry.h"
#include "host/foundation/TextEncoding.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

using host::device::RegistryEntry;
using host::device::RegistryValue;

// A registry call that failed; the dump unwinds to dumpIOKitTree, which reports it once.
struct RegistryFailure {
    std::string reason;
};

// A registry text as the dump shows it: the characters that Mac OS Roman has, "" for a text with any
// other character (the registry gives its texts to the dump in that encoding).
std::string romanText(const std::string& utf8)
{
    return host::TextEncoding::utf8ToMacRoman(utf8) ? utf8 : std::string();
}

// A byte of a data value written as a character: its Mac OS Roman character, so that the text stays
// valid UTF-8 where a raw byte above 0x7F would not be.
void appendByte(std::string& out, std::uint8_t byte)
{
    if (byte < 0x80)
        out += static_cast<char>(byte);
    else
        out += host::TextEncoding::macRomanToUtf8(std::string(1, static_cast<char>(byte)));
}

bool looksLikeText(const std::vector<std::uint8_t>& bytes)
{
    std::size_t printable = 0, symbols = 0, i = 0;
    bool inRun = false;
    while (i < bytes.size()) {
        const auto b = bytes[i];
        if (b == 0) {
            if (inRun) {
                inRun = false;
                ++i;
                continue;
            }
            // Padding: zeros to the end, or up to a byte that ends the scan short of the end.
            while (i < bytes.size() && bytes[i] == 0)
                ++i;
            break;
        }
        if (b >= 0x20 && b <= 0x7E)
            ++printable;
        else if (b >= 0x80 && b <= 0xFE)
            ++symbols;
        else
            break;
        inRun = true;
        ++i;
    }
    return i == bytes.size() && printable > 0 && bytes.size() > 1 && symbols <= printable / 4;
}

std::string renderData(const std::vector<std::uint8_t>& bytes)
{
    std::string out = "<";
    if (looksLikeText(bytes)) {
        bool open = false;
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const auto b = bytes[k];
            if (b == 0) {
                if (!open)
                    break;
                out += '"';
                open = false;
                continue;
            }
            if (!open) {
                if (k != 0)
                    out += ',';
                out += '"';
                open = true;
            }
            appendByte(out, b);
        }
        if (open)
            out += '"';
    } else {
        char hex[3];
        for (auto b : bytes) {
            std::snprintf(hex, sizeof hex, "%02x", b);
            out += hex;
        }
    }
    return out + ">";
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += ',';
        out += parts[i];
    }
    return out;
}

std::vector<std::string> renderEntries(const RegistryValue& dictionary)
{
    std::vector<std::string> lines;
    const auto& keys = dictionary.keys();
    const auto& values = dictionary.elements();
    for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i)
        lines.push_back(romanText(keys[i]) + " = " + TqmIOKitDumper::renderValue(values[i]));
    return lines;
}

} // namespace

std::string TqmIOKitDumper::renderValue(const RegistryValue& value)
{
    using Kind = RegistryValue::Kind;
    std::vector<std::string> parts;
    switch (value.kind()) {
    case Kind::Array:
        for (const auto& element : value.elements())
            parts.push_back(renderValue(element));
        return "(" + joined(parts) + ")";
    case Kind::Boolean: return value.boolValue() ? "Yes" : "No";
    case Kind::Data: return renderData(value.bytes());
    case Kind::Dictionary: return "{" + joined(renderEntries(value)) + "}";
    case Kind::Number: {
        if (!value.isInteger())
            return "<Nan>";
        char text[32];
        std::snprintf(text, sizeof text, "%" PRId64, value.integerValue());
        return text;
    }
    case Kind::Set:
        for (const auto& element : value.elements())
            parts.push_back(renderValue(element));
        return "[" + joined(parts) + "]";
    case Kind::String: return romanText(value.stringValue());
    case Kind::Unknown: break;
    }
    return "<unknown object>";
}

std::shared_ptr<TqmIOKitNodeInfo> TqmIOKitDumper::dumpIOKitTree()
{
    try {
        auto root = host::device::Handset::current().registryRoot();
        if (!root)
            throw RegistryFailure{"can't obtain I/O Kit's root service"};
        return _scan(nullptr, *root, TqmIOKitScanOptions{});
    } catch (const RegistryFailure& failure) {
        std::fprintf(stderr, "ioreg: error: %s.\n", failure.reason.c_str());
        return nullptr;
    }
}

std::shared_ptr<TqmIOKitNodeInfo> TqmIOKitDumper::_scan(const std::shared_ptr<TqmIOKitNodeInfo>& parent,
                                                        const RegistryEntry& service, TqmIOKitScanOptions options)
{
    if (!service.childrenReadable)
        throw RegistryFailure{"can't obtain children"};
    auto node = _showService(service, parent, options);
    // A child whose node cannot be made is dropped with its subtree; the subtree is still walked, so
    // a failure below it still ends the dump.
    for (const auto& child : service.children) {
        if (!child)
            continue;
        auto childNode = _scan(node, *child, options);
        if (node)
            node->addChild(std::move(childNode));
    }
    return node;
}

std::shared_ptr<TqmIOKitNodeInfo> TqmIOKitDumper::_showService(const RegistryEntry& service,
                                                               const std::shared_ptr<TqmIOKitNodeInfo>& parent,
                                                               TqmIOKitScanOptions options)
{
    if (!service.name)
        return nullptr;
    std::vector<std::string> properties;
    if (options.entryName && std::strcmp(options.entryName, service.name->c_str()) == 0)
        options.flags |= TqmIOKitScanOptions::kCollectProperties;
    if (options.flags & TqmIOKitScanOptions::kCollectProperties) {
        if (!service.propertiesReadable)
            throw RegistryFailure{"can't obtain properties"};
        if (service.properties.kind() != RegistryValue::Kind::Dictionary)
            throw RegistryFailure{""};
        properties = renderEntries(service.properties);
    }
    return TqmIOKitNodeInfo::initWithParent(parent, *service.name, std::move(properties));
}
