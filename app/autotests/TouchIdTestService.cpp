/*
 * touchIdTestStart returns a result code at once; only when the policy can be evaluated does the
 * real answer come later, posted to the delegate's showTestResult on the main queue. A policy
 * error is mapped to a code, sometimes after changing the delegate's hint text. checkHasTouchId
 * asks the delegate for its set-up alert when biometry is not enrolled or not available.
 */
#include "app/autotests/TouchIdTestService.h"

#include "app/core/Util.h"
#include "app/sharedui/ZQBundle.h"
#include "host/device/Handset.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"

int TouchIdTestService::touchIdTestStart()
{
    auto& phone = host::device::Handset::current();
    if (!phone.canCreateAuthenticationContext())
        return kResultNotSupported;
    const auto error = phone.canEvaluatePolicyError();
    if (!error) {
        std::weak_ptr<TouchIdTestDelegate> delegate = m_delegate;
        phone.evaluatePolicy(ZQLocalized("请将手指放置于HOME键上，完成指纹功能检测"),
                             [delegate](bool success, int) {
                                 // The answer comes on the platform's queue; the screen works on main.
                                 host::DispatchQueue::main().async([delegate, success] {
                                     if (auto target = delegate.lock())
                                         target->showTestResult(success ? kResultPassed : kResultFailed);
                                 });
                             });
        return kResultLater;
    }
    LOG_INFO("authError = {}", *error);
    // Local auth type 0 selects the Face ID wording, and any other value selects the Touch ID
    // wording.
    const bool faceId = Util::supportLocalAuthType() == 0;
    auto target = m_delegate.lock();
    switch (*error) {
    case kErrorBiometryNotEnrolled:
        if (target)
            target->changeHintText(ZQLocalized(faceId ? "请先录入面容再验证" : "请先设置指纹再验证"));
        return kResultFailed;
    case kErrorBiometryNotAvailable: return kResultNotSupported;
    case kErrorPasscodeNotSet:
        // A delegate that can prompt the operator gets the hint and the screen waits (1000);
        // otherwise the caller gets -5.
        if (target && target->respondsToNeedShowAlert()) {
            target->changeHintText(
                ZQLocalized(faceId ? "锁屏密码未设置，无法使用面容 ID" : "锁屏密码未设置，无法使用Touch ID"));
            return kResultLater;
        }
        return kResultNoPasscode;
    default: return kResultFailed;
    }
}

bool TouchIdTestService::checkHasTouchId()
{
    auto& phone = host::device::Handset::current();
    // With no authentication context there is no error, so the phone counts as having biometry.
    const auto error = phone.canCreateAuthenticationContext() ? phone.canEvaluatePolicyError() : std::optional<int>();
    if (error && (*error == kErrorBiometryNotEnrolled || *error == kErrorBiometryNotAvailable)) {
        if (auto target = m_delegate.lock())
            target->needShowAlert();
        return false;
    }
    return true;
}
