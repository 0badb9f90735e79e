/*
 * Collects device facts into two parallel tables, keys and values, grouped into five sections, and
 * serves them to a table view that it both feeds and delegates. viewDidLoad builds the views first
 * and only then loads the data, because loadData's completion reloads m_tableView and fills the
 * product label. Row positions carry meaning: didSelectRow counts taps on two fixed rows through
 * process-wide counters, and the fifth tap asks for an access code before opening an engineering
 * or log entry. The footer button confirms and then clears the inspection data before returning to
 * the start screen.
 */
#include "app/identity/ZQDeviceInfoViewController.h"

#include "app/core/DataManager.h"
#include "app/core/JailbreakDetector.h"
#include "app/core/KelvoHardwareInfo.h"
#include "app/core/Util.h"
#include "app/identity/ZQDIAccessCell.h"
#include "app/identity/ZQDILabelCell.h"
#include "app/identity/ZQDILabelHeaderView.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ZQAssistButton.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQEngineeringAccess.h"
#include "app/sharedui/ZQRestartFlow.h"
#include "app/telemetry/ZQLogManager.h"
#include "host/device/Handset.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/Log.h"
#include "host/graphics/Font.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/AlertController.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Label.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

#include <atomic>

using namespace host::ui;

namespace {

// The same identifier is used to register ZQDILabelCell in baseUI and to dequeue it in cellForRow.
constexpr const char* kCell = "cell";

// Per process, not per screen: the taps may be spread over several visits.
std::atomic<int> s_versionTaps{0};
std::atomic<int> s_hardwareModelTaps{0};

// The fifth tap of a row: the counter goes back to 0 and the entry opens.
bool fifthTap(std::atomic<int>& counter)
{
    // fetch_add returns the count before the tap. Taps one to four see 0 to 3 and return false;
    // the fifth sees 4, resets the count and returns true, so the tenth tap triggers again.
    if (counter.fetch_add(1) == 4) {
        counter = 0;
        return true;
    }
    return false;
}

} // namespace

// The controller registers its class name with the base controller.
ZQDeviceInfoViewController::ZQDeviceInfoViewController() { setClassName("ZQDeviceInfoViewController"); }

void ZQDeviceInfoViewController::resetTapCounters()
{
    s_versionTaps = 0;
    s_hardwareModelTaps = 0;
}

void ZQDeviceInfoViewController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    baseUI();
    // loadData calls its completion before it returns, so the reload runs inside viewDidLoad. The
    // weak pointer keeps the completion from owning the controller.
    std::weak_ptr<ZQDeviceInfoViewController> weak = sharedAs<ZQDeviceInfoViewController>();
    loadData([weak] {
        if (auto self = weak.lock())
            self->m_tableView->reloadData();
    });
}

void ZQDeviceInfoViewController::loadData(const std::function<void()>& completion)
{
    auto& data = DataManager::sharedInstance();
    auto product = data.getProductName();
    // This reads the value stored under the same "IMEI" key that ZQIMEIViewController::accept
    // writes.
    auto imei = Util::deStringValueForKey("IMEI");
    // numberOfSections counts this list, while rows come from m_cellKeys. Both lists need five
    // entries, because viewForHeader indexes this list for every section that m_cellKeys produces.
    m_headerContents = {ZQLocalized("版本信息"), ZQLocalized("设备主体"), ZQLocalized("CPU网络"), ZQLocalized("分辨率"),
                        ZQLocalized("其他功能")};
    // didSelectRow depends on positions here: section 0, row 0 is the version row, and section 1,
    // row 6 is "Hardware Model". Inserting or reordering rows moves or breaks both hidden entries.
    m_cellKeys = {
        {ZQLocalized("质检版本"), ZQLocalized("iOS系统版本")},
        {ZQLocalized("手机型号"), ZQLocalized("官网型号"), ZQLocalized("类型"), ZQLocalized("容量"),
         ZQLocalized("内存容量"), ZQLocalized("IMEI号"), "Hardware Model", "A-Model"},
        {ZQLocalized("CPU类型"), ZQLocalized("CPU架构"), ZQLocalized("GPU类型"), ZQLocalized("已检测到越狱"),
         ZQLocalized("IP地址")},
        {ZQLocalized("显示屏分辨率"), ZQLocalized("主摄像头分辨率"), ZQLocalized("前置摄像头分辨率")},
        {ZQLocalized("是否支持3D Touch"), ZQLocalized("是否支持Touch Id")},
    };
    // A value that is missing shows as an empty text in its own row: the rows never shift.
    m_cellValues = {
        {data.versionInfo(), Util::getOsVersion()},
        {Util::platformString(), !Util::isEmpty(product) ? *product : ZQLocalized("未获取"),
         host::device::Handset::current().identity().model, Util::totalDiskSpaceInGBytes().value_or(""),
         KelvoHardwareInfo::ramCapacity().value_or(""), !Util::isEmpty(imei) ? *imei : std::string(),
         KelvoHardwareInfo::hardwareModel(), KelvoHardwareInfo::modelOfA()},
        {KelvoHardwareInfo::cpuType(), KelvoHardwareInfo::cpuArch(), KelvoHardwareInfo::gpuType(),
         ZQLocalized(isDeviceJailbroken() == 1 ? "是" : "否"), Util::getWIFIIPAddress()},
        {KelvoHardwareInfo::displayResolution(), KelvoHardwareInfo::backCameraResolution(),
         KelvoHardwareInfo::faceTimeResolution()},
        {KelvoHardwareInfo::touch3DAvailable(), KelvoHardwareInfo::touchIDAvailable()},
    };
    // The product label exists only after baseUI, so calling loadData before viewDidLoad fills the
    // tables but leaves the header text unset.
    if (m_productLabel)
        m_productLabel->setText(product.value_or(""));
    if (completion)
        completion();
}

void ZQDeviceInfoViewController::baseUI()
{
    const double W = Screen::main().width();
    const Color blue = ColorCategory::zq_colorWithHexString("5772FF");
    auto& root = *view();
    root.setBackgroundColor(Color::white());
    navView()->setBackgroundColor(blue);
    navSeptaorLine()->setBackgroundColor(blue);
    navTitleLabel()->setText(ZQLocalized("设备信息"));
    navTitleLabel()->setTextColor(Color::white());
    leftBtn()->setImage(imageNamed("back"));

    // The blue block has no fixed height. Its height is the product label's text plus the 25-point
    // margins above and below.
    m_headerBlock = std::make_shared<View>();
    m_headerBlock->setBackgroundColor(blue);
    root.addSubview(m_headerBlock);
    makeConstraints(*m_headerBlock, [&](ConstraintMaker& make) {
        make.left().right().equalTo(view());
        make.top().equalTo(navView()->bottomAnchor());
    });
    m_productLabel = Label::create();
    m_productLabel->setNumberOfLines(0);
    m_productLabel->setTextColor(Color::white());
    m_productLabel->setFont(Font::named("PingFangSC-Medium", 28 * W / 375));
    m_productLabel->setAccessibilityIdentifier("deviceInfoProduct");
    m_headerBlock->addSubview(m_productLabel);
    makeConstraints(*m_productLabel, [&](ConstraintMaker& make) {
        make.left().equalTo(m_headerBlock).offset(15);
        make.right().equalTo(m_headerBlock).offset(-15);
        make.top().equalTo(m_headerBlock).offset(25);
        make.bottom().equalTo(m_headerBlock).offset(-25);
    });

    m_tableView = std::make_shared<TableView>(TableViewStyle::Plain);
    m_tableView->setBackgroundColor(blue);
    m_tableView->setSeparatorStyle(TableViewSeparatorStyle::None);
    // Automatic row heights let the value label's line count size each row. The estimate of 60
    // matches the cell's minimum of 14 + 32 + 14.
    m_tableView->setRowHeight(TableView::kAutomaticDimension);
    m_tableView->setEstimatedRowHeight(60);
    m_tableView->setSectionFooterHeight(0);
    m_tableView->registerCellClass<ZQDILabelCell>(kCell);
    m_tableView->registerCellClass<ZQDIAccessCell>(ZQDIAccessCell::kReuseIdentifier);
    // The factory lets the table build headers itself. headerForTable still keeps its own fallback
    // in case the dequeue returns nothing.
    m_tableView->registerHeaderFooter(ZQDILabelHeaderView::kReuseIdentifier,
                                      [](const std::string& id) { return std::make_shared<ZQDILabelHeaderView>(id); });
    m_tableView->setAccessibilityIdentifier("deviceInfoTable");
    // One shared pointer to the controller serves as both data source and delegate, so every
    // callback below runs on this object.
    auto self = sharedAs<ZQDeviceInfoViewController>();
    m_tableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    // The footer is built here once and cached by tableFooterView, so later calls return the same
    // view.
    m_tableView->setTableFooterView(tableFooterView());
    root.addSubview(m_tableView);
    makeConstraints(*m_tableView, [&](ConstraintMaker& make) {
        make.left().right().bottom().equalTo(view());
        make.top().equalTo(m_headerBlock->bottomAnchor());
    });
    // The header block and the table were added after the navigation view, so without this call
    // they would be drawn over it.
    root.bringSubviewToFront(navView().get());
}

const std::shared_ptr<View>& ZQDeviceInfoViewController::tableFooterView()
{
    // The footer is built lazily on the first call. The button captures the controller weakly, so
    // the footer held by the table does not keep it alive.
    if (!m_tableFooterView) {
        const double W = Screen::main().width();
        m_tableFooterView = std::make_shared<View>(Rect{0, 0, W, 139});
        m_tableFooterView->setBackgroundColor(ColorCategory::zq_colorWithHexString("F7F7F7"));
        auto button = ZQAssistButton::initWithTitle(ZQLocalized("重新查询型号"));
        // The button fills the width minus 15 points on each side: on a 375-point screen it is 345
        // wide and sits 30 points into the 139-point footer.
        button->setFrame(Rect{15, 30, W - 30, 45});
        button->setAccessibilityIdentifier("deviceInfoRequery");
        std::weak_ptr<ZQDeviceInfoViewController> weak = sharedAs<ZQDeviceInfoViewController>();
        button->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto self = weak.lock())
                self->tapClearData();
        });
        m_tableFooterView->addSubview(button);
    }
    return m_tableFooterView;
}

int ZQDeviceInfoViewController::numberOfSections(TableView&) { return static_cast<int>(m_headerContents.size()); }

int ZQDeviceInfoViewController::numberOfRows(TableView&, int section)
{
    // Out-of-range sections, negative ones included, report no rows, so cellForRow is only asked
    // for rows that exist in m_cellKeys.
    if (section < 0 || static_cast<std::size_t>(section) >= m_cellKeys.size())
        return 0;
    return static_cast<int>(m_cellKeys[static_cast<std::size_t>(section)].size());
}

std::shared_ptr<TableViewCell> ZQDeviceInfoViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<ZQDILabelCell>(table.dequeueReusableCell(kCell, indexPath));
    // A fresh cell is built only if the dequeue returns nothing of type ZQDILabelCell.
    if (!cell)
        cell = std::make_shared<ZQDILabelCell>(TableViewCellStyle::Default, kCell);
    const auto s = static_cast<std::size_t>(indexPath.section);
    const auto r = static_cast<std::size_t>(indexPath.row);
    cell->tLabel()->setText(m_cellKeys[s][r]);
    // The key index is trusted, but the value index is checked, so a short value list shows an
    // empty value instead of reading out of range.
    cell->vLabel()->setText(s < m_cellValues.size() && r < m_cellValues[s].size() ? m_cellValues[s][r] : "");
    // Only the last row of a section hides its hairline: in a two-row section, row r = 1 gives 1 +
    // 1 == 2, so its line is hidden.
    cell->line()->setHidden(r + 1 == m_cellKeys[s].size());
    return cell;
}

// Every header is 40 points tall and no footer takes space, which matches
// setSectionFooterHeight(0).
std::optional<double> ZQDeviceInfoViewController::heightForHeader(TableView&, int) { return 40.0; }

std::optional<double> ZQDeviceInfoViewController::heightForFooter(TableView&, int) { return 0.0; }

std::shared_ptr<View> ZQDeviceInfoViewController::viewForHeader(TableView& table, int section)
{
    // at() throws for a section beyond the header list instead of reading past it.
    return ZQDILabelHeaderView::headerForTable(table, m_headerContents.at(static_cast<std::size_t>(section)));
}

void ZQDeviceInfoViewController::didSelectRow(TableView& table, IndexPath indexPath)
{
    // The row is deselected at once without animation; rows are not meant to stay selected.
    table.deselectRow(indexPath, false);
    // Only two rows count taps, each on its own counter. Taps on other rows leave both counts
    // unchanged.
    if (indexPath.section == 0 && indexPath.row == 0) {
        if (fifthTap(s_versionTaps))
            goChangeNetEn();
    } else if (indexPath.section == 1 && indexPath.row == 6) {
        if (fifthTap(s_hardwareModelTaps))
            goLogController();
    }
}

void ZQDeviceInfoViewController::goChangeNetEn()
{
    // This callback does not capture the controller: opening engineering mode needs only the typed
    // code.
    ZQEngineeringAccess::promptForCode(*this, [](const std::string& typed) {
        if (ZQEngineeringAccess::isEngineeringAccessCode(typed))
            ZQEngineeringAccess::openEngineeringMode();
    });
}

void ZQDeviceInfoViewController::goLogController()
{
    std::weak_ptr<ZQDeviceInfoViewController> weak = sharedAs<ZQDeviceInfoViewController>();
    // The sheet is offered only if the code is the log code and the controller still exists when
    // the prompt answers.
    ZQEngineeringAccess::promptForCode(*this, [weak](const std::string& typed) {
        auto self = weak.lock();
        if (self && ZQEngineeringAccess::isLogAccessCode(typed))
            self->showAlertSheet();
    });
}

void ZQDeviceInfoViewController::showAlertSheet()
{
    auto sheet = AlertController::create("请选择入口", "", AlertControllerStyle::ActionSheet);
    sheet->addAction(AlertAction::create("取消", AlertActionStyle::Cancel));
    std::weak_ptr<ZQDeviceInfoViewController> weak = sharedAs<ZQDeviceInfoViewController>();
    // Each action looks up the navigation controller when it is tapped, and pushes only if both
    // the navigation controller and the log screen are non-null.
    sheet->addAction(AlertAction::create("Debug日志", AlertActionStyle::Default, [weak](AlertAction&) {
        auto self = weak.lock();
        auto* nav = self ? self->navigationController() : nullptr;
        if (auto screen = ZQLogManager::sharedManager().logViewController(); nav && screen)
            nav->pushViewController(screen, true);
    }));
    sheet->addAction(AlertAction::create("网络日志", AlertActionStyle::Default, [weak](AlertAction&) {
        auto self = weak.lock();
        auto* nav = self ? self->navigationController() : nullptr;
        if (auto screen = ZQLogManager::sharedManager().requestLogViewController(); nav && screen)
            nav->pushViewController(screen, true);
    }));
    presentViewController(sheet, true);
}

void ZQDeviceInfoViewController::tapClearData()
{
    // Nothing is cleared on cancel; only the confirm action acts.
    auto alert = AlertController::create(ZQLocalized("重新查询型号"), ZQLocalized("重新查询型号将清除所有测试数据，是否继续？"));
    alert->addAction(AlertAction::create(ZQLocalized("取消"), AlertActionStyle::Cancel));
    std::weak_ptr<ZQDeviceInfoViewController> weak = sharedAs<ZQDeviceInfoViewController>();
    alert->addAction(AlertAction::create(ZQLocalized("确认"), AlertActionStyle::Default, [weak](AlertAction&) {
        auto self = weak.lock();
        if (!self)
            return;
        // The data is cleared before the start screen is shown, so the flow that follows starts
        // from an empty inspection.
        self->clearTestData();
        ZQRestartFlow::showStartScreen(self->navigationController());
    }));
    presentViewController(alert, true);
}

void ZQDeviceInfoViewController::clearTestData()
{
    // The clearing itself is delegated to ZQRestartFlow, which tapClearData then uses to show the
    // start screen.
    ZQRestartFlow::clearInspection();
}
