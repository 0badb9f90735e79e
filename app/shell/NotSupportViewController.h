#pragma once
// The not-supported screen: this phone cannot be inspected, because its model is not supported
// (100009) or because it was judged counterfeit (100011). Its button runs the start-up chain again
// from this screen.
#include "app/shell/InitDataBaseViewController.h"
#include "host/ui/Button.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/PopupMenu.h"

class NotSupportViewController : public InitDataBaseViewController, public host::ui::PopupMenuDelegate {
public:
    NotSupportViewController();

    std::int32_t errorCode() const { return m_errorCode; }
    void setErrorCode(std::int32_t code) { m_errorCode = code; }

    void viewDidLoad() override;
    void loadInitDataSuccess() override;
    void loadInitDataFailed(std::int64_t code, const std::string& reason) override;
    void popupMenuDidSelect(host::ui::PopupMenu& menu, int index) override;

    // The button: the overlay "正在获取数据...", then the whole chain for this screen.
    void recheckModel();

    const std::shared_ptr<host::ui::ImageView>& noNetworkImageView();
    const std::shared_ptr<host::ui::Label>& refreshLabel();
    const std::shared_ptr<host::ui::Button>& recheckBtn();

private:
    std::int32_t m_errorCode = 0;
    std::shared_ptr<host::ui::ImageView> m_noNetworkImageView;
    std::shared_ptr<host::ui::Label> m_refreshLabel;
    std::shared_ptr<host::ui::Button> m_recheckBtn;
};
