#pragma once
// Whether the station can inspect this product; the items it can test are kept for the quality-check
// list.
#include "app/request/VeltraBaseApi.h"

class ZQSupportAIApi : public VeltraBaseApi {
public:
    std::string requestUrl() override;
    // Stores "data.supportedItems" as the encrypted array "AI_SUPPORT_ITEMS" and answers
    // "data.checkable".
    bool saveResult() override;
};
