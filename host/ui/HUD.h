#pragma once
// The status overlay: a box in the middle of the screen with a spinner, a progress ring or an image,
// and an optional status text. Status and progress stay until dismissed; success, error, info and image
// overlays dismiss themselves after a display time on the run loop's clock:
//     clamp(0.5 + 0.06 x characters, minimumDismissTimeInterval, maximumDismissTimeInterval)
// (defaults 5 s and no maximum). Settings (images, style, mask, times) are kept for later overlays.
// With mask None touches reach the screen below; any other mask blocks them.
#include "host/graphics/Image.h"
#include "host/ui/Window.h"

#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace host::ui {

class ActivityIndicatorView;
class ImageView;
class Label;
class ShapeLayer;

enum class HUDMaskType { None = 1, Clear = 2, Black = 3, Gradient = 4 };
enum class HUDStyle { Light = 0, Dark = 1 };
enum class HUDKind { Hidden, Activity, Progress, Success, Error, Info, Image };

class HUD {
public:
    HUD();
    ~HUD();

    // The overlay of the current AppEnvironment.
    static HUD& shared();

    // --- the platform's class operations ---
    static void show() { shared().present(HUDKind::Activity, {}, nullptr, -1); }
    static void showWithStatus(const std::string& status) { shared().present(HUDKind::Activity, status, nullptr, -1); }
    static void showProgress(double progress, const std::string& status = {})
    {
        shared().present(HUDKind::Progress, status, nullptr, progress);
    }
    static void showSuccessWithStatus(const std::string& status) { shared().present(HUDKind::Success, status, nullptr, -1); }
    static void showErrorWithStatus(const std::string& status) { shared().present(HUDKind::Error, status, nullptr, -1); }
    static void showInfoWithStatus(const std::string& status) { shared().present(HUDKind::Info, status, nullptr, -1); }
    static void showImage(ImagePtr image, const std::string& status) { shared().present(HUDKind::Image, status, std::move(image), -1); }
    static void dismiss() { shared().hide({}); }
    static void dismissWithDelay(double seconds, std::function<void()> completion = {});
    static bool isVisible() { return shared().kind() != HUDKind::Hidden; }

    static void setDefaultMaskType(HUDMaskType mask) { shared().m_mask = mask; }
    static void setDefaultStyle(HUDStyle style) { shared().m_style = style; }
    static void setSuccessImage(ImagePtr image) { shared().m_successImage = std::move(image); }
    static void setErrorImage(ImagePtr image) { shared().m_errorImage = std::move(image); }
    static void setInfoImage(ImagePtr image) { shared().m_infoImage = std::move(image); }
    static void setMinimumDismissTimeInterval(double seconds) { shared().m_minimumDismiss = seconds; }
    static void setMaximumDismissTimeInterval(double seconds) { shared().m_maximumDismiss = seconds; }

    // --- state (for tests and the operator) ---
    HUDKind kind() const { return m_kind; }
    const std::string& status() const { return m_status; }
    double progress() const { return m_progress; }
    HUDMaskType maskType() const { return m_mask; }
    HUDStyle style() const { return m_style; }
    const ImagePtr& image() const { return m_shownImage; }
    const ImagePtr& successImage() const { return m_successImage; }
    const ImagePtr& errorImage() const { return m_errorImage; }
    double minimumDismissTimeInterval() const { return m_minimumDismiss; }
    double maximumDismissTimeInterval() const { return m_maximumDismiss; }
    // How long an overlay with this text stays.
    double displayDuration(const std::string& status) const;
    // Seconds until the shown overlay dismisses itself (negative: it stays).
    double scheduledDuration() const { return m_scheduled; }
    const std::shared_ptr<Window>& window() const { return m_window; }

    void present(HUDKind kind, const std::string& status, ImagePtr image, double progress);
    void hide(std::function<void()> completion);

private:
    void build();
    void layout();
    void cancelTimers();

    HUDKind m_kind = HUDKind::Hidden;
    std::string m_status;
    double m_progress = -1;
    HUDMaskType m_mask = HUDMaskType::None;
    HUDStyle m_style = HUDStyle::Light;
    ImagePtr m_successImage;
    ImagePtr m_errorImage;
    ImagePtr m_infoImage;
    ImagePtr m_shownImage;
    double m_minimumDismiss = 5.0;
    double m_maximumDismiss = std::numeric_limits<double>::max();
    double m_scheduled = -1;
    std::uint64_t m_dismissTask = 0;
    std::uint64_t m_fadeTask = 0;
    std::shared_ptr<Window> m_window;
    std::shared_ptr<View> m_box;
    std::shared_ptr<ActivityIndicatorView> m_spinner;
    std::shared_ptr<ImageView> m_imageView;
    std::shared_ptr<Label> m_label;
    std::shared_ptr<View> m_ring;
    std::shared_ptr<ShapeLayer> m_ringLayer;
};

} // namespace host::ui
