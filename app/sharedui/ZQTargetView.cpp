/*
 * Stores one target and action pair and invokes it on sendAction.
 */
#include "app/sharedui/ZQTargetView.h"

void ZQTargetView::addTarget(std::shared_ptr<host::Object> target, Action action)
{
    m_target = std::move(target);
    m_action = std::move(action);
}

void ZQTargetView::sendAction()
{
    if (m_target && m_action) {
        // The local copy keeps the target alive even if the action replaces or clears m_target.
        auto target = m_target;
        m_action(*target, *this);
    }
}
