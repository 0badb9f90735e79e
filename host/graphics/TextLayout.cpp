/*
 * Lays out and draws attributed text with pango on cairo. Each thread keeps its own font map and
 * context, which env() refreshes when registerFontFile bumps a shared generation counter. build()
 * turns an AttributedString plus Options into a pango layout: it sets the base font from the
 * leading attributes and converts run attributes from UTF-16 ranges to UTF-8 byte offsets. It
 * applies wrapping and a line limit taken from numberOfLines and maxHeight, and records the shown
 * lines' width, height and first baseline. measure() reports those figures, and draw() renders the
 * same layout line by line.
 */
#include "host/graphics/TextLayout.h"

#include "host/foundation/TextEncoding.h"
#include "host/graphics/GraphicsContext.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>

namespace host::ui {

namespace {

constexpr const char* kCjkFamily = "WenQuanYi Zen Hei";

// ASCII-only lowercasing. The cast to unsigned char keeps bytes above 127 from reaching tolower as
// negative values.
std::string lower(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// rfind anchored at position 0 can only match there, so this is a prefix test.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// One pango context per thread (views live on the main thread; image rendering may happen elsewhere).
struct PangoEnv {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    cairo_font_options_t* options = nullptr;

    // Built once per thread by env(). Every layout made on this context shares these options, so
    // measurements agree with what is drawn.
    PangoEnv()
    {
        map = pango_cairo_font_map_new();
        context = pango_font_map_create_context(map);
        options = cairo_font_options_create();
        // Unhinted metrics: a text measures the same at every scale it is drawn at.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        // Grey antialiasing, not subpixel, so text drawn over any background or into images has no
        // colour fringes.
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        configure(context);
    }
    // Released in reverse order of creation; the context was made from the map.
    ~PangoEnv()
    {
        cairo_font_options_destroy(options);
        g_object_unref(context);
        g_object_unref(map);
    }
    void configure(PangoContext* ctx) const
    {
        pango_cairo_context_set_font_options(ctx, options);
        pango_cairo_context_set_resolution(ctx, 72.0); // 1 pt = 1 unit of user space
        // The language steers pango's font and shaping choices for every layout on this context.
        PangoLanguage* lang = pango_language_from_string("zh-cn");
        pango_context_set_language(ctx, lang);
    }
    // Lets a fontconfig-based map reread its configuration, so newly added application fonts
    // become visible, then invalidates cached context state.
    void fontsChanged()
    {
        if (PANGO_IS_FC_FONT_MAP(map))
            pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
        pango_context_changed(context);
    }
};

// Incremented by registerFontFile. Each thread compares it against the last value it saw in env().
std::atomic<int> s_fontGeneration{0};

// The first call on a thread creates the env and only records the generation; fontsChanged runs
// only for an env that already existed when the counter moved. The thread_local pointer destroys
// the env when its thread ends.
PangoEnv& env()
{
    thread_local std::unique_ptr<PangoEnv> e;
    thread_local int generation = -1;
    if (!e)
        e = std::make_unique<PangoEnv>();
    if (generation != s_fontGeneration) {
        if (generation != -1)
            e->fontsChanged();
        generation = s_fontGeneration;
    }
    return *e;
}

// The caller owns and must free the returned description. Italic is inferred from the name,
// case-insensitively. A size of 0 or less falls back to the label size, and an absolute size keeps
// 1 unit equal to 1 point.
PangoFontDescription* describe(const Font& font)
{
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, TextLayout::familyFor(font.name).c_str());
    pango_font_description_set_weight(d, static_cast<PangoWeight>(font.cssWeight()));
    std::string n = lower(font.name);
    if (n.find("italic") != std::string::npos || n.find("oblique") != std::string::npos)
        pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
    double size = font.size > 0 ? font.size : Font::kLabelFontSize;
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    return d;
}

// Maps a 0...1 component to 0...65535, clamped first. Example: 0.5 gives 32767.5, which rounds to
// 32768.
guint16 c16(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

// Thick has no separate mapping here and is drawn as a single underline.
PangoUnderline toPango(UnderlineStyle s)
{
    switch (s) {
    case UnderlineStyle::None: return PANGO_UNDERLINE_NONE;
    case UnderlineStyle::Single: return PANGO_UNDERLINE_SINGLE;
    case UnderlineStyle::Thick: return PANGO_UNDERLINE_SINGLE;
    case UnderlineStyle::Double: return PANGO_UNDERLINE_DOUBLE;
    }
    return PANGO_UNDERLINE_SINGLE;
}

// Owns the PangoLayout. The shown* fields and firstBaseline describe only the lines kept after the
// line limit, so shownLines is never more than totalLines.
struct Layout {
    PangoLayout* layout = nullptr;
    int shownLines = 0;
    int totalLines = 0;
    bool truncated = false;
    double shownHeight = 0;
    double shownWidth = 0;
    double firstBaseline = 0;
    // Copied from the effective paragraph style so draw() can align each line.
    TextAlignment alignment = TextAlignment::Left;
    ~Layout()
    {
        if (layout)
            g_object_unref(layout);
    }
};

bool isTruncating(LineBreakMode m)
{
    return m == LineBreakMode::TruncatingTail || m == LineBreakMode::TruncatingHead || m == LineBreakMode::TruncatingMiddle;
}

void build(Layout& out, PangoContext* ctx, const AttributedString& text, const TextLayout::Options& o)
{
    const std::string& s = text.string();
    PangoLayout* layout = pango_layout_new(ctx);
    out.layout = layout;
    // The explicit length passes the whole string to pango, not just the part before an embedded
    // NUL.
    pango_layout_set_text(layout, s.c_str(), static_cast<int>(s.size()));

    // The layout-wide font comes from the first run's font when it has one, else from the options.
    // The description is freed right away because the layout keeps its own copy.
    TextAttributes lead = text.leadingAttributes();
    Font baseFont = lead.font.value_or(o.defaultFont);
    PangoFontDescription* base = describe(baseFont);
    pango_layout_set_font_description(layout, base);
    pango_font_description_free(base);

    ParagraphStyle para;
    para.alignment = o.alignment;
    para.lineBreakMode = o.lineBreakMode;
    // A leading paragraph style replaces the options' alignment and line break mode as a whole,
    // not field by field.
    if (lead.paragraphStyle) {
        para = *lead.paragraphStyle;
    }
    out.alignment = para.alignment;
    LineBreakMode mode = para.lineBreakMode;

    PangoAttrList* attrs = pango_attr_list_new();
    for (const auto& run : text.runs()) {
        // Runs carry UTF-16 ranges but pango indexes UTF-8 bytes. Example: after "é" (one UTF-16
        // unit, two bytes), a run at location 1 starts at byte 2.
        guint start = static_cast<guint>(host::TextEncoding::utf8OffsetOfUtf16(s, run.range.location));
        guint end = static_cast<guint>(host::TextEncoding::utf8OffsetOfUtf16(s, run.range.end()));
        // Stamps each attribute with the run's byte range. The list takes the attribute over on
        // insert.
        auto add = [&](PangoAttribute* a) {
            a->start_index = start;
            a->end_index = end;
            pango_attr_list_insert(attrs, a);
        };
        const auto& a = run.attributes;
        if (a.font) {
            PangoFontDescription* d = describe(*a.font);
            add(pango_attr_font_desc_new(d));
            pango_font_description_free(d);
        }
        if (a.foregroundColor) {
            add(pango_attr_foreground_new(c16(a.foregroundColor->r), c16(a.foregroundColor->g), c16(a.foregroundColor->b)));
            // Alpha is kept at 1 or more of 65535, so a zero alpha is never passed to pango.
            add(pango_attr_foreground_alpha_new(std::max<guint16>(1, c16(a.foregroundColor->a))));
        }
        // A clear background adds no attribute at all.
        if (a.backgroundColor && !a.backgroundColor->isClear()) {
            add(pango_attr_background_new(c16(a.backgroundColor->r), c16(a.backgroundColor->g), c16(a.backgroundColor->b)));
            add(pango_attr_background_alpha_new(std::max<guint16>(1, c16(a.backgroundColor->a))));
        }
        // Kerning is in points, scaled to pango units. A zero value adds nothing.
        if (a.kern && *a.kern != 0)
            add(pango_attr_letter_spacing_new(static_cast<int>(std::lround(*a.kern * PANGO_SCALE))));
        if (a.underlineStyle && *a.underlineStyle != UnderlineStyle::None) {
            add(pango_attr_underline_new(toPango(*a.underlineStyle)));
            if (a.underlineColor)
                add(pango_attr_underline_color_new(c16(a.underlineColor->r), c16(a.underlineColor->g), c16(a.underlineColor->b)));
        }
        // Every style other than None gives the same single strikethrough.
        if (a.strikethroughStyle && *a.strikethroughStyle != UnderlineStyle::None)
            add(pango_attr_strikethrough_new(TRUE));
        if (a.baselineOffset && *a.baselineOffset != 0)
            add(pango_attr_rise_new(static_cast<int>(std::lround(*a.baselineOffset * PANGO_SCALE))));
    }
    // The layout holds its own reference to the list, so the local one is dropped.
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);

    if (para.lineSpacing > 0)
        pango_layout_set_spacing(layout, static_cast<int>(std::lround(para.lineSpacing * PANGO_SCALE)));
    if (para.alignment == TextAlignment::Justified)
        pango_layout_set_justify(layout, TRUE);

    // Zero, negative and huge widths count as unlimited. The default kGreatestFiniteMagnitude
    // gives width -1, so nothing wraps.
    bool finiteWidth = o.maxWidth > 0 && o.maxWidth < kGreatestFiniteMagnitude / 2;
    if (finiteWidth) {
        pango_layout_set_width(layout, static_cast<int>(std::floor(o.maxWidth * PANGO_SCALE)));
        // Only CharWrapping may break anywhere. Every other mode wraps at words and falls back to
        // characters for a word wider than the line.
        pango_layout_set_wrap(layout, mode == LineBreakMode::CharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    } else {
        pango_layout_set_width(layout, -1);
    }

    // A limit of 0 means no line limit.
    int limit = o.numberOfLines > 0 ? o.numberOfLines : 0;
    // Lines beyond a finite height are dropped as well.
    bool finiteHeight = o.maxHeight > 0 && o.maxHeight < kGreatestFiniteMagnitude / 2;
    // Counts lines whose bottom lies within maxHeight, with 0.01 of slack for rounding, and keeps
    // at least one. Example: 20-point lines with maxHeight 50 end at 20, 40 and 60, so 2 fit; with
    // numberOfLines 0 and three lines, limit becomes 2.
    if (finiteHeight) {
        PangoLayoutIter* it = pango_layout_get_iter(layout);
        int fitting = 0;
        do {
            int y0, y1;
            pango_layout_iter_get_line_yrange(it, &y0, &y1);
            if (double(y1) / PANGO_SCALE <= o.maxHeight + 0.01)
                ++fitting;
            else
                break;
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        fitting = std::max(fitting, 1);
        if (limit == 0 || fitting < limit)
            limit = pango_layout_get_line_count(layout) > fitting ? fitting : limit;
    }

    // An ellipsis is added only with a finite width and a truncating mode; pango reads a negative
    // height as a line count. Otherwise the extra lines stay in the layout and are simply neither
    // measured nor drawn.
    if (limit > 0 && isTruncating(mode) && finiteWidth) {
        PangoEllipsizeMode e = mode == LineBreakMode::TruncatingHead     ? PANGO_ELLIPSIZE_START
                               : mode == LineBreakMode::TruncatingMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                         : PANGO_ELLIPSIZE_END;
        pango_layout_set_ellipsize(layout, e);
        pango_layout_set_height(layout, -limit);
    }

    // Counted after ellipsizing, so truncated also relies on pango_layout_is_ellipsized when the
    // limit has already shortened the layout.
    out.totalLines = pango_layout_get_line_count(layout);
    out.shownLines = limit > 0 ? std::min(limit, out.totalLines) : out.totalLines;
    out.truncated = pango_layout_is_ellipsized(layout) || out.shownLines < out.totalLines;

    // Width is the widest shown line's logical width, and bottom is the last shown line's lower
    // edge.
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    int index = 0;
    double width = 0, bottom = 0;
    do {
        if (index >= out.shownLines)
            break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        int y0, y1;
        pango_layout_iter_get_line_yrange(it, &y0, &y1);
        width = std::max(width, double(logical.width) / PANGO_SCALE);
        bottom = double(y1) / PANGO_SCALE;
        if (index == 0)
            out.firstBaseline = double(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
        ++index;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    // Pango gives an empty text one line with a height, so the size is forced to zero here.
    if (s.empty())
        width = 0;
    out.shownWidth = width;
    out.shownHeight = s.empty() ? 0 : bottom;
}

} // namespace

// Apple-style system names and the empty name map to the CJK family. The "helveticaneue" tests
// come before plain "helvetica", which would otherwise catch them. Other names keep the part
// before the first dash, e.g. "Foo-Bold" gives "Foo".
std::string TextLayout::familyFor(const std::string& name)
{
    std::string n = lower(name);
    if (n.empty() || startsWith(n, "pingfang") || startsWith(n, ".sf") || startsWith(n, "sfui") ||
        startsWith(n, "sf pro") || startsWith(n, "system") || startsWith(n, "heiti") || startsWith(n, "stheiti") ||
        startsWith(n, "helveticaneue") || startsWith(n, "helvetica neue"))
        return kCjkFamily;
    if (startsWith(n, "helvetica") || startsWith(n, "arial") || startsWith(n, "avenir") || startsWith(n, "verdana"))
        return "DejaVu Sans";
    if (startsWith(n, "courier") || startsWith(n, "menlo") || startsWith(n, "monaco"))
        return "DejaVu Sans Mono";
    if (startsWith(n, "georgia") || startsWith(n, "times"))
        return "DejaVu Serif";
    // Application fonts (the icon font) and anything else: the family as named, fontconfig falls back.
    auto dash = name.find('-');
    return dash == std::string::npos ? name : name.substr(0, dash);
}

// On success the generation is bumped, so each thread's env refreshes before its next layout. A
// failure changes nothing.
bool TextLayout::registerFontFile(const std::string& path)
{
    FcConfig* config = FcConfigGetCurrent();
    if (!config)
        return false;
    if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())))
        return false;
    ++s_fontGeneration;
    return true;
}

// lineCount is 0 for empty text even though pango still reports one line.
TextLayout::Metrics TextLayout::measure(const AttributedString& text, const Options& options)
{
    Layout l;
    build(l, env().context, text, options);
    Metrics m;
    m.size = {l.shownWidth, l.shownHeight};
    m.lineCount = text.empty() ? 0 : l.shownLines;
    m.truncated = l.truncated;
    m.firstBaseline = l.firstBaseline;
    return m;
}

// Word wrapping is not a truncating mode, so lines beyond numberOfLines are dropped without an
// ellipsis.
Size TextLayout::size(const std::string& text, const Font& font, double maxWidth, int numberOfLines)
{
    TextLayout::Options o;
    o.defaultFont = font;
    o.maxWidth = maxWidth;
    o.numberOfLines = numberOfLines;
    o.lineBreakMode = LineBreakMode::WordWrapping;
    return measure(AttributedString(text), o).size;
}

// Each line is placed at its own baseline within the layout. rect's height does not clip anything;
// only options.maxHeight and numberOfLines limit the lines.
void TextLayout::draw(GraphicsContext& gc, const AttributedString& text, const Rect& rect, const Options& options)
{
    if (text.empty())
        return;
    cairo_t* cr = gc.cairo();
    PangoEnv& e = env();
    Layout l;
    build(l, e.context, text, options);
    // The layout was made on the shared measuring context; drawing through it keeps positions identical.
    cairo_save(cr);
    const Color& c = options.defaultColor;
    // The default colour is multiplied by the context's alpha. Runs with their own foreground
    // colour override it.
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * gc.alpha());
    PangoLayoutIter* it = pango_layout_get_iter(l.layout);
    int index = 0;
    double factor = 0;
    // Natural, Left and Justified all use factor 0 and start at the left edge.
    switch (l.alignment) {
    case TextAlignment::Center: factor = 0.5; break;
    case TextAlignment::Right: factor = 1; break;
    default: factor = 0; break;
    }
    do {
        if (index >= l.shownLines)
            break;
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        double lineWidth = double(logical.width) / PANGO_SCALE;
        double baseline = double(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
        double x = rect.x() + (rect.width() - lineWidth) * factor - double(logical.x) / PANGO_SCALE;
        // Left-aligned lines start exactly at rect.x and ignore the logical offset.
        if (factor == 0)
            x = rect.x();
        cairo_move_to(cr, x, rect.y() + baseline);
        pango_cairo_show_layout_line(cr, line);
        ++index;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    cairo_restore(cr);
}

// "Ag" gives a line with both an ascender and a descender. The caller's Layout owns the pango
// layout built here.
static Layout& metricsLayout(const Font& font, Layout& l)
{
    TextLayout::Options o;
    o.defaultFont = font;
    build(l, env().context, AttributedString("Ag"), o);
    return l;
}

double TextLayout::lineHeight(const Font& font)
{
    Layout l;
    return metricsLayout(font, l).shownHeight;
}

double TextLayout::ascender(const Font& font)
{
    Layout l;
    return metricsLayout(font, l).firstBaseline;
}

// The descent is the line's full height minus the first baseline.
double TextLayout::descender(const Font& font)
{
    Layout l;
    metricsLayout(font, l);
    return l.shownHeight - l.firstBaseline;
}

} // namespace host::ui
