#pragma once
// One question of the pre-check questionnaire: the numbered question, the two option buttons while the
// question is open, and once answered the chosen answer with a button to change it.
#include "app/shell/ZQPrecheckModel.h"
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/TableViewCell.h"

#include <memory>
#include <string>

class ZQPrecheckCell;

class ZQPrecheckCellDelegate {
public:
    virtual ~ZQPrecheckCellDelegate() = default;
    // The operator wants to change the answer of the cell's question.
    virtual void modifyButtonStatusDidChangedOnCell(ZQPrecheckCell& cell) = 0;
    // The operator tapped an option; the text is the button's title.
    virtual void selectedResult(const std::string& result, ZQPrecheckCell& cell) = 0;
};

inline constexpr const char* kPrecheckCellIdentifier = "ZQPrecheckCell";

class ZQPrecheckCell : public host::ui::TableViewCell {
public:
    explicit ZQPrecheckCell(host::ui::TableViewCellStyle style = host::ui::TableViewCellStyle::Default,
                            std::string reuseIdentifier = kPrecheckCellIdentifier);

    // Fills the cell from the question; fewer than two options shows "options count < 2".
    void setModel(ZQPrecheckModelPtr model);
    const ZQPrecheckModelPtr& model() const { return m_model; }
    void setDelegate(std::weak_ptr<ZQPrecheckCellDelegate> delegate) { m_delegate = std::move(delegate); }

    // Actions of the option buttons and of the modify button.
    void selecteResult(host::ui::Button& sender);
    void modifyResult();

    const std::shared_ptr<host::ui::Label>& questionLabel() const { return m_questionLabel; }
    const std::shared_ptr<host::ui::Button>& yesBtn() const { return m_yesBtn; }
    const std::shared_ptr<host::ui::Button>& noBtn() const { return m_noBtn; }
    const std::shared_ptr<host::ui::Button>& modifyBtn() const { return m_modifyBtn; }
    const std::shared_ptr<host::ui::Label>& selectedLabel() const { return m_selectedLabel; }

    void layoutSubviews() override;

private:
    ZQPrecheckModelPtr m_model;
    std::weak_ptr<ZQPrecheckCellDelegate> m_delegate;
    std::shared_ptr<host::ui::View> m_card;
    std::shared_ptr<host::ui::Label> m_questionLabel;
    std::shared_ptr<host::ui::Button> m_yesBtn;
    std::shared_ptr<host::ui::Button> m_noBtn;
    std::shared_ptr<host::ui::Button> m_modifyBtn;
    std::shared_ptr<host::ui::Label> m_selectedLabel;
};
