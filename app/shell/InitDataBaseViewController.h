#pragma once
// The base of the start-up screens (the start screen and the two failure screens): each owns one
// start-up chain, made on first use, and turns the chain's three callbacks into two hooks for its
// subclass and two broadcasts. While a chain runs, the loading overlay blocks touches; it ends in a
// hook of the screen that started it.
#include "app/request/VeltraMainRequest.h"
#include "app/request/VeltraRequestDelegate.h"
#include "app/sharedui/ZQBaseViewController.h"
#include "host/foundation/NotificationCenter.h"

#include <cstdint>
#include <memory>
#include <string>

class InitDataBaseViewController : public ZQBaseViewController, public VeltraRequestDelegate {
public:
    InitDataBaseViewController();
    ~InitDataBaseViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The overlay "正在加载..." (touches blocked, nothing dimmed), then the whole chain.
    void loadInitData();
    // The same overlay; the chain resumes at the model match.
    void loadInitDataWithBaseData();
    // The same overlay; only the item-code step for the product.
    void loadInitDataWithProductId(std::int64_t productId);

    // Hooks; every start-up screen overrides both (the base throws std::logic_error).
    virtual void loadInitDataSuccess();
    virtual void loadInitDataFailed(std::int64_t code, const std::string& reason);

    // ---- VeltraRequestDelegate ----
    void requestFailed(std::int64_t code, const std::string& reason) override;
    void mainRequestFinished() override;
    void matchByRulesFinished() override;

    // The chain, made on first use with this screen as its delegate.
    const std::shared_ptr<VeltraMainRequest>& checkMainRequest();

    // Makes screen the only one of this screen's navigation stack (the restarts of the flow).
    void replaceStackWith(std::shared_ptr<host::ui::ViewController> screen, bool animated);
    // The screen the start-up path opens after a successful load: the home screen, or the
    // quality-check screen when the home screen would hold only one tile. Null when the class is not
    // available in this build.
    static std::shared_ptr<host::ui::ViewController> makeMainController();

private:
    void showLoadingOverlay();

    std::shared_ptr<VeltraMainRequest> m_checkMainRequest;
    host::ObserverToken m_loadRequestObserver;
};
