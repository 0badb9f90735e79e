#pragma once
// A tile of a test-item grid: an item picture, its name, and a result mark at the right.
#include "host/ui/CollectionViewCell.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"

#include <memory>

class AppCollectionViewCell : public host::ui::CollectionViewCell {
public:
    explicit AppCollectionViewCell(const host::ui::Rect& frame = {});
    static std::shared_ptr<AppCollectionViewCell> initWithFrame(const host::ui::Rect& frame);

    const std::shared_ptr<host::ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<host::ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<host::ui::ImageView>& resultImageView() const { return m_resultImageView; }

private:
    std::shared_ptr<host::ui::Label> m_nameLabel;
    std::shared_ptr<host::ui::ImageView> m_imageView;
    std::shared_ptr<host::ui::ImageView> m_resultImageView;
};
