/*
 * Keeps a record of each load and script and a back/forward history, and reports outcomes to a
 * weakly held navigation delegate. Each load goes through start. Requests on a view that uses the
 * browser engine go to one engine page that the view opens once and reuses. Every other load, and
 * every load when no engine is installed, is settled on a later turn of the main run loop by a
 * load handler. A generation counter lets only the newest load report its outcome, and stopLoading
 * discards any outcome still on its way.
 */
#include "host/ui/WebView.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/FileManager.h"
#include "host/graphics/GraphicsContext.h"
#include "host/graphics/HtmlText.h"
#include "host/graphics/TextLayout.h"

#include <cctype>

namespace host::ui {

namespace {
WebView::ScriptEvaluator& defaultEvaluator()
{
    static WebView::ScriptEvaluator e;
    return e;
}
WebView::LoadHandler& defaultLoadHandler()
{
    static WebView::LoadHandler h;
    return h;
}

// Searches a lower-cased copy so the tags match in any case, then cuts the text from the original.
// For "<TITLE>Hi</TITLE>": a = 0, b = 9, so substr(7, 2) gives "Hi". A missing opening or closing
// tag gives "".
std::string titleOf(const std::string& html)
{
    auto lower = html;
    for (auto& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto a = lower.find("<title>");
    if (a == std::string::npos)
        return {};
    auto b = lower.find("</title>", a);
    if (b == std::string::npos)
        return {};
    return html.substr(a + 7, b - a - 7);
}
} // namespace

WebView::WebView() : WebView(Rect{}) {}

WebView::WebView(const Rect& frame) : View(frame) { setBackgroundColor(Color::white()); }

void WebView::setDefaultScriptEvaluator(ScriptEvaluator evaluator) { defaultEvaluator() = std::move(evaluator); }
void WebView::setDefaultLoadHandler(LoadHandler handler) { defaultLoadHandler() = std::move(handler); }

void WebView::start(const Load& load, bool addToHistory)
{
    // Every call is recorded here, including reloads and history moves; only new loads change the
    // history.
    m_loads.push_back(load);
    if (addToHistory) {
        // A new load after going back drops the forward entries. For history [A, B, C] at index 0,
        // loading D leaves [A, D] at index 1.
        if (m_index + 1 < static_cast<int>(m_history.size()))
            m_history.erase(m_history.begin() + m_index + 1, m_history.end());
        m_history.push_back(load);
        m_index = static_cast<int>(m_history.size()) - 1;
    }
    m_loading = true;
    // Each completion captures this number and does nothing if another start or a stopLoading has
    // moved the counter on since.
    std::uint64_t generation = ++m_generation;
    // Holds the view alive while the delegate hears of the start, in case the delegate releases
    // it.
    auto keep = weak_from_this().lock();
    if (auto d = navigationDelegate())
        d->didStartNavigation(*this);
    auto* env = host::AppEnvironment::currentOrNull();
    // With no application environment there is no loop to post to, so the delegate hears only of
    // the start.
    if (!env)
        return;
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(keep);
    if (load.kind == Load::Kind::Request && usesBrowserEngine()) {
        // The page is opened once per view. Its loaded event reports navigations the page makes by
        // itself, such as a form post, and its navigated event keeps url() in step with the page.
        if (!m_page) {
            BrowserEngine::PageEvents events;
            events.loaded = [weak] {
                auto self = weak.lock();
                if (!self)
                    return;
                if (auto d = self->navigationDelegate())
                    d->didFinishNavigation(*self);
            };
            events.navigated = [weak](const std::string& url) {
                if (auto self = weak.lock())
                    self->m_engineUrl = url;
            };
            m_page = BrowserEngine::shared()->openPage(std::move(events));
        }
        m_engineUrl = load.url;
        // The callback captures a weak reference, so a view destroyed before the engine answers
        // gets no report.
        m_page->navigate(load.url, 30, [weak, generation](std::optional<std::string> error) {
            auto self = weak.lock();
            if (!self || self->m_generation != generation)
                return;
            self->m_loading = false;
            auto d = self->navigationDelegate();
            if (!d)
                return;
            if (error)
                d->didFailNavigation(*self, *error);
            else
                d->didFinishNavigation(*self);
        });
        return;
    }
    env->mainLoop().post([weak, generation, load] {
        auto self = weak.lock();
        // The extra m_loading check drops a completion that stopLoading cancelled.
        if (!self || self->m_generation != generation || !self->m_loading)
            return;
        self->m_loading = false;
        std::optional<std::string> error;
        // The view's own handler is used first, then the process-wide default. With neither, the
        // load succeeds.
        if (self->m_loadHandler)
            error = self->m_loadHandler(*self, load);
        else if (defaultLoadHandler())
            error = defaultLoadHandler()(*self, load);
        auto d = self->navigationDelegate();
        if (!d)
            return;
        if (error)
            d->didFailNavigation(*self, *error);
        else
            d->didFinishNavigation(*self);
    });
}

void WebView::loadRequest(const std::string& url) { start({Load::Kind::Request, url, {}}, true); }

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    start({Load::Kind::HTMLString, baseURL, html}, true);
}

void WebView::loadFileURL(const std::string& fileURL, const std::string&)
{
    Load l{Load::Kind::File, fileURL, {}};
    std::string path = fileURL.rfind("file://", 0) == 0 ? fileURL.substr(7) : fileURL;
    if (auto contents = host::FileManager::readString(path))
        l.html = std::move(*contents);
    start(l, true);
}

void WebView::reload()
{
    // Replays the current history entry without changing the history; it is a no-op before any
    // load.
    if (m_index >= 0)
        start(m_history[m_index], false);
}

void WebView::stopLoading()
{
    m_loading = false;
    ++m_generation;
}

void WebView::goBack()
{
    if (!canGoBack())
        return;
    // The index moves before start is called with addToHistory false, so the forward entries
    // survive for goForward.
    --m_index;
    start(m_history[m_index], false);
}

void WebView::goForward()
{
    if (!canGoForward())
        return;
    ++m_index;
    start(m_history[m_index], false);
}

std::string WebView::url() const
{
    // Once the engine has reported an address, that address wins, because the page may have moved
    // on by itself.
    if (m_page && !m_engineUrl.empty())
        return m_engineUrl;
    return m_index >= 0 ? m_history[m_index].url : std::string();
}

bool WebView::usesBrowserEngine() const
{
    // A script evaluator given to the view (or to every view) stands for the page: tests model pages so.
    if (!m_usesEngine || m_evaluator || defaultEvaluator())
        return false;
    return BrowserEngine::shared() != nullptr;
}

std::string WebView::title() const { return m_index >= 0 ? titleOf(m_history[m_index].html) : std::string(); }

void WebView::evaluateJavaScript(const std::string& script,
                                 std::function<void(const nlohmann::json&, const std::optional<std::string>&)> completion)
{
    // Recorded before evaluation, whichever path runs the script.
    m_scripts.push_back(script);
    if (m_page) {
        m_page->evaluate(script, [completion](const nlohmann::json& value, const std::optional<std::string>& error) {
            if (completion)
                completion(value, error);
        });
        return;
    }
    auto* env = host::AppEnvironment::currentOrNull();
    auto keep = std::static_pointer_cast<WebView>(weak_from_this().lock());
    std::weak_ptr<WebView> weak = keep;
    // Looks for an evaluator on the view, then the default; with neither, the script fails with
    // "no script engine". The lambda captures the view weakly, so if the view is gone the
    // completion is never called.
    auto run = [weak, script, completion] {
        auto self = weak.lock();
        if (!self)
            return;
        ScriptResult r;
        if (self->m_evaluator)
            r = self->m_evaluator(*self, script);
        else if (defaultEvaluator())
            r = defaultEvaluator()(*self, script);
        else
            r.error = "no script engine";
        if (completion)
            completion(r.value, r.error);
    };
    // Without an environment the script runs at once, before this call returns; otherwise it runs
    // on a later turn of the main loop.
    if (env)
        env->mainLoop().post(run);
    else
        run();
}

void WebView::draw(GraphicsContext& gc, const Rect&) const
{
    // Without an engine that lays pages out, a page given as HTML shows its text as a reader would
    // see it (blocks on lines of their own, bold headings), wrapped to the view, so that a picture of
    // the screen shows what the page says; other loads show their title or address.
    if (m_index >= 0 && !m_history[m_index].html.empty()) {
        // If the HTML yields no text (markup only), this falls through to drawing the title or
        // address.
        auto text = attributedStringFromHtml(m_history[m_index].html, Font::system(14));
        if (!text.empty()) {
            // The text has an 8-point margin: a 320×480 view lays text out in 304×464.
            const Rect area = bounds().insetBy(8, 8);
            TextLayout::Options options;
            options.defaultColor = Color::darkGray();
            options.maxWidth = area.size.width;
            options.maxHeight = area.size.height;
            options.lineBreakMode = LineBreakMode::WordWrapping;
            gc.drawText(text, area, options);
            return;
        }
    }
    std::string shown = title();
    if (shown.empty())
        shown = url();
    if (shown.empty())
        return;
    gc.drawText(shown, bounds().insetBy(8, 8), Font::system(12), Color::gray());
}

} // namespace host::ui
