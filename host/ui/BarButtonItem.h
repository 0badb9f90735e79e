#pragma once
// An item of a navigation bar: a title, an image or a custom view, with an action.
#include "host/graphics/Color.h"
#include "host/graphics/Image.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace host::ui {

class View;

class BarButtonItem {
public:
    using Action = std::function<void(BarButtonItem&)>;

    BarButtonItem() = default;
    static std::shared_ptr<BarButtonItem> withTitle(std::string title, Action action = {});
    static std::shared_ptr<BarButtonItem> withImage(ImagePtr image, Action action = {});
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const ImagePtr& image() const { return m_image; }
    void setImage(ImagePtr image) { m_image = std::move(image); }
    const std::shared_ptr<View>& customView() const { return m_customView; }
    void setCustomView(std::shared_ptr<View> view) { m_customView = std::move(view); }
    const std::optional<Color>& tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<Color> color) { m_tintColor = color; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void setAction(Action action) { m_action = std::move(action); }
    // What a tap on the item does.
    void trigger();

private:
    std::string m_title;
    ImagePtr m_image;
    std::shared_ptr<View> m_customView;
    std::optional<Color> m_tintColor;
    bool m_enabled = true;
    Action m_action;
};

// What a screen shows in the navigation bar while it is on top.
struct NavigationItem {
    std::string title;
    std::shared_ptr<View> titleView;
    std::shared_ptr<BarButtonItem> leftBarButtonItem;
    std::shared_ptr<BarButtonItem> rightBarButtonItem;
    std::shared_ptr<BarButtonItem> backBarButtonItem;
    bool hidesBackButton = false;
};

} // namespace host::ui
