#pragma once
// The certify archive's side of the action store: four routes bring evidence (the records as the
// request's object payload, the report number as its JSON text), three answer the certify screen's
// pages synchronously with a KelvoDispatchDataAction whose payload holds the page objects.
#include "app/baselib/KelvoActionReducer.h"

#include <memory>
#include <string_view>

class ZQCertifyReducer : public JsonModelOf<ZQCertifyReducer, KelvoActionReducer> {
public:
    static const JsonSchema& schema() { return KelvoActionReducer::schema(); }

    // Registers one reducer for the seven routes in the default scope; again in the same store does
    // nothing, so a route is never handled twice.
    static void registerRoutes();

    void handleUrl(std::string_view url, const KelvoRequestActionPtr& action) override;
};
