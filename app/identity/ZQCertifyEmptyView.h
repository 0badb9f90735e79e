#pragma once
// What the certify screen shows when the archive has no page: a picture and two lines asking for a
// report first.
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/View.h"

#include <memory>

class ZQCertifyEmptyView : public host::ui::View {
public:
    ZQCertifyEmptyView();

    // Made on first read and laid out in the view.
    const std::shared_ptr<host::ui::Label>& title();
    const std::shared_ptr<host::ui::Label>& subTitle();
    const std::shared_ptr<host::ui::ImageView>& guidePic();

private:
    std::shared_ptr<host::ui::Label> m_title;
    std::shared_ptr<host::ui::Label> m_subTitle;
    std::shared_ptr<host::ui::ImageView> m_guidePic;
};
