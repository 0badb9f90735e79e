#pragma once
// What an automatic test service tells the flow that started it: the verdict, once, after the
// service has been told to stop.
#include "app/core/TestResult.h"

class BaseTestService;

class TestServiceDelegate {
public:
    virtual ~TestServiceDelegate() = default;
    // testService:testDidDone:
    virtual void testService(BaseTestService& service, TestResultCode code) = 0;
};
