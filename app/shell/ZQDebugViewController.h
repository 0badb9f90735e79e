#pragma once
// Engineering mode: switches the channel (the application id sent with every request) and the server
// environment, then starts the flow over at the start screen so that the start-up chain runs against
// the new settings. It is presented as the root of a navigation controller without its bar; the
// device-information screen's hidden entry and the floating debug badge open it.
#include "app/request/ZQAppChannelModel.h"
#include "app/sharedui/ZQBaseViewController.h"
#include "host/foundation/Signal.h"
#include "host/ui/TableView.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

class ZQButton;

class ZQDebugViewController : public ZQBaseViewController,
                              public host::ui::TableViewDataSource,
                              public host::ui::TableViewDelegate {
public:
    ZQDebugViewController();

    // One empty value per confirmed switch (the floating badge recolours on it).
    host::Subject<std::monostate>& debugSignal() { return m_debugSignal; }

    void viewDidLoad() override;
    void backButtonEvent(host::ui::Control& sender) override;

    void loadChannelList();
    void ui();
    void confirmChange();
    void reloadApp();
    void closePage();

    const std::vector<ZQAppChannelModelPtr>& channels() const { return m_channels; }
    const std::vector<std::string>& serverEns() const { return m_serverEns; }
    int selectedChannelIndex() const { return m_selectedChannelIndex; }
    int selectedEnvIndex() const { return m_selectedEnvIndex; }
    // Made on first read (grouped style).
    const std::shared_ptr<host::ui::TableView>& tb();
    const std::shared_ptr<ZQButton>& confirmButton() const { return m_confirmButton; }

    int numberOfSections(host::ui::TableView&) override;
    int numberOfRows(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::TableViewCell> cellForRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(host::ui::TableView&, int section) override;
    std::optional<double> heightForRow(host::ui::TableView&, host::ui::IndexPath) override;
    void didSelectRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;

private:
    host::Subject<std::monostate> m_debugSignal;
    std::shared_ptr<host::ui::TableView> m_tb;
    std::shared_ptr<ZQButton> m_confirmButton;
    std::vector<ZQAppChannelModelPtr> m_channels;
    std::vector<std::string> m_serverEns{"RELEASE", "UAT", "DEV"};
    int m_selectedChannelIndex = -1;
    int m_selectedEnvIndex = -1;
    bool m_built = false;
};
