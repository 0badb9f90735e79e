/*
 * Declares the draggable judgement panel. setTapYes and setTapNo install the callbacks that the
 * two buttons trigger through tapDragYes and tapDragNo, and setTip sets the centred text. The
 * accessors share ownership of the subviews built in the constructor.
 */
#pragma once
// A translucent judgement panel with "是" and "否" buttons and a tip, which the operator can drag
// anywhere by its body (the buttons keep their touches).
#include "app/sharedui/ZQAssistButton.h"
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/View.h"

#include <functional>
#include <memory>
#include <string>

class ZQDragView : public host::ui::View {
public:
    explicit ZQDragView(const host::ui::Rect& frame);
    static std::shared_ptr<ZQDragView> initWithFrame(const host::ui::Rect& frame);

    void setTip(const std::string& tip);
    // An empty function makes that button's tap do nothing.
    void setTapYes(std::function<void()> block) { m_tapYes = std::move(block); }
    void setTapNo(std::function<void()> block) { m_tapNo = std::move(block); }
    void tapDragYes();
    void tapDragNo();

    const std::shared_ptr<host::ui::Label>& label() const { return m_label; }
    const std::shared_ptr<host::ui::Button>& btn() const { return m_btn; }
    const std::shared_ptr<ZQAssistButton>& yesButton() const { return m_yes; }
    const std::shared_ptr<ZQAssistButton>& noButton() const { return m_no; }

    // Empty, because the drag does all its work in touchesMoved and needs nothing when a touch
    // starts or ends.
    void touchesBegan(const host::ui::TouchSet& touches, const host::ui::Event& event) override {}
    void touchesMoved(const host::ui::TouchSet& touches, const host::ui::Event& event) override;
    void touchesEnded(const host::ui::TouchSet& touches, const host::ui::Event& event) override {}

private:
    std::shared_ptr<host::ui::Label> m_label;
    std::shared_ptr<host::ui::Button> m_btn;
    std::shared_ptr<ZQAssistButton> m_yes;
    std::shared_ptr<ZQAssistButton> m_no;
    std::function<void()> m_tapYes;
    std::function<void()> m_tapNo;
};
