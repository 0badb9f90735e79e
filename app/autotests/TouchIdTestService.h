#pragma once
// Asks the phone's local authentication for a biometric check (Touch ID or Face ID) for the biometric
// screen, and reports the outcome to its delegate. Gives no verdict itself.
//
// Result codes: 1000 the answer comes later through showTestResult (or the screen waits for the
// operator), 1 passed, 2 failed, 3 not supported, -5 no device passcode set.
#include "host/foundation/Object.h"

#include <memory>
#include <string>

class TouchIdTestDelegate {
public:
    virtual ~TouchIdTestDelegate() = default;
    virtual void showTestResult(int code) {}
    virtual void changeHintText(const std::string& text) {}
    // Optional: a delegate that can ask the operator to set up the phone answers true here.
    virtual bool respondsToNeedShowAlert() const { return false; }
    virtual void needShowAlert() {}
};

class TouchIdTestService : public host::Object {
public:
    static constexpr int kResultLater = 1000;
    static constexpr int kResultPassed = 1;
    static constexpr int kResultFailed = 2;
    static constexpr int kResultNotSupported = 3;
    static constexpr int kResultNoPasscode = -5;

    // The platform's error codes of a policy check.
    static constexpr int kErrorPasscodeNotSet = -5;
    static constexpr int kErrorBiometryNotAvailable = -6;
    static constexpr int kErrorBiometryNotEnrolled = -7;

    int touchIdTestStart();
    bool checkHasTouchId();
    void setDelegate(std::weak_ptr<TouchIdTestDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::weak_ptr<TouchIdTestDelegate>& delegate() const { return m_delegate; }

private:
    std::weak_ptr<TouchIdTestDelegate> m_delegate;
};
