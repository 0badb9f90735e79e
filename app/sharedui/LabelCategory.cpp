/*
 * Keeps per-label text attributes in one store for each application environment: character and
 * line spacing, a keyword with its font and colour, and an underlined part. The setters only
 * record values. getLableRectWithMaxWidth is what reads them: it rebuilds the label's attributed
 * text from its current string and returns the size that fits a width. The change... methods work
 * apart from the store: they style the whole plain text directly and size the label to fit.
 */
#include "app/sharedui/LabelCategory.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/TextEncoding.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

using namespace host::ui;

namespace {

// The attributes of each label, held beside it: an entry counts only while its label lives (the
// weak reference tells a reused address from the label it was written for).
class LabelAttributeStore {
public:
    // An entry that is missing, or whose label is gone, or whose address now belongs to another
    // label, reads as default attributes.
    LabelAttributes get(const Label& label)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(&label);
        if (it == m_entries.end() || !belongs(it->second, label))
            return {};
        return it->second.attributes;
    }

    void update(Label& label, const std::function<void(LabelAttributes&)>& change)
    {
        std::lock_guard lock(m_mutex);
        // Expired entries are dropped on every write, so the map does not keep growing with labels
        // that no longer exist.
        prune();
        auto& entry = m_entries[&label];
        // A new or stale entry is reset and bound to this label before the change, so a new label
        // at a reused address never inherits old values.
        if (!belongs(entry, label)) {
            entry.attributes = {};
            // A label not owned by a shared_ptr gives an empty weak reference: get then always
            // returns defaults, and each update starts again from defaults.
            entry.owner = label.weak_from_this();
        }
        change(entry.attributes);
    }

private:
    struct Entry {
        std::weak_ptr<host::Object> owner;
        LabelAttributes attributes;
    };

    static bool belongs(const Entry& entry, const Label& label)
    {
        auto owner = entry.owner.lock();
        // Both sides are compared as host::Object pointers, because the owner is held as that
        // type.
        return owner && owner.get() == static_cast<const host::Object*>(&label);
    }

    void prune()
    {
        std::erase_if(m_entries, [](const auto& item) { return item.second.owner.expired(); });
    }

    std::mutex m_mutex;
    std::map<const Label*, Entry> m_entries;
};

// Fetched on every call, so each application environment has its own store.
LabelAttributeStore& store() { return host::AppEnvironment::current().singleton<LabelAttributeStore>(); }

// The UTF-16 range of the first occurrence of part in text.
std::optional<host::TextRange> firstOccurrence(const std::string& text, const std::string& part)
{
    // An empty part would match at offset 0, so it counts as no occurrence.
    if (part.empty())
        return std::nullopt;
    auto pos = text.find(part);
    if (pos == std::string::npos)
        return std::nullopt;
    // Byte offsets become UTF-16 counts to match the attributed string's ranges: in "é-tag", "tag"
    // is at byte 3 but at UTF-16 offset 2.
    return host::TextRange{host::TextEncoding::utf16Length(std::string_view(text).substr(0, pos)),
                           host::TextEncoding::utf16Length(part)};
}

} // namespace

LabelAttributes LabelCategory::attributes(const Label& label) { return store().get(label); }

void LabelCategory::update(Label& label, const std::function<void(LabelAttributes&)>& change)
{
    store().update(label, change);
}

float LabelCategory::characterSpace(const Label& label) { return static_cast<float>(attributes(label).characterSpace); }
float LabelCategory::lineSpace(const Label& label) { return static_cast<float>(attributes(label).lineSpace); }

void LabelCategory::setCharacterSpace(Label& label, double space)
{
    update(label, [&](LabelAttributes& a) { a.characterSpace = space; });
}

void LabelCategory::setLineSpace(Label& label, double space)
{
    update(label, [&](LabelAttributes& a) { a.lineSpace = space; });
}

void LabelCategory::setKeywords(Label& label, std::optional<std::string> keywords)
{
    update(label, [&](LabelAttributes& a) { a.keywords = std::move(keywords); });
}

void LabelCategory::setKeywordsFont(Label& label, std::optional<Font> font)
{
    update(label, [&](LabelAttributes& a) { a.keywordsFont = std::move(font); });
}

void LabelCategory::setKeywordsColor(Label& label, std::optional<Color> color)
{
    update(label, [&](LabelAttributes& a) { a.keywordsColor = color; });
}

void LabelCategory::setUnderlineStr(Label& label, std::optional<std::string> text)
{
    update(label, [&](LabelAttributes& a) { a.underlineStr = std::move(text); });
}

void LabelCategory::setUnderlineColor(Label& label, std::optional<Color> color)
{
    update(label, [&](LabelAttributes& a) { a.underlineColor = color; });
}

Size LabelCategory::getLableRectWithMaxWidth(Label& label, double maxWidth)
{
    const LabelAttributes attrs = attributes(label);
    // Uses the plain string of any existing attributed text, so styling from an earlier call is
    // rebuilt rather than stacked.
    const std::string text = label.attributedText() ? label.attributedText()->string() : label.text();
    TextAttributes base;
    base.font = label.font();
    AttributedString styled(text, base);
    const host::TextRange whole{0, styled.length()};

    // A line spacing of zero or less adds no paragraph style.
    if (attrs.lineSpace > 0) {
        ParagraphStyle paragraph;
        paragraph.alignment = label.textAlignment();
        paragraph.lineBreakMode = label.lineBreakMode();
        paragraph.lineSpacing = static_cast<float>(attrs.lineSpace);
        TextAttributes a;
        a.paragraphStyle = paragraph;
        styled.addAttributes(a, whole);
    }
    if (attrs.characterSpace > 0) {
        // The spacing is held as a signed 8-bit number of whole points.
        auto kern = static_cast<std::int8_t>(static_cast<int>(std::trunc(static_cast<float>(attrs.characterSpace))));
        TextAttributes a;
        // 2.7 truncates to 2 and 0.5 to 0, so spacing below one point adds no kern.
        a.kern = static_cast<double>(kern);
        styled.addAttributes(a, whole);
    }
    if (attrs.keywords) {
        // Only the first occurrence is styled; a keyword that is not found leaves the text
        // unstyled.
        if (auto range = firstOccurrence(text, *attrs.keywords)) {
            TextAttributes a;
            // A font or colour that is not set leaves the label's base value in place for the
            // keyword.
            if (attrs.keywordsFont)
                a.font = attrs.keywordsFont;
            if (attrs.keywordsColor)
                a.foregroundColor = attrs.keywordsColor;
            styled.addAttributes(a, *range);
        }
    }
    if (attrs.underlineStr) {
        if (auto range = firstOccurrence(text, *attrs.underlineStr)) {
            TextAttributes a;
            a.underlineStyle = UnderlineStyle::Single;
            if (attrs.underlineColor)
                a.underlineColor = attrs.underlineColor;
            styled.addAttributes(a, *range);
        }
    }
    // Measuring replaces the label's attributed text as a side effect.
    label.setAttributedText(styled);
    // The height is unbounded, so only the width limits wrapping.
    return label.sizeThatFits({maxWidth, kGreatestFiniteMagnitude});
}

void LabelCategory::changeLineSpaceForLabel(Label& label, double space)
{
    AttributedString styled(label.text());
    ParagraphStyle paragraph;
    // Always centres the text, whatever alignment the label had.
    paragraph.alignment = TextAlignment::Center;
    paragraph.lineSpacing = space;
    TextAttributes a;
    a.paragraphStyle = paragraph;
    styled.addAttributes(a, {0, styled.length()});
    label.setAttributedText(styled);
    // The label is resized to the new text, so any frame set earlier is replaced.
    label.sizeToFit();
}

void LabelCategory::changeWordSpaceForLabel(Label& label, double space)
{
    AttributedString styled(label.text());
    TextAttributes a;
    a.kern = space;
    a.paragraphStyle = ParagraphStyle{};
    styled.addAttributes(a, {0, styled.length()});
    label.setAttributedText(styled);
    label.sizeToFit();
}

void LabelCategory::changeSpaceForLabel(Label& label, double lineSpace, double wordSpace)
{
    // Rebuilt from the plain text every time, so earlier styling is dropped and both spacings are
    // set together.
    AttributedString styled(label.text());
    ParagraphStyle paragraph;
    paragraph.lineSpacing = lineSpace;
    TextAttributes a;
    a.kern = wordSpace;
    a.paragraphStyle = paragraph;
    styled.addAttributes(a, {0, styled.length()});
    label.setAttributedText(styled);
    label.sizeToFit();
}
