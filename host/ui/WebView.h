#pragma once
// A stand-in for the platform's web view. By default it has no browser engine: it records what it is
// asked to load (requests, HTML strings, files), keeps the back/forward history, reports navigation
// to its delegate on the next turn of the run loop (success unless a load handler says otherwise), and
// evaluates scripts through a pluggable evaluator (none by default: scripts then fail). It draws the
// text of a page it was given as HTML (blocks on lines of their own), else the title or address.
//
// A view told to use the browser engine (setUsesBrowserEngine, for the few pages that need real
// pages and scripts) loads its requests and runs its scripts in headless Chromium (BrowserEngine),
// still recording every load and script; loads the page makes itself (a form post) reach the
// delegate as finished navigations. Without the browser installed it stays record-only.
#include "host/ui/BrowserEngine.h"
#include "host/ui/View.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host::ui {

class WebView;

class WebViewNavigationDelegate {
public:
    virtual ~WebViewNavigationDelegate() = default;
    virtual void didStartNavigation(WebView&) {}
    virtual void didFinishNavigation(WebView&) {}
    virtual void didFailNavigation(WebView&, const std::string& error) {}
};

class WebViewUIDelegate {
public:
    virtual ~WebViewUIDelegate() = default;
};

class WebView : public View {
public:
    struct Load {
        enum class Kind { Request, HTMLString, File };
        Kind kind = Kind::Request;
        std::string url;     // the request's or file's URL, or the base URL of an HTML string
        std::string html;    // HTML strings only
    };
    struct ScriptResult {
        nlohmann::json value;
        std::optional<std::string> error;
    };
    using ScriptEvaluator = std::function<ScriptResult(WebView& view, const std::string& script)>;
    // nullopt: the load succeeds; a text: it fails with that error.
    using LoadHandler = std::function<std::optional<std::string>(WebView& view, const Load& load)>;

    WebView();
    explicit WebView(const Rect& frame);

    void loadRequest(const std::string& url);
    void loadHTMLString(const std::string& html, const std::string& baseURL = {});
    void loadFileURL(const std::string& fileURL, const std::string& readAccessURL = {});
    void reload();
    void stopLoading();
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index + 1 < static_cast<int>(m_history.size()); }
    void goBack();
    void goForward();

    // The URL shown ("" before anything loads) and the page title (from an HTML <title>).
    std::string url() const;
    std::string title() const;
    bool isLoading() const { return m_loading; }
    // Everything asked of the view, in order (reloads and history moves included).
    const std::vector<Load>& loads() const { return m_loads; }

    void evaluateJavaScript(const std::string& script,
                            std::function<void(const nlohmann::json& result, const std::optional<std::string>& error)> completion = {});
    const std::vector<std::string>& evaluatedScripts() const { return m_scripts; }

    void setScriptEvaluator(ScriptEvaluator evaluator) { m_evaluator = std::move(evaluator); }
    void setLoadHandler(LoadHandler handler) { m_loadHandler = std::move(handler); }
    // Used by web views without their own (tests and the executable install them).
    static void setDefaultScriptEvaluator(ScriptEvaluator evaluator);
    static void setDefaultLoadHandler(LoadHandler handler);

    std::shared_ptr<WebViewNavigationDelegate> navigationDelegate() const { return m_navigationDelegate.lock(); }
    void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> d) { m_navigationDelegate = std::move(d); }
    std::shared_ptr<WebViewUIDelegate> uiDelegate() const { return m_uiDelegate.lock(); }
    void setUIDelegate(std::weak_ptr<WebViewUIDelegate> d) { m_uiDelegate = std::move(d); }

    void draw(GraphicsContext& context, const Rect& rect) const override;

    // Requests and scripts go to the browser engine when it is installed (set before loading), unless
    // a script evaluator stands for the page.
    void setUsesBrowserEngine(bool uses) { m_usesEngine = uses; }
    bool usesBrowserEngine() const;

private:
    void start(const Load& load, bool addToHistory);

    std::vector<Load> m_loads;
    std::vector<Load> m_history;
    int m_index = -1;
    bool m_loading = false;
    std::uint64_t m_generation = 0;
    std::vector<std::string> m_scripts;
    ScriptEvaluator m_evaluator;
    LoadHandler m_loadHandler;
    std::weak_ptr<WebViewNavigationDelegate> m_navigationDelegate;
    std::weak_ptr<WebViewUIDelegate> m_uiDelegate;
    bool m_usesEngine = false;
    std::shared_ptr<BrowserEngine::Page> m_page;
    std::string m_engineUrl;
};

using WebViewPtr = std::shared_ptr<WebView>;

} // namespace host::ui
