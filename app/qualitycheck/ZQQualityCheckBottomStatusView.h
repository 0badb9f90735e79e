#pragma once
// The quality-check screen's footer bar: the main button, or in the station flow at the hand-over the
// two buttons "人工继续检测" and "Tarvo检测".
#include "app/qualitycheck/ZQQualityCheckStatusRenderModel.h"
#include "host/foundation/Signal.h"
#include "host/ui/Button.h"
#include "host/ui/View.h"

#include <memory>
#include <optional>
#include <string>

class ZQQualityCheckBottomStatusView : public host::ui::View {
public:
    explicit ZQQualityCheckBottomStatusView(const host::ui::Rect& frame = {});
    static std::shared_ptr<ZQQualityCheckBottomStatusView> create(const host::ui::Rect& frame = {});

    void apply(const ZQQualityCheckStatusRenderModel& model);
    // The main button's title for a state; none when the hand-over buttons show instead.
    static std::optional<std::string> mainTitle(const ZQQualityCheckStatusRenderModel& model);

    const std::shared_ptr<host::ui::Button>& btn() const { return m_btn; }
    const std::shared_ptr<host::ui::Button>& leftButton() const { return m_leftButton; }
    const std::shared_ptr<host::ui::Button>& rightButton() const { return m_rightButton; }
    host::Subject<std::nullptr_t>& btnClickSignal() { return m_btnClickSignal; }
    host::Subject<std::nullptr_t>& continueSignal() { return m_continueSignal; }
    host::Subject<std::nullptr_t>& robotCheckSignal() { return m_robotCheckSignal; }

private:
    std::shared_ptr<host::ui::Button> makeButton();

    std::shared_ptr<host::ui::Button> m_btn;
    std::shared_ptr<host::ui::Button> m_leftButton;
    std::shared_ptr<host::ui::Button> m_rightButton;
    host::Subject<std::nullptr_t> m_btnClickSignal;
    host::Subject<std::nullptr_t> m_continueSignal;
    host::Subject<std::nullptr_t> m_robotCheckSignal;
};
