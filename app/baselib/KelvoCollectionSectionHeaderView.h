#pragma once
// Marker bases for collection section headers and footers: a class derived from one of them is
// registered and dequeued as a section header (or footer) by the reuse operations.
#include "host/ui/CollectionViewCell.h"

class KelvoCollectionSectionHeaderView : public host::ui::CollectionReusableView {
public:
    using CollectionReusableView::CollectionReusableView;
};

class KelvoCollectionSectionFooterView : public host::ui::CollectionReusableView {
public:
    using CollectionReusableView::CollectionReusableView;
};
