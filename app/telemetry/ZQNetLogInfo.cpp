/*
 * Builds request-log records from a finished exchange: make copies the request and response, masks
 * the URL, both bodies and the effective URL through redact, and converts the elapsed time to
 * milliseconds. redact runs the JSON pattern first, then the query and form pattern.
 */
#include "app/telemetry/ZQNetLogInfo.h"

#include <chrono>
#include <regex>

std::string ZQNetLogInfo::redact(std::string_view text)
{
    static const std::regex jsonForm(R"re(("(?:accessKeySecret|securityToken)"\s*:\s*)"(?:[^"\\]|\\.)*")re");
    static const std::regex pairForm(R"re(((?:^|[?&])(?:accessKeySecret|securityToken)=)[^&#\s]*)re");
    std::string out = std::regex_replace(std::string(text), jsonForm, "$1\"***\"");
    // Example: "a=1&securityToken=xyz#f" becomes "a=1&securityToken=***#f", because the value ends
    // at "&", "#" or whitespace.
    return std::regex_replace(out, pairForm, "$1***");
}

std::shared_ptr<ZQNetLogInfo> ZQNetLogInfo::make(const host::net::HttpRequest& request,
                                                 const host::net::HttpResponse& response)
{
    auto info = std::make_shared<ZQNetLogInfo>();
    info->url = redact(request.url);
    info->statusCode = response.statusCode;
    info->costTime = std::chrono::duration<double, std::milli>(response.elapsed).count();
    info->method = request.method;
    info->request = request;
    info->request.url = info->url;
    info->request.body = redact(request.body);
    info->response = response;
    info->response.body = redact(response.body);
    info->response.effectiveUrl = redact(response.effectiveUrl);
    info->data = info->response.body;
    return info;
}
