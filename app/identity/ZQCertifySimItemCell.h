#pragma once
// A row of the SIM page: report number, time, verdict, whether a card was in and its carrier, with the
// screenshot as a button that opens the preview.
#include "app/baselib/ZQCertifySimItemModel.h"
#include "app/identity/ZQCertifyScreenshotItemCell.h"

#include <memory>

class ZQCertifySimItemCell : public ZQCertifyScreenshotItemCell {
public:
    ZQCertifySimItemCell();

    void bind(const ZQCertifySimItemModelPtr& model);

    host::ui::Label* hasSimCard() const { return m_hasSimCard.lock().get(); }
    host::ui::Label* operatorType() const { return m_operatorType.lock().get(); }
    const ZQCertifySimItemModelPtr model() const { return m_model.lock(); }

protected:
    void loadRows() override;

private:
    std::weak_ptr<host::ui::Label> m_hasSimCard;
    std::weak_ptr<host::ui::Label> m_operatorType;
    std::weak_ptr<ZQCertifySimItemModel> m_model;
};
