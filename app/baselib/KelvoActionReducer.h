#pragma once
// A handler of routes. A reducer registers itself for its routes before launch; the store calls
// handleUrl for each request of a registered route and startWith once per registered route when the
// application has finished launching. Subclasses override the two hooks; both do nothing here.
// A reducer is owned by std::shared_ptr (it registers itself through it).
#include "app/baselib/KelvoBaseModel.h"
#include "app/baselib/KelvoRequestAction.h"

#include <memory>
#include <string_view>

// The scope reducers and requests use unless they name another.
inline constexpr std::string_view kKelvoDefaultScope = "kelvo_app";

class KelvoActionReducer : public JsonModelOf<KelvoActionReducer, KelvoBaseModel> {
public:
    static const JsonSchema& schema() { return KelvoBaseModel::schema(); }

    void registForUrl(std::string_view url, std::string_view scope);
    void registForUrl(std::string_view url) { registForUrl(url, kKelvoDefaultScope); }

    // One request for a route this reducer is registered for; ignore routes you do not know.
    virtual void handleUrl(std::string_view url, const KelvoRequestActionPtr& action) {}
    // Once per registered route (and scope) when the application has finished launching.
    virtual void startWith(std::string_view url) {}
};

using KelvoActionReducerPtr = std::shared_ptr<KelvoActionReducer>;
