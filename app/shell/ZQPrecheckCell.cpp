/*
 * Shows one pre-check question on a white card and passes taps to a delegate that it holds weakly.
 * setModel chooses which controls are visible from the model's isShow and isFocused flags, and
 * which option is highlighted from its result. The option buttons report their own title as the
 * answer, and the modify button asks the delegate to reopen the question. Layout uses fixed frames
 * computed in layoutSubviews.
 */
#include "app/shell/ZQPrecheckCell.h"

#include "app/sharedui/ColorCategory.h"
#include "host/graphics/Font.h"
#include "host/ui/HUD.h"

#include <fmt/format.h>

using namespace host::ui;

namespace {

// A chosen button has white text on blue; any other has dark text on light grey.
void paint(Button& button, bool chosen)
{
    button.setTitleColor(chosen ? Color::white() : hexColor("#333333"), ControlStates::Normal);
    button.setBackgroundColor(chosen ? hexColor("5772FF") : hexColor("#f2f2f2"));
}

std::shared_ptr<Button> optionButton()
{
    auto button = Button::create();
    button->titleLabel()->setFont(Font::system(15));
    button->layer()->setCornerRadius(6);
    button->setClipsToBounds(true);
    paint(*button, false);
    return button;
}

} // namespace

ZQPrecheckCell::ZQPrecheckCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    setBackgroundColor(Color::clear());
    contentView().setBackgroundColor(Color::clear());
    m_card = View::create();
    m_card->setBackgroundColor(Color::white());
    m_card->layer()->setCornerRadius(6);
    contentView().addSubview(m_card);

    m_questionLabel = Label::create();
    m_questionLabel->setFont(Font::boldSystem(16));
    m_questionLabel->setTextColor(hexColor("#333333"));
    m_questionLabel->setNumberOfLines(2);
    m_card->addSubview(m_questionLabel);

    m_yesBtn = optionButton();
    m_noBtn = optionButton();
    m_modifyBtn = Button::create();
    m_modifyBtn->setTitle(std::string("修改"), ControlStates::Normal);
    m_modifyBtn->setTitleColor(hexColor("5772FF"), ControlStates::Normal);
    m_modifyBtn->titleLabel()->setFont(Font::system(14));
    m_selectedLabel = Label::create();
    m_selectedLabel->setFont(Font::system(15));
    m_selectedLabel->setTextColor(hexColor("5772FF"));
    for (const auto& view : {std::static_pointer_cast<View>(m_yesBtn), std::static_pointer_cast<View>(m_noBtn),
                             std::static_pointer_cast<View>(m_modifyBtn), std::static_pointer_cast<View>(m_selectedLabel)})
        m_card->addSubview(view);

    for (auto* button : {m_yesBtn.get(), m_noBtn.get()}) {
        // Both option buttons share one handler, and the sender tells which of them was tapped.
        button->addTarget(ControlEvent::TouchUpInside, [this](Control& sender) {
            selecteResult(static_cast<Button&>(sender));
        });
    }
    m_modifyBtn->addTarget(ControlEvent::TouchUpInside, [this](Control&) { modifyResult(); });
}

void ZQPrecheckCell::setModel(ZQPrecheckModelPtr model)
{
    m_model = std::move(model);
    if (!m_model)
        return;
    // For example, index 3 and the question "Cracked?" give "3. Cracked?". A missing question
    // leaves only the number and the dot.
    m_questionLabel->setText(fmt::format("{}. {}", m_model->index, m_model->question.value_or("")));
    const auto options = m_model->options.value_or(std::vector<std::string>{});
    // With fewer than two options, the error HUD is shown and everything below is skipped. The
    // cell then keeps the titles, visibility and colours it had for its previous model.
    if (options.size() < 2) {
        HUD::showErrorWithStatus("options count < 2");
        return;
    }
    m_yesBtn->setTitle(options[0], ControlStates::Normal);
    m_noBtn->setTitle(options[1], ControlStates::Normal);

    // A focused question shows its options and hides the answer label. An unfocused one does the
    // reverse, and shows the modify button only if the question is also visible.
    m_yesBtn->setHidden(!m_model->isFocused);
    m_noBtn->setHidden(!m_model->isFocused);
    m_selectedLabel->setHidden(m_model->isFocused);
    m_questionLabel->setHidden(!m_model->isShow);
    m_modifyBtn->setHidden(!(m_model->isShow && !m_model->isFocused));

    const std::string result = m_model->result.value_or("");
    // The result is matched against the first two options. A result equal to neither leaves the
    // label empty and neither button painted as chosen. If both options have the same text, only
    // the first one counts.
    const bool first = m_model->result && result == options[0];
    const bool second = !first && m_model->result && result == options[1];
    m_selectedLabel->setText(first || second ? result : "");
    paint(*m_yesBtn, first);
    paint(*m_noBtn, second);
    setNeedsLayout();
}

void ZQPrecheckCell::selecteResult(Button& sender)
{
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    // A button without a title reports an empty string.
    delegate->selectedResult(sender.title(ControlStates::Normal).value_or(""), *this);
}

void ZQPrecheckCell::modifyResult()
{
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    // The delegate is told first. The cell then shows the options and hides the answer and the
    // modify button directly.
    delegate->modifyButtonStatusDidChangedOnCell(*this);
    m_yesBtn->setHidden(false);
    m_noBtn->setHidden(false);
    m_modifyBtn->setHidden(true);
    m_selectedLabel->setHidden(true);
}

void ZQPrecheckCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const Rect bounds = contentView().bounds();
    // The card is inset 15 points on each side and 5 at top and bottom. For a 375-wide content
    // view the card is 345 wide, and each option button is (345 - 45) / 2 = 150 wide. The second
    // button starts at 30 + 150 = 180, so 15 points lie between and beside the buttons.
    const double width = bounds.size.width - 30;
    m_card->setFrame({{15, 5}, {width, std::max(0.0, bounds.size.height - 10)}});
    m_questionLabel->setFrame({{15, 12}, {width - 30, 44}});
    const double buttonWidth = (width - 45) / 2;
    m_yesBtn->setFrame({{15, 70}, {buttonWidth, 44}});
    m_noBtn->setFrame({{30 + buttonWidth, 70}, {buttonWidth, 44}});
    // The answer label and the modify button share the band of the option buttons, and setModel
    // shows only one of these groups.
    m_selectedLabel->setFrame({{15, 62}, {width - 100, 30}});
    m_modifyBtn->setFrame({{width - 75, 62}, {60, 30}});
}
