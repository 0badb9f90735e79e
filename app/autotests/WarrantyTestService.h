#pragma once
// The warranty and iCloud items ("WarrantyStatus", "isiCloudLogOut"): the coverage service's answer
// for the phone gives the item's result, its first item code's value. Up to three attempts in all;
// after three failures the result is 0 (unknown). A device the service refuses has its message shown
// and gets no result. startTest starts nothing: the quality-check screen runs its own coverage query
// for the warranty item, and the run passes these items without this service; loadWarrantyStatus is
// the query.
#include "app/core/BaseTestService.h"

#include <cstdint>

class WarrantyTestService : public BaseTestService {
public:
    void startTest() override {}
    void stopTest() override {}

    // One attempt; a failed one makes the next while fewer than three have failed.
    void loadWarrantyStatus();

    std::int64_t retryCount() const { return m_retryCount; }

private:
    void attemptFailed();

    std::int64_t m_retryCount = 0;
};
