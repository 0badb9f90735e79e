#pragma once
// The touch-screen item: a grid of cells along five rows and three columns that the operator traces
// (VrkSignatureView). Every cell touched passes the item (the test's own verdict); the countdown's end
// or the grid's "异常" fails it (the operator's). Either way a screenshot of the grid is uploaded under
// "TouchScreen" and archived for the certify report.
//
// The screen comes from its nib "TouchScreenTestViewController", which supplies the grid (drawview) and
// a guide container (mMainContainer); the test starts as soon as the screen is loaded.
//
// Station mode: the cell centres are announced after the grid's first layout; 1014 answers the cells
// still untouched, 1007 saves a screenshot for the station and gives the station's verdict by the grid,
// any other operation fails the item.
#include "app/baselib/KelvoReceiveActionProtocol.h"
#include "app/manualtests/AppTestViewController.h"
#include "app/manualtests/VrkSignatureView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::string_view kTouchScreenNibName = "TouchScreenTestViewController";

class TouchScreenTestViewController : public AppTestViewController, public KelvoReceiveActionProtocol {
public:
    static constexpr std::int64_t kTestItemId = 1;
    static constexpr int kOperationUntouched = 1014;
    static constexpr int kOperationFinish = 1007;
    // A screenshot of this size or more is recompressed to at most 100 KB.
    static constexpr std::size_t kSnapshotLimit = 122880;

    TouchScreenTestViewController();
    ~TouchScreenTestViewController() override;

    // The nib's builder (registered with the manual test classes).
    static void registerNib();

    std::int64_t getTestItemId() const override { return kTestItemId; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void handlePCOperation(const host::Notification& notification) override;

    // Hides the page and shows the grid; the countdown starts (the announcement in station mode).
    void startTest();
    // The grid's outcome: 1 every cell touched, 2 failed; nothing for any other value.
    void testDone(std::optional<int> outcome);
    // Uploads the screenshot of the screen and archives it.
    void snapshot(bool success);
    // The certify record of the outcome with the screenshot's file in tmp, sent to the certify archive.
    void backupSnapShot(bool success, const std::vector<std::uint8_t>& data);

    // The nib's outlets.
    const std::shared_ptr<VrkSignatureView>& drawview() const { return m_drawview; }
    void setDrawview(std::shared_ptr<VrkSignatureView> view) { m_drawview = std::move(view); }
    const std::shared_ptr<host::ui::View>& mMainContainer() const { return m_mainContainer; }
    void setMMainContainer(std::shared_ptr<host::ui::View> view) { m_mainContainer = std::move(view); }

    // The JPEG of the screen as uploaded (quality 1.0, or recompressed at or above kSnapshotLimit);
    // nothing when the screen cannot be drawn.
    std::optional<std::vector<std::uint8_t>> snapshotData();

private:
    void initUI();

    std::shared_ptr<VrkSignatureView> m_drawview;
    std::shared_ptr<host::ui::View> m_mainContainer;
};
