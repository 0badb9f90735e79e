#pragma once
// The load-failed screen: fetching the test items failed. It shows the code and reason and a link
// that restarts the whole flow with a new start screen.
#include "app/shell/InitDataBaseViewController.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/PopupMenu.h"

#include <optional>

class LoadFailedViewController : public InitDataBaseViewController, public host::ui::PopupMenuDelegate {
public:
    LoadFailedViewController();

    std::int64_t errorCode() const { return m_errorCode; }
    void setErrorCode(std::int64_t code) { m_errorCode = code; }
    // An empty reason still counts as one (the code line is shown); nothing shows the network hint.
    const std::optional<std::string>& reason() const { return m_reason; }
    void setReason(std::optional<std::string> reason) { m_reason = std::move(reason); }

    void viewDidLoad() override;
    void loadInitDataSuccess() override;
    void loadInitDataFailed(std::int64_t code, const std::string& reason) override;
    void popupMenuDidSelect(host::ui::PopupMenu& menu, int index) override;

    // The label's text as the page's markup holds it.
    std::string refreshLabelHtml() const;
    // The link: the overlay "正在获取数据...", then a new start screen as the only screen.
    void refreshTapped();

    const std::shared_ptr<host::ui::ImageView>& noNetworkImageView();
    const std::shared_ptr<host::ui::Label>& refreshLabel();

private:
    std::int64_t m_errorCode = 0;
    std::optional<std::string> m_reason;
    std::shared_ptr<host::ui::ImageView> m_noNetworkImageView;
    std::shared_ptr<host::ui::Label> m_refreshLabel;
};
