#pragma once
// A small icon followed by a text that shrinks to fit its width.
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/View.h"

#include <memory>
#include <optional>
#include <string>

class IconLabel : public host::ui::View {
public:
    // An image name or a text that is empty (as Util::isEmpty counts it) leaves that part empty.
    static std::shared_ptr<IconLabel> initWithImage(std::optional<std::string> imageName,
                                                    std::optional<std::string> text);

    const std::shared_ptr<host::ui::ImageView>& imageView();
    const std::shared_ptr<host::ui::Label>& label();

private:
    std::shared_ptr<host::ui::ImageView> m_imageView;
    std::shared_ptr<host::ui::Label> m_label;
};
