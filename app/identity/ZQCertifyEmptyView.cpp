/*
 * A white view that builds a 90x80 picture and two centred labels when it is constructed and
 * stacks them with constraints. Each part is made by its accessor on first read and added as a
 * subview.
 */
#include "app/identity/ZQCertifyEmptyView.h"

#include "app/sharedui/ZQBundle.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/ConstraintMaker.h"

using namespace host::ui;

ZQCertifyEmptyView::ZQCertifyEmptyView()
{
    setBackgroundColor(Color::white());
    // Reading the accessors creates and adds all three views, so they are subviews before the
    // constraints below refer to them.
    auto& pic = *guidePic();
    auto& head = *title();
    auto& sub = *subTitle();
    makeConstraints(pic, [&](ConstraintMaker& make) {
        make.width().equalTo(90);
        make.height().equalTo(80);
        make.centerX().equalTo(this);
        // The picture sits 120 points below the top and is centred; the title is 20 points below
        // it and the subtitle 10 points below the title, both inset 40 points on each side.
        make.top().equalTo(this).offset(120);
    });
    makeConstraints(head, [&](ConstraintMaker& make) {
        make.top().equalTo(pic.bottomAnchor()).offset(20);
        make.left().equalTo(this).offset(40);
        make.right().equalTo(this).offset(-40);
    });
    makeConstraints(sub, [&](ConstraintMaker& make) {
        make.top().equalTo(head.bottomAnchor()).offset(10);
        make.left().equalTo(this).offset(40);
        make.right().equalTo(this).offset(-40);
    });
}

const std::shared_ptr<ImageView>& ZQCertifyEmptyView::guidePic()
{
    if (!m_guidePic) {
        m_guidePic = std::make_shared<ImageView>(imageNamed("certify_empty"));
        addSubview(m_guidePic);
    }
    return m_guidePic;
}

const std::shared_ptr<Label>& ZQCertifyEmptyView::title()
{
    if (!m_title) {
        m_title = Label::create();
        m_title->setText(ZQLocalized("暂无公证内容"));
        m_title->setFont(Font::system(18));
        m_title->setTextColor(Color::fromRgb(0x333333));
        m_title->setTextAlignment(TextAlignment::Center);
        m_title->setNumberOfLines(0);
        addSubview(m_title);
    }
    return m_title;
}

const std::shared_ptr<Label>& ZQCertifyEmptyView::subTitle()
{
    if (!m_subTitle) {
        m_subTitle = Label::create();
        m_subTitle->setText(ZQLocalized("请生成报告后再来查看吧"));
        m_subTitle->setFont(Font::system(16));
        m_subTitle->setTextColor(Color::fromRgb(0x333333));
        m_subTitle->setTextAlignment(TextAlignment::Center);
        m_subTitle->setNumberOfLines(0);
        addSubview(m_subTitle);
    }
    return m_subTitle;
}
