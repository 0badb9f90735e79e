/*
 * Paints the simulated camera's picture with cairo. drawSharp lays down a wall, colour patches, a
 * grey wedge, fine lines, the camera's name and a frame counter, all enlarged by the zoom. Over
 * these it puts any held code on a white card and any lens spots. draw clips to the frame, turns
 * it black for a black lens, and softens it for a blurred lens or a focus cycle by painting it
 * small and enlarging it. It then lightens or darkens it by the scene's light. render wraps the
 * caller's BGRA buffer so that draw paints straight into it.
 */
#include "host/media/CaptureScene.h"

#include "host/graphics/Barcode.h"
#include "host/graphics/QRCode.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host::media {

namespace {

using device::LensFault;

// A grey code image (0 dark, 255 light) as an opaque cairo surface, one pixel per module.
cairo_surface_t* codeSurface(const device::HandsetCapture::HeldCode& code)
{
    using S = device::HandsetCapture::CodeSymbology;
    using B = ui::Barcode::Symbology;
    auto draw = [&]() -> ErrorOr<ui::Image> {
        switch (code.symbology) {
        case S::QRCode: return ui::QRCode::modules(code.text, ui::QRCode::ErrorCorrection::M, 4);
        case S::Code128: return ui::Barcode::code128Modules(code.text, 1, ui::Barcode::kQuietZone);
        case S::UPCE: return ui::Barcode::symbolModules(B::UPCE, code.text, ui::Barcode::kQuietZone);
        case S::Code39: return ui::Barcode::symbolModules(B::Code39, code.text, ui::Barcode::kQuietZone);
        case S::EAN13: return ui::Barcode::symbolModules(B::EAN13, code.text, ui::Barcode::kQuietZone);
        case S::EAN8: return ui::Barcode::symbolModules(B::EAN8, code.text, ui::Barcode::kQuietZone);
        case S::Code93: return ui::Barcode::symbolModules(B::Code93, code.text, ui::Barcode::kQuietZone);
        case S::Interleaved2of5:
            return ui::Barcode::symbolModules(B::Interleaved2of5, code.text, ui::Barcode::kQuietZone);
        case S::ITF14: return ui::Barcode::symbolModules(B::ITF14, code.text, ui::Barcode::kQuietZone);
        case S::PDF417: return ui::Barcode::symbolModules(B::PDF417, code.text, 2);
        case S::Aztec: return ui::Barcode::symbolModules(B::Aztec, code.text, 2);
        case S::DataMatrix: return ui::Barcode::symbolModules(B::DataMatrix, code.text, 2);
        }
        return Error{-1, "unknown symbology"};
    };
    // Null is returned when the modules cannot be made (unknown symbology or unencodable text),
    // and the caller then draws no code.
    ErrorOr<ui::Image> modules = draw();
    if (!modules.ok())
        return nullptr;
    const ui::Image& img = modules.value();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, img.width(), img.height());
    // cairo needs a flush before its pixels are written directly and mark_dirty after; without
    // them cairo may keep stale content.
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < img.height(); ++y) {
        const std::uint8_t* src = img.data() + static_cast<std::size_t>(y) * img.stride();
        auto* dst = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < img.width(); ++x) {
            std::uint32_t g = src[x];
            // RGB24 stores each pixel as a 32-bit xRGB word; a grey level is repeated in all three
            // channels, so 255 gives 0xffffffff and 0 gives 0xff000000.
            dst[x] = 0xff000000u | (g << 16) | (g << 8) | g;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

void drawSharp(cairo_t* cr, double w, double h, const SceneParams& p)
{
    // The room: a warm grey wall.
    cairo_pattern_t* wall = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(wall, 0, 0.78, 0.76, 0.72);
    cairo_pattern_add_color_stop_rgb(wall, 1, 0.58, 0.56, 0.53);
    cairo_set_source(cr, wall);
    cairo_paint(cr);
    cairo_pattern_destroy(wall);

    cairo_save(cr);
    // The zoom enlarges about the centre.
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, p.zoom, p.zoom);
    cairo_translate(cr, -w / 2, -h / 2);

    const double unit = std::min(w, h);
    // Colour patches along the top.
    static const double colours[][3] = {{0.85, 0.1, 0.1}, {0.1, 0.7, 0.2}, {0.1, 0.25, 0.85},
                                        {0.1, 0.75, 0.8},  {0.8, 0.15, 0.7}, {0.95, 0.85, 0.1}};
    const double patch = w / 8;
    for (int i = 0; i < 6; ++i) {
        cairo_rectangle(cr, patch * (i + 1), h * 0.08, patch * 0.9, h * 0.16);
        cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
        cairo_fill(cr);
    }
    // A grey wedge from black to white along the bottom.
    cairo_pattern_t* wedge = cairo_pattern_create_linear(w * 0.1, 0, w * 0.9, 0);
    cairo_pattern_add_color_stop_rgb(wedge, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgb(wedge, 1, 1, 1, 1);
    cairo_rectangle(cr, w * 0.1, h * 0.78, w * 0.8, h * 0.1);
    cairo_set_source(cr, wedge);
    cairo_fill(cr);
    cairo_pattern_destroy(wedge);
    // Fine lines beside the wedge show sharpness.
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    // On a 720-pixel short side the lines are 2 pixels wide and 12 apart; all twelve go into one
    // path and are stroked once.
    cairo_set_line_width(cr, std::max(1.0, unit / 360));
    for (int i = 0; i < 12; ++i) {
        double x = w * 0.1 + i * unit / 60;
        cairo_move_to(cr, x, h * 0.3);
        cairo_line_to(cr, x, h * 0.42);
    }
    cairo_stroke(cr);

    // The camera's name and the frame counter.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, unit / 14);
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.16);
    cairo_move_to(cr, w * 0.1, h * 0.56);
    cairo_show_text(cr, p.cameraName.c_str());
    char counter[32];
    // Frame 42 shows as "#000042".
    std::snprintf(counter, sizeof counter, "#%06ld", p.frameNumber);
    cairo_set_font_size(cr, unit / 20);
    cairo_move_to(cr, w * 0.1, h * 0.68);
    cairo_show_text(cr, counter);
    // The zoom ends here, so the code card and the lens spots below keep their size and place
    // whatever the zoom.
    cairo_restore(cr);

    // A code held in front of the lens fills the middle of the picture on a white card.
    if (p.code) {
        if (cairo_surface_t* code = codeSurface(*p.code)) {
            const double cw = cairo_image_surface_get_width(code), ch = cairo_image_surface_get_height(code);
            // A code of one row is a linear one, stretched to a bar height; the others keep square modules.
            const bool qr = ch > 1;
            const double targetW = qr ? unit * 0.7 : w * 0.8;
            const double targetH = qr ? unit * 0.7 : unit * 0.3;
            // A whole-number scale keeps every module the same whole number of pixels: a 29-module
            // code for a 700-pixel target gets 24, so 696 pixels. Only a code wider than its
            // target falls back to a fractional scale.
            const double sx = std::floor(targetW / cw) > 0 ? std::floor(targetW / cw) : targetW / cw;
            // A linear code is one row high, so its vertical scale is the whole bar height.
            const double sy = qr ? sx : targetH / ch;
            const double dw = cw * sx, dh = ch * sy;
            cairo_save(cr);
            // The white card reaches 2% of the short side beyond the code on each side.
            cairo_rectangle(cr, (w - dw) / 2 - unit * 0.02, (h - dh) / 2 - unit * 0.02, dw + unit * 0.04,
                            dh + unit * 0.04);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill(cr);
            cairo_translate(cr, (w - dw) / 2, (h - dh) / 2);
            cairo_scale(cr, sx, sy);
            cairo_set_source_surface(cr, code, 0, 0);
            // Nearest-neighbour sampling keeps module edges hard instead of blending neighbouring
            // modules.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_surface_destroy(code);
        }
    }

    if (p.fault == LensFault::Spots) {
        // Dust and damage on the lens: dark blotches that stay where they are.
        static const double spots[][3] = {{0.3, 0.35, 0.06}, {0.62, 0.5, 0.09}, {0.45, 0.7, 0.05}, {0.8, 0.28, 0.07}};
        for (const auto& s : spots) {
            cairo_pattern_t* g = cairo_pattern_create_radial(w * s[0], h * s[1], 0, w * s[0], h * s[1], unit * s[2]);
            cairo_pattern_add_color_stop_rgba(g, 0, 0.05, 0.05, 0.05, 0.85);
            cairo_pattern_add_color_stop_rgba(g, 1, 0.05, 0.05, 0.05, 0);
            cairo_set_source(cr, g);
            cairo_arc(cr, w * s[0], h * s[1], unit * s[2], 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        }
    }
}

void drawLight(cairo_t* cr, double w, double h, double ev)
{
    // The light is in stops: -1 gives factor 0.5 and black at alpha 0.5; +1 gives white at alpha
    // 0.5; +3 would give 0.875 and is capped at 0.8.
    double factor = std::pow(2.0, ev);
    cairo_rectangle(cr, 0, 0, w, h);
    if (factor < 1) {
        cairo_set_source_rgba(cr, 0, 0, 0, std::clamp(1 - factor, 0.0, 1.0));
        cairo_fill(cr);
    } else if (factor > 1) {
        cairo_set_source_rgba(cr, 1, 1, 1, std::min(0.8, 1 - 1 / factor));
        cairo_fill(cr);
    } else {
        // At exactly 0 nothing is painted, and the rectangle is dropped so it does not join a
        // later path.
        cairo_new_path(cr);
    }
}

} // namespace

void CaptureScene::draw(cairo_t* cr, double width, double height, const SceneParams& params)
{
    if (width <= 0 || height <= 0)
        return;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    // The clip keeps every layer, including the padded enlargement, inside width × height.
    cairo_clip(cr);
    if (params.fault == LensFault::Black) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        // A black lens shows nothing, not even the light overlay.
        return;
    }
    // Soft pictures are drawn small and enlarged: the lost detail is what a lens out of focus loses.
    int shrink = params.fault == LensFault::Blurred ? 12 : (params.focusing ? 5 : 1);
    if (shrink > 1) {
        // A 1280 × 720 frame at shrink 5 is drawn at 256 × 144; a frame narrower than the shrink
        // still gets one pixel.
        int sw = std::max(1, static_cast<int>(width / shrink)), sh = std::max(1, static_cast<int>(height / shrink));
        cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sw, sh);
        cairo_t* sc = cairo_create(small);
        // The small context is scaled down, so drawSharp works in full-frame coordinates either
        // way.
        cairo_scale(sc, static_cast<double>(sw) / width, static_cast<double>(sh) / height);
        drawSharp(sc, width, height, params);
        cairo_destroy(sc);
        cairo_save(cr);
        cairo_scale(cr, width / sw, height / sh);
        cairo_set_source_surface(cr, small, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        // PAD repeats edge pixels, so the bilinear enlargement does not fade to transparent at the
        // borders.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(small);
    } else {
        drawSharp(cr, width, height, params);
    }
    drawLight(cr, width, height, params.light);
    cairo_restore(cr);
}

void CaptureScene::render(std::uint8_t* bgra, int width, int height, int stride, const SceneParams& params)
{
    // ARGB32 is a native-endian 32-bit word, which on a little-endian machine is B, G, R, A in
    // memory; the surface draws into the caller's buffer and does not own it.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(bgra, CAIRO_FORMAT_ARGB32, width, height, stride);
    cairo_t* cr = cairo_create(surface);
    draw(cr, width, height, params);
    cairo_destroy(cr);
    // The flush makes all drawing reach the caller's buffer before the surface is destroyed.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

} // namespace host::media
