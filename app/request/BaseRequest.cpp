/*
 * Runs a request. startWithCallbacks builds an HTTP request from the hooks, sends it through the
 * shared client and ties the run to a guard that keeps the request alive. finish turns the reply
 * into an error or parsed JSON, then drops both callbacks and calls one of them. stop cancels the
 * client task and drops the callbacks. A start while a run is still going stops that run first,
 * and m_run keeps an abandoned run from clearing the callbacks of a later one.
 */
#include "app/request/BaseRequest.h"

#include "host/foundation/Log.h"
#include "host/net/HttpClient.h"

namespace {

// Known codes get their own text, and the rest fall into ranges: 302 gives "redirected", 418 gives
// "client error", and anything outside 300 to 499 without its own text, 100 or 600 for example,
// gives "server error".
std::string statusText(long status)
{
    switch (status) {
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "request timed out";
    case 413: return "request too large";
    case 429: return "too many requests";
    case 500: return "internal server error";
    case 501: return "unimplemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    default: break;
    }
    if (status >= 300 && status < 400)
        return "redirected";
    if (status >= 400 && status < 500)
        return "client error";
    return "server error";
}

// A non-object gives no items. Strings go in as they are, and any other value goes in as its JSON
// text, so {"n":3,"s":"a"} gives n=3 and s=a.
host::net::QueryItems queryItemsOf(const nlohmann::json& arguments)
{
    host::net::QueryItems items;
    if (!arguments.is_object())
        return items;
    for (auto it = arguments.begin(); it != arguments.end(); ++it)
        items.emplace_back(it.key(), it->is_string() ? it->get<std::string>() : it->dump());
    return items;
}

} // namespace

BaseRequest::BaseRequest() = default;
BaseRequest::~BaseRequest() = default;

void BaseRequest::startWithCallbacks(RequestCallback success, RequestCallback failure)
{
    // Cancelling first means the old run's callbacks can never fire for this start.
    if (m_executing)
        stop();
    m_success = std::move(success);
    m_failure = std::move(failure);
    // Results of the previous run are cleared, so the accessors describe only this one.
    m_error.reset();
    m_response = {};
    m_responseJson = nullptr;

    host::net::HttpRequest request;
    request.url = requestUrl();
    request.method = requestMethod() == RequestMethod::POST ? "POST" : "GET";
    request.timeout = requestTimeoutInterval();
    request.maxResponseBytes = requestMaxResponseBytes();
    auto arguments = requestArgument();
    if (request.method == "GET") {
        if (arguments && arguments->is_object() && !arguments->empty()) {
            auto query = host::net::buildQuery(queryItemsOf(*arguments));
            // An existing query is extended with "&", so "/p?a=1" plus b=2 becomes "/p?a=1&b=2".
            // An empty object adds nothing.
            request.url += (request.url.find('?') == std::string::npos ? "?" : "&") + query;
        }
    } else if (requestSerializerType() == RequestSerializerType::JSON) {
        // A JSON POST without arguments sends no body but still declares the JSON content type.
        if (arguments)
            request.setJsonBody(*arguments);
        else
            request.headers.set("Content-Type", "application/json");
    } else if (arguments) {
        request.setFormBody(queryItemsOf(*arguments));
    }
    for (auto& [name, value] : requestHeaderFieldValueDictionary())
        request.headers.set(name, value);
    m_sentUrl = request.url;

    // Set before sending, because finish ignores any reply that arrives while this is false.
    m_executing = true;
    // The client's callback keeps the request alive while it runs. Callers' callbacks usually hold the
    // request (and what waits on it) in turn; when the client drops the exchange without calling back
    // (it shuts down, or its main loop goes first), the guard lets go of them, so nothing is left
    // holding itself.
    struct Running {
        std::shared_ptr<BaseRequest> request;
        std::uint64_t run = 0;
        bool finished = false;
        ~Running()
        {
            // A later start of the same object has callbacks of its own: those stay.
            if (!finished && request && request->m_run == run) {
                request->m_executing = false;
                request->m_success = nullptr;
                request->m_failure = nullptr;
            }
        }
    };
    auto running = std::make_shared<Running>();
    running->request = std::static_pointer_cast<BaseRequest>(shared_from_this());
    // The guard remembers which start it belongs to.
    running->run = ++m_run;
    m_taskId = host::net::HttpClient::shared().send(std::move(request), [running](const host::net::HttpResponse& response) {
        // Marks that the client did call back, so the guard's destructor leaves the state to
        // finish.
        running->finished = true;
        running->request->finish(response);
    });
}

void BaseRequest::stop()
{
    if (!m_executing)
        return;
    host::net::HttpClient::shared().cancel(m_taskId);
    m_executing = false;
    m_success = nullptr;
    m_failure = nullptr;
}

void BaseRequest::finish(const host::net::HttpResponse& response)
{
    // A reply that arrives after stop, or after the guard has released this run, is dropped.
    if (!m_executing)
        return;
    m_executing = false;
    m_response = response;
    if (response.error) {
        m_error = response.error->toError();
    } else if (response.statusCode < 200 || response.statusCode > 299) {
        m_error = host::Error{kRequestErrorBadServerResponse,
                              "Request failed: " + statusText(response.statusCode) + " (" + std::to_string(response.statusCode) + ")"};
    } else {
        // Parses without exceptions. An empty or malformed body comes back discarded and becomes
        // the not-JSON error.
        auto parsed = nlohmann::json::parse(response.body, nullptr, false);
        if (parsed.is_discarded())
            m_error = host::Error{kRequestErrorNotJson, "The data couldn't be read because it isn't in the correct format."};
        else
            m_responseJson = std::move(parsed);
    }

    // The callbacks go before they run: they usually hold the request, which holds them.
    auto success = std::move(m_success);
    auto failure = std::move(m_failure);
    m_success = nullptr;
    m_failure = nullptr;
    // The complete filter runs only on success, and before the success callback.
    if (!m_error) {
        requestCompleteFilter();
        if (success)
            success(*this);
    } else {
        LOG_DEBUG("request {} failed: {}", urlForLog(), m_error->reason);
        if (failure)
            failure(*this);
    }
}
