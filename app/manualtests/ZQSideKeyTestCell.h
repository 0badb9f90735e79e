#pragma once
// One row of the side-key screen: the key's name, its result picture ("item_normal" for a stored 1,
// "item_abnormal" for any other non-zero value, none for 0) and the row's own "异常" button, which
// tells the delegate. Built in code (the row's nib "ZQSideKeyTestCell" lays out the same views).
#include "app/request/NewAppCodeModel.h"
#include "host/ui/Button.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/TableViewCell.h"

#include <memory>
#include <string>

class ZQSideKeyTestCell;

class ZQSideKeyTestCellDelegate {
public:
    virtual ~ZQSideKeyTestCellDelegate() = default;
    virtual void selectAbnormalOnCell(ZQSideKeyTestCell& cell, const NewAppCodeModelPtr& model) = 0;
};

inline constexpr std::string_view kSideKeyTestCellIdentifier = "ZQSideKeyTestCell";

class ZQSideKeyTestCell : public host::ui::TableViewCell {
public:
    ZQSideKeyTestCell(host::ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    void setModel(NewAppCodeModelPtr model);
    const NewAppCodeModelPtr& model() const { return m_model; }
    void setDelegate(std::weak_ptr<ZQSideKeyTestCellDelegate> delegate) { m_delegate = std::move(delegate); }
    void abnormalAction();

    const std::shared_ptr<host::ui::View>& bgView() const { return m_bgView; }
    const std::shared_ptr<host::ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<host::ui::ImageView>& resultImgV() const { return m_resultImgV; }
    const std::shared_ptr<host::ui::Button>& abnormalBtn() const { return m_abnormalBtn; }
    // The picture shown: "item_normal", "item_abnormal" or "".
    const std::string& resultImageName() const { return m_resultImageName; }

    void layoutSubviews() override;

private:
    std::shared_ptr<host::ui::View> m_bgView;
    std::shared_ptr<host::ui::Label> m_titleLabel;
    std::shared_ptr<host::ui::ImageView> m_resultImgV;
    std::shared_ptr<host::ui::Button> m_abnormalBtn;
    NewAppCodeModelPtr m_model;
    std::weak_ptr<ZQSideKeyTestCellDelegate> m_delegate;
    std::string m_resultImageName;
};
