/*
 * Builds the re-check request's URL from the base request URL.
 */
#include "app/request/ZQFinalReCheckApi.h"

std::string ZQFinalReCheckApi::requestUrl() { return getBaseRequestUrl().value_or("") + "check-abnormal-app-code"; }
