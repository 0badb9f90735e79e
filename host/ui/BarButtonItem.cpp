/*
 * Each factory returns a new shared item holding just one of a title, an image or a custom view,
 * and only the first two take an action; trigger runs the action only while the item is enabled.
 */
#include "host/ui/BarButtonItem.h"

#include "host/ui/View.h"

namespace host::ui {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, Action action)
{
    auto item = std::make_shared<BarButtonItem>();
    item->m_title = std::move(title);
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(ImagePtr image, Action action)
{
    auto item = std::make_shared<BarButtonItem>();
    item->m_image = std::move(image);
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view)
{
    auto item = std::make_shared<BarButtonItem>();
    item->m_customView = std::move(view);
    return item;
}

void BarButtonItem::trigger()
{
    if (m_enabled && m_action) {
        // The action is copied first, so it stays alive while it runs even if it calls setAction
        // on this item.
        auto action = m_action;
        action(*this);
    }
}

} // namespace host::ui
