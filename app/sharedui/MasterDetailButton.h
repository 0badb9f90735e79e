#pragma once
// A pill-shaped choice: a title line, a detail line split off the title at its first parenthesis, and
// a help picture at the right. It looks checked (its checked colours) while checked or touched and
// sends no action of its own. With a picture name it shows that picture, fetched from the business's
// static-image server.
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/LayoutConstraint.h"
#include "host/ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class MasterDetailButton : public host::ui::View {
public:
    MasterDetailButton(const host::ui::Color& borderColor, const host::ui::Color& textColor);
    // The image flag is not applied here (setIsExistImg does that).
    static std::shared_ptr<MasterDetailButton> initButton(const host::ui::Color& borderColor,
                                                          const host::ui::Color& textColor, bool isExistImg);

    // Splits at the first "(" when the text has one (else at the first "（"), when the matching closing
    // mark occurs too; otherwise the whole text is the title and the detail is hidden.
    void setTitle(std::optional<std::string> title);
    const std::string& title() const { return m_title; }
    // No name: "noImg.png". A name: the screen-damage picture for that item, else the picture of that
    // name from the static-image server (cut to its middle 206-pixel square), "noImg.png" until it
    // arrives or when it cannot be had.
    void setImage(std::optional<std::string> imageName);
    void setCheckedBorderColor(const host::ui::Color& borderColor, const host::ui::Color& textColor);
    bool isChecked() const { return m_isChecked; }
    void setChecked(bool checked);
    bool isHighlighted() const { return m_isHighlighted; }
    // The layout with a large picture at the left; NO does nothing.
    void setIsExistImg(bool exists);
    void updateUI();

    const std::shared_ptr<host::ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<host::ui::Label>& detailLabel() const { return m_detailLabel; }
    const std::shared_ptr<host::ui::Label>& messageLabel() const { return m_messageLabel; }
    void setMessageLabel(std::shared_ptr<host::ui::Label> label) { m_messageLabel = std::move(label); }
    const std::shared_ptr<host::ui::ImageView>& helpImage() const { return m_helpImage; }
    std::int32_t padding() const { return m_padding; }

    // The URL of a picture on the static-image server.
    static std::string staticImageURL(const std::string& name);
    // The middle 206 x 206 pixels of a downloaded picture.
    static host::ui::Image centreSquare(const host::ui::Image& image);

    void layoutSubviews() override;
    void touchesBegan(const host::ui::TouchSet& touches, const host::ui::Event& event) override;
    void touchesEnded(const host::ui::TouchSet& touches, const host::ui::Event& event) override;
    void touchesCancelled(const host::ui::TouchSet& touches, const host::ui::Event& event) override;

private:
    static bool isSmallPhone();

    host::ui::Color m_normalBorderColor;
    host::ui::Color m_normalTextColor;
    host::ui::Color m_checkedBorderColor;
    host::ui::Color m_checkedTextColor;
    std::string m_title;
    std::int32_t m_padding = 10;
    bool m_isHighlighted = false;
    bool m_isChecked = false;
    std::shared_ptr<host::ui::Label> m_titleLabel;
    std::shared_ptr<host::ui::Label> m_detailLabel;
    std::shared_ptr<host::ui::Label> m_messageLabel;
    std::shared_ptr<host::ui::ImageView> m_helpImage;
    host::ui::ConstraintPtr m_detailTop;
    std::uint64_t m_imageRequest = 0;
};
