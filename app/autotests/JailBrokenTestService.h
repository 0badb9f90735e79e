#pragma once
// The jailbreak state as an automatic test: fails (the test's own verdict) when the detector finds a
// sign, passes otherwise. No catalogue item names it; it is made by name only.
#include "app/core/BaseTestService.h"

class JailBrokenTestService : public BaseTestService {
public:
    void startTest() override;
    void stopTest() override;
    void testJailBroken();
};
