#pragma once
// Rendering of view trees into images with cairo: a view (at its bounds, as the platform renders a
// layer into a context), a window, or the whole screen (every visible window by level over black).
// Animations show as far as they have come on the run loop's clock. The scale defaults to the screen's.
#include "host/graphics/Image.h"

#include <filesystem>

namespace host::ui {

class GraphicsContext;
class Layer;
class View;
class Window;

class Renderer {
public:
    static Image renderView(View& view, double scale = 0, bool opaque = false);
    static Image renderWindow(Window& window, double scale = 0);
    static Image renderScreen(double scale = 0);
    // Draws a layer tree into a context whose origin is the layer's bounds origin.
    static void renderLayer(GraphicsContext& context, const Layer& layer);
    // PNG of an image (through cairo); false when the file cannot be written.
    static bool writePng(const Image& image, const std::filesystem::path& path);
};

} // namespace host::ui
