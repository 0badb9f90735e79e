#pragma once
// The operator's verdict popup of a screen that sends the phone away (a call, the settings) and asks,
// once the application is active again, how it went. The popup comes due when the test starts; it
// shows at the application's next activation, or when the screen appears again should it have gone
// meanwhile; one popup at a time, gone with the screen or with the verdict.
#include "host/foundation/NotificationCenter.h"
#include "host/ui/PopupPresenter.h"
#include "host/ui/View.h"

#include <functional>
#include <memory>

class ReturnVerdictPopup {
public:
    bool isDue() const { return m_due; }
    void setDue(bool due) { m_due = due; }
    // The due popup is no longer due: true when it was (the caller shows it).
    bool takeDue();
    const std::unique_ptr<host::ui::PopupPresenter>& popup() const { return m_popup; }

    // viewWillAppear: showIfDue (the screen's answer to the application's activation) runs at every
    // activation from now on, and at once for a popup that came due while the screen was away.
    void screenWillAppear(std::function<void()> showIfDue);
    // viewWillDisappear: activations are not heard any more and the popup goes.
    void screenWillDisappear();
    // Shows card as the popup, replacing one already up rather than stacking it.
    void present(std::shared_ptr<host::ui::View> card);
    void dismiss();

private:
    bool m_due = false;
    std::unique_ptr<host::ui::PopupPresenter> m_popup;
    host::ObserverToken m_activeObserver;
};
