#pragma once
// Notifications of the station link beyond those the test bases share (app/core/StationNotifications.h).
// All are posted on the main thread.
#include <string_view>

// The handler asks the display page to perform a display command. User information
// {"header": 16 reply-header bytes, "data": the command's parsed payload, "cmd": the command id}.
inline constexpr std::string_view kHandlePZHZOperationNotification = "Handle_PZHZ_Operation";
// The station sent the phone's IMEI (stored as encrypted "IMEI" first). No user information.
inline constexpr std::string_view kPCSendIMEINotification = "PC_Send_IMEI";
// Starts (YES) or stops (NO) the gateway ping monitor. User information {"object": boolean}.
inline constexpr std::string_view kPingGatewayNotification = "NOTI_Ping_Gateway";

inline constexpr std::string_view kPZHZHeaderKey = "header";
inline constexpr std::string_view kPZHZDataKey = "data";
inline constexpr std::string_view kPZHZCmdKey = "cmd";
