/*
 * Runs the engineering screen's flow. viewDidLoad clears both choices and fetches the channel list
 * into a stored setting. Either reply path then calls ui, which builds the page once, reads the
 * list back and checks the current channel and environment. Tapping a row changes that section's
 * choice. Confirming writes the new application id and server state, sends the debug signal, and
 * restarts the flow once the screen is dismissed. Section 0 is backed by m_channels and section 1
 * by m_serverEns; a selected index of -1 means no row is checked.
 */
#include "app/shell/ZQDebugViewController.h"

#include "app/core/JsonModel.h"
#include "app/core/TestManager.h"
#include "app/core/Util.h"
#include "app/request/VeltraServerConfig.h"
#include "app/request/ZQGetChannelListApi.h"
#include "app/shell/ZQDebugTableCell.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/HUDCategory.h"
#include "app/sharedui/WindowCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQButton.h"
#include "app/sharedui/ZQRestartFlow.h"
#include "host/foundation/Log.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/HUD.h"
#include "host/ui/NavigationController.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

using namespace host::ui;

namespace {
constexpr const char* kChannelListKey = "ZQ_Channel_List";
}

ZQDebugViewController::ZQDebugViewController() { setClassName("ZQDebugViewController"); }

void ZQDebugViewController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    // Reset on every load, so nothing is checked until ui reads the current config.
    m_selectedChannelIndex = -1;
    m_selectedEnvIndex = -1;
    loadChannelList();
}

void ZQDebugViewController::loadChannelList()
{
    // An empty list first: a failed request leaves the channel section empty, not an old list.
    Util::enSaveForKeyWithArray(kChannelListKey, nlohmann::json::array());
    HUD::showWithStatus("正在获取渠道列表");
    auto api = std::make_shared<ZQGetChannelListApi>();
    // Both reply blocks hold the screen weakly: a screen closed before the reply still has its
    // overlay handled, but no page is built.
    std::weak_ptr<ZQDebugViewController> weak = sharedAs<ZQDebugViewController>();
    api->start(
        [weak](VeltraBaseApi& request) {
            // A rejected list has already put its own reason on the overlay.
            if (request.saveResult())
                HUD::dismiss();
            if (auto self = weak.lock())
                self->ui();
        },
        [weak](VeltraBaseApi& request) {
            // The failure overlay shows the status code and error description for 2 seconds; the
            // page is still built, with an empty channel section.
            HUDCategory::showErrorWithStatus(
                fmt::format("错误码：{}, {}", request.responseStatusCode(), request.errorDescription()), 2.0);
            if (auto self = weak.lock())
                self->ui();
        });
}

const std::shared_ptr<TableView>& ZQDebugViewController::tb()
{
    if (!m_tb) {
        m_tb = std::make_shared<TableView>(TableViewStyle::Grouped);
        m_tb->registerCellClass<ZQDebugTableCell>(ZQDebugTableCell::kReuseIdentifier);
        m_tb->setAccessibilityIdentifier("debugTable");
        auto self = sharedAs<ZQDebugViewController>();
        m_tb->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
        m_tb->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    }
    return m_tb;
}

void ZQDebugViewController::ui()
{
    // One build per load: the channel list is fetched once per presentation.
    if (m_built)
        return;
    m_built = true;
    navTitleLabel()->setText("工程模式");

    auto& root = *view();
    root.addSubview(tb());
    makeConstraints(*tb(), [&](ConstraintMaker& make) { make.edges().equalTo(view()); });
    // The table fills the whole view and the custom bar is drawn over it, so the top inset equals
    // the bar's height.
    tb()->setContentInset({getNavHeight(), 0, 0, 0});

    m_confirmButton = ZQButton::initWithBgColor("FF6B6B", "FD5151");
    ButtonCategory::setUpperTitle(*m_confirmButton, ZQLocalized("确认切换"));
    m_confirmButton->setAccessibilityIdentifier("debugConfirm");
    std::weak_ptr<ZQDebugViewController> weak = sharedAs<ZQDebugViewController>();
    m_confirmButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->confirmChange();
    });
    root.addSubview(m_confirmButton);
    makeConstraints(*m_confirmButton, [&](ConstraintMaker& make) {
        make.left().equalTo(view()).offset(30);
        make.right().equalTo(view()).offset(-30);
        make.bottom().equalTo(view()).offset(-50);
        make.height().equalTo(49);
    });

    // All or nothing: one entry that does not map leaves the channel section empty.
    auto mapped = JsonModel::arrayOfModels<ZQAppChannelModel>(Util::deArrayForKey(kChannelListKey));
    m_channels = mapped.ok() ? mapped.value() : std::vector<ZQAppChannelModelPtr>{};

    auto& config = VeltraServerConfig::sharedInstance();
    const std::string appId = config.appID();
    // The first channel whose appId equals the configured one is checked; with no match the index
    // stays -1.
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        if (m_channels[i]->appId() == appId) {
            m_selectedChannelIndex = static_cast<int>(i);
            break;
        }
    }
    const auto state = static_cast<std::int64_t>(config.serverState());
    // Server states 1 to 3 map onto rows 0 to 2 (state 2 gives index 1, the second row); any other
    // value leaves no environment row checked.
    m_selectedEnvIndex = state >= 1 && state <= 3 ? static_cast<int>(state - 1) : -1;

    rightBtn()->setImage(imageNamed("cha"));
    auto frame = rightBtn()->frame();
    // Shifts the close button 20 points right of where the base screen placed it.
    frame.origin.x += 20;
    rightBtn()->setFrame(frame);
    rightBtn()->setAccessibilityIdentifier("debugClose");
    rightBtn()->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->closePage();
    });
    // The table and button were added after the bar, so the bar is raised again to stay above the
    // scrolled content.
    root.bringSubviewToFront(navView().get());
    tb()->reloadData();
}

int ZQDebugViewController::numberOfSections(TableView&) { return 2; }

int ZQDebugViewController::numberOfRows(TableView&, int section)
{
    // An empty channel list gives a section with only its header.
    return section == 0 ? static_cast<int>(m_channels.size()) : static_cast<int>(m_serverEns.size());
}

std::shared_ptr<TableViewCell> ZQDebugViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<ZQDebugTableCell>(
        table.dequeueReusableCell(ZQDebugTableCell::kReuseIdentifier, indexPath));
    // Makes a new cell when dequeuing returns nothing or a cell of another class.
    if (!cell)
        cell = std::make_shared<ZQDebugTableCell>(TableViewCellStyle::Default, ZQDebugTableCell::kReuseIdentifier);
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.section == 0) {
        const auto& name = m_channels.at(row)->channelNameZh();
        // A channel without this name shows a fixed placeholder instead of an empty row.
        cell->setTitle(name.empty() ? "未配置" : name);
        // The selected index of -1 matches no row, so nothing is checked.
        cell->setIsChecked(indexPath.row == m_selectedChannelIndex);
    } else {
        cell->setTitle(m_serverEns.at(row));
        cell->setIsChecked(indexPath.row == m_selectedEnvIndex);
    }
    return cell;
}

std::optional<std::string> ZQDebugViewController::titleForHeader(TableView&, int section)
{
    return section == 0 ? "渠道切换" : "环境切换";
}

std::optional<double> ZQDebugViewController::heightForRow(TableView&, IndexPath) { return ZQDebugTableCell::kRowHeight; }

void ZQDebugViewController::didSelectRow(TableView& table, IndexPath indexPath)
{
    // Each section keeps a single choice; the full reload redraws every check mark so the old one
    // disappears.
    if (indexPath.section == 0)
        m_selectedChannelIndex = indexPath.row;
    else
        m_selectedEnvIndex = indexPath.row;
    table.reloadData();
}

void ZQDebugViewController::confirmChange()
{
    auto& config = VeltraServerConfig::sharedInstance();
    std::string appId = config.appID();
    // With no valid channel choice the current appId is kept, so only the environment can change.
    if (m_selectedChannelIndex >= 0 && static_cast<std::size_t>(m_selectedChannelIndex) < m_channels.size())
        appId = m_channels[static_cast<std::size_t>(m_selectedChannelIndex)]->appId();
    // Rows 0, 1 and 2 map to Production, UAT and Development, matching the order of m_serverEns.
    VeltraServerState state = VeltraServerState::Production;
    if (m_selectedEnvIndex == 2)
        state = VeltraServerState::Development;
    else if (m_selectedEnvIndex == 1)
        state = VeltraServerState::Uat;
    LOG_INFO("工程模式：渠道 {}，环境 {}", appId, static_cast<int>(state));
    config.setAppID(appId, state);
    // The signal goes out after the config is written, so the badge recolours from the new state.
    m_debugSignal.sendNext(std::monostate{});
    reloadApp();
}

void ZQDebugViewController::reloadApp()
{
    // The inspection is cleared and the test items rebuilt before the start screen appears, so the
    // chain starts from a fresh set.
    ZQRestartFlow::clearInspection();
    TestManager::sharedInstance().initTestItemArray();
    // The stack beneath is replaced only once this screen is gone: during the dismissal the top-most
    // screen is still this one.
    dismissViewController(true, [] {
        auto* top = WindowCategory::currentViewController();
        // When no top screen is found, the start screen is given a null navigation controller.
        ZQRestartFlow::showStartScreen(top ? top->navigationController() : nullptr);
    });
}

void ZQDebugViewController::closePage()
{
    // When presented inside a navigation controller, dismissing that controller removes the whole
    // presented stack; otherwise the screen dismisses itself.
    if (auto* nav = navigationController())
        nav->dismissViewController(true);
    else
        dismissViewController(true);
}

// The back button dismisses directly, without the navigation check that closePage makes.
void ZQDebugViewController::backButtonEvent(Control&) { dismissViewController(true); }
