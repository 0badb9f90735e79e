/*
 * Holds a verdict screen's due flag, its activation observer and its single popup. takeDue clears
 * the flag as it reports it, so each due popup is shown only once.
 */
#include "app/manualtests/ReturnVerdictPopup.h"

#include "host/device/Handset.h"

bool ReturnVerdictPopup::takeDue()
{
    if (!m_due)
        return false;
    m_due = false;
    return true;
}

void ReturnVerdictPopup::screenWillAppear(std::function<void()> showIfDue)
{
    m_activeObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(host::device::kApplicationDidBecomeActiveNotification),
        [showIfDue](const host::Notification&) { showIfDue(); });
    showIfDue();
}

void ReturnVerdictPopup::screenWillDisappear()
{
    m_activeObserver.remove();
    dismiss();
}

void ReturnVerdictPopup::present(std::shared_ptr<host::ui::View> card)
{
    // Dismissing first keeps at most one popup on screen.
    dismiss();
    m_popup = std::make_unique<host::ui::PopupPresenter>(std::move(card));
    m_popup->show();
}

void ReturnVerdictPopup::dismiss()
{
    if (m_popup)
        m_popup->dismiss(false);
}
