#pragma once
// An item of a collection view: a content view for the item's views, optional background views, the
// selected and highlighted states, and reuse. Supplementary views (headers, footers) derive from
// CollectionReusableView.
#include "host/ui/View.h"

#include <string>

namespace host::ui {

class CollectionReusableView : public View {
public:
    explicit CollectionReusableView(const Rect& frame = {}) : View(frame) {}
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    virtual void prepareForReuse() {}

private:
    friend class CollectionView;
    std::string m_reuseIdentifier;
};

class CollectionViewCell : public CollectionReusableView {
public:
    explicit CollectionViewCell(const Rect& frame = {});

    View& contentView() { return *m_contentView; }
    const std::shared_ptr<View>& contentViewPtr() const { return m_contentView; }
    const std::shared_ptr<View>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);

    void layoutSubviews() override;

private:
    void updateLook();
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<View> m_backgroundView;
    std::shared_ptr<View> m_selectedBackgroundView;
    bool m_selected = false;
    bool m_highlighted = false;
};

} // namespace host::ui
