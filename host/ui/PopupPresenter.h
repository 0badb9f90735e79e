#pragma once
// A modal popup: a card shown centred over the key window on a dimmed backdrop that takes every touch
// outside the card and does nothing with it (the popup is dismissed only by the code that showed it).
// Main thread.
#include "host/ui/View.h"

#include <memory>

namespace host::ui {

class PopupPresenter {
public:
    explicit PopupPresenter(std::shared_ptr<View> card) : m_card(std::move(card)) {}
    ~PopupPresenter();

    // Shows the card centred (its frame's size is kept) on the key window.
    void show();
    void dismiss(bool animated = false);
    bool isShowing() const { return m_backdrop && m_backdrop->superview(); }
    const std::shared_ptr<View>& card() const { return m_card; }

private:
    std::shared_ptr<View> m_card;
    std::shared_ptr<View> m_backdrop;
};

} // namespace host::ui
