#pragma once
// Names and keys of the start-up path, shared by the start screen, the failure screens and the home
// screen (and by the screens that resume the chain).
#include <string_view>

// Posted by the operator's QR authorisation to resume the chain at the model match.
inline constexpr std::string_view ZQReloadDataFirstReq = "ZQReloadDataFirstReq";
// Posted by the pre-check questionnaire to resume the chain at the item codes.
inline constexpr std::string_view ZQReloadDataSecondReq = "ZQReloadDataSecondReq";
// Runs the chain on a start-up screen that is visible.
inline constexpr std::string_view kLoadInitDataRequestNotification = "LOAD_INIT_DATA_REQUEST";
// Broadcast with the failure code as a number.
inline constexpr std::string_view kInitDataLoadFailedNotification = "NOTIFICATION_INIT_DATA_LOAD_FAILED";
inline constexpr std::string_view kInitDataLoadSuccessNotification = "NOTIFICATION_INIT_DATA_LOAD_SUCCESS";
// The operator number was given (object: a boolean, YES for the station flow).
inline constexpr std::string_view kEmployeeNoInputOkNotification = "EmployeeNo_INPUT_OK";

// Plain settings.
inline constexpr std::string_view kIsInitDataLoadedKey = "is_init_data_loaded";
inline constexpr std::string_view kLoadInitDataFailedReasonKey = "load_init_data_failed_reason";
inline constexpr std::string_view kVersionWhenDataLastLoadedKey = "ZQVersionWhenDataLastLoadedKey";
inline constexpr std::string_view kLastReportNumberKey = "LAST_VCUUId";

// The quality-check screen's class name (home tiles name their screens; the delegate looks at the top one).
inline constexpr std::string_view kQualityCheckControllerClassName = "ZQQualityCheckController";
// Screens made by class name (not part of this build yet, or in libraries beside this one).
inline constexpr std::string_view kAuthQrcodeControllerClassName = "ZQAuthQrcodeViewController";
inline constexpr std::string_view kPrecheckControllerClassName = "ZQPrecheckViewController";
inline constexpr std::string_view kDeviceInfoControllerClassName = "ZQDeviceInfoViewController";
inline constexpr std::string_view kSettingsControllerClassName = "ZQSettingsViewController";
inline constexpr std::string_view kCheckDisplayControllerClassName = "CheckDisplayViewController";
inline constexpr std::string_view kReportResultControllerClassName = "TestReportResultViewController";
inline constexpr std::string_view kDeviceIpQrControllerClassName = "DeviceIpQrViewController";
