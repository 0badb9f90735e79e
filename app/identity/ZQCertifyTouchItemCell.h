#pragma once
// A row of the touch page: report number, time and verdict, with the grid's screenshot as a button that
// opens the preview.
#include "app/baselib/ZQCertifyTouchItemModel.h"
#include "app/identity/ZQCertifyScreenshotItemCell.h"

#include <memory>

class ZQCertifyTouchItemCell : public ZQCertifyScreenshotItemCell {
public:
    ZQCertifyTouchItemCell();

    void bind(const ZQCertifyTouchItemModelPtr& model);

    const ZQCertifyTouchItemModelPtr model() const { return m_model.lock(); }

private:
    std::weak_ptr<ZQCertifyTouchItemModel> m_model;
};
