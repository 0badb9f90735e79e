#pragma once
// The home screen: the product's name and memory line, the grid of function tiles, the row that
// reopens the last report, and a more-menu. The quality-check tile opens the inspection on the phone
// alone; the station tile leads through two damage questions and the operator number to the station
// flow. When the channel enables the station, the screen also creates the one station command
// handler that every quality-check screen opened from here shares, starts the file server and
// obeys the station's start-checking command.
#include "app/sharedui/ZQBaseViewController.h"
#include "app/shell/ZQHomeViewModel.h"
#include "host/device/LocationManager.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Signal.h"
#include "host/ui/CollectionView.h"
#include "host/ui/Label.h"
#include "host/ui/PopupMenu.h"

#include <memory>
#include <string>

class ZQQCRobotViewModel;

class ZQHomeController : public ZQBaseViewController,
                         public host::ui::CollectionViewDataSource,
                         public host::ui::CollectionViewDelegate,
                         public host::ui::PopupMenuDelegate {
public:
    ZQHomeController();
    ~ZQHomeController() override;

    const std::shared_ptr<ZQHomeViewModel>& viewModel() const { return m_viewModel; }
    const std::shared_ptr<ZQQCRobotViewModel>& robotViewModel() const { return m_robotViewModel; }
    bool isReLoad() const { return m_isReLoad; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // YES when the data was last loaded by an older version of the application (or never).
    static bool checkIfNeedReload();
    // Numeric comparison of dotted versions: negative, 0 or positive.
    static int compareVersions(const std::string& a, const std::string& b);
    void reloadData();

    void checkRebot();
    void checkLumora();
    void munualCheckScreen(const ZQHomeFunctionItemModelPtr& item);
    void startTarvoCheck(const ZQHomeFunctionItemModelPtr& item);
    void getProductId(host::ui::IndexPath indexPath);
    void employeeNoInputOk(const host::Notification& notification);
    void checkLastCheckResult();
    void showMoreMenu();

    // ---- grid ----
    int numberOfItems(host::ui::CollectionView&, int section) override;
    std::shared_ptr<host::ui::CollectionViewCell> cellForItem(host::ui::CollectionView&, host::ui::IndexPath) override;
    void didSelectItem(host::ui::CollectionView&, host::ui::IndexPath indexPath) override;
    void popupMenuDidSelect(host::ui::PopupMenu& menu, int index) override;

    const std::shared_ptr<host::ui::CollectionView>& functionView() const { return m_functionView; }
    const std::shared_ptr<host::ui::View>& lastCheckView() const { return m_lastCheckView; }
    const std::shared_ptr<host::ui::Label>& mainTitle() const { return m_mainTitle; }
    const std::shared_ptr<host::ui::Label>& subTitle() const { return m_subTitle; }
    const std::shared_ptr<host::ui::Label>& bottomTitle() const { return m_bottomTitle; }

private:
    void ui();
    void bind();
    void configRobot();
    void askBackShell(const ZQHomeFunctionItemModelPtr& item);
    // Makes the station handler's target (and fallback) the screen about to be pushed.
    void setStationTarget(const std::shared_ptr<host::ui::ViewController>& screen);
    std::shared_ptr<host::ui::ViewController> makeQualityCheck(bool tarvoNewFlow);
    void push(std::shared_ptr<host::ui::ViewController> screen);
    std::weak_ptr<ZQHomeController> weakSelf();

    std::shared_ptr<ZQHomeViewModel> m_viewModel;
    std::shared_ptr<ZQQCRobotViewModel> m_robotViewModel;
    // Kept while the screen lives when the station set-up found location services off.
    std::shared_ptr<host::device::LocationManager> m_locationManager;
    std::shared_ptr<host::ui::CollectionView> m_functionView;
    std::shared_ptr<host::ui::Label> m_mainTitle;
    std::shared_ptr<host::ui::Label> m_subTitle;
    std::shared_ptr<host::ui::Label> m_bottomTitle;
    std::shared_ptr<host::ui::View> m_lastCheckView;
    bool m_isReLoad = false;
    host::ObserverToken m_employeeObserver;
    host::Disposable m_goCheckSubscription;
};
