#pragma once
// The panel that explains one check item before the operator starts it: a step badge, a picture, a
// title and a subtitle, a notice near the bottom, a button under the texts and two buttons side by
// side at the bottom. The screen that uses it fills in texts, picture and buttons; the panel lays
// them out and lays them out again by itself when a text changes or a bottom button is hidden.
//
// Each part is made with its look the first time it is asked for. The panel holds them weakly: its
// subview list owns them. `desc` is only a slot: the panel never makes or adds that label, but lays
// it out with the others when a user assigns one and its text changes.
#include "host/foundation/Signal.h"
#include "host/ui/Button.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/View.h"

#include <memory>

class ZQCheckItemNormalGuideView : public host::ui::View {
public:
    // Distances of the layout, in points.
    static constexpr double kBottomButtonInset = 20;   // bottom buttons from the panel's sides
    static constexpr double kBottomButtonGap = 10;     // each bottom button from the centre
    static constexpr double kBottomButtonLift = 70;    // bottom buttons' bottom edge above the panel's
    static constexpr double kButtonHeight = 40;

    ZQCheckItemNormalGuideView();
    explicit ZQCheckItemNormalGuideView(const host::ui::Rect& frame);
    static std::shared_ptr<ZQCheckItemNormalGuideView> create(const host::ui::Rect& frame = {});

    std::shared_ptr<host::ui::Label> step();
    std::shared_ptr<host::ui::ImageView> guidePic();
    std::shared_ptr<host::ui::Label> title();
    std::shared_ptr<host::ui::Label> subTitle();
    std::shared_ptr<host::ui::Label> notice();
    std::shared_ptr<host::ui::Button> centerBtn();
    std::shared_ptr<host::ui::Button> leftBtn();
    std::shared_ptr<host::ui::Button> rightBtn();
    std::shared_ptr<host::ui::Label> desc() const { return m_desc.lock(); }
    void setDesc(const std::shared_ptr<host::ui::Label>& desc);

private:
    void ui();
    void bind();
    void textDidChange();
    void bottomButtonsDidChange(bool leftHidden, bool rightHidden);

    std::weak_ptr<host::ui::Label> m_step;
    std::weak_ptr<host::ui::ImageView> m_guidePic;
    std::weak_ptr<host::ui::Label> m_title;
    std::weak_ptr<host::ui::Label> m_subTitle;
    std::weak_ptr<host::ui::Label> m_notice;
    std::weak_ptr<host::ui::Button> m_centerBtn;
    std::weak_ptr<host::ui::Button> m_leftBtn;
    std::weak_ptr<host::ui::Button> m_rightBtn;
    std::weak_ptr<host::ui::Label> m_desc;

    host::CompositeDisposable m_bindings;
    host::Disposable m_descBinding;
    bool m_leftHidden = false;
    bool m_rightHidden = false;
};
