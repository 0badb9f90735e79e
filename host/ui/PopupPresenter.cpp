/*
 * Builds a dimmed backdrop the size of the key window on show, centres the card in it and adds
 * both to the window. dismiss and the destructor take the backdrop off again, while the card stays
 * held by the presenter.
 */
#include "host/ui/PopupPresenter.h"

#include "host/ui/Application.h"
#include "host/ui/Window.h"

namespace host::ui {

PopupPresenter::~PopupPresenter()
{
    if (m_backdrop)
        m_backdrop->removeFromSuperview();
}

void PopupPresenter::show()
{
    auto* window = Application::shared().keyWindow();
    // With no key window nothing shows, and a show while already on screen adds no second
    // backdrop.
    if (!window || isShowing())
        return;
    const Rect bounds = window->bounds();
    // The backdrop is interactive and has no handlers: touches outside the card end there.
    m_backdrop = View::create(bounds);
    m_backdrop->setBackgroundColor(Color(0, 0, 0, 0.4));
    m_backdrop->setUserInteractionEnabled(true);
    const Size size = m_card->frame().size;
    m_card->setFrame({(bounds.width() - size.width) / 2, (bounds.height() - size.height) / 2, size.width, size.height});
    m_backdrop->addSubview(m_card);
    window->addSubview(m_backdrop);
}

void PopupPresenter::dismiss(bool)
{
    if (m_backdrop)
        m_backdrop->removeFromSuperview();
    m_backdrop.reset();
}

} // namespace host::ui
