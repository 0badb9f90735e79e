#pragma once
// The notifications through which test runners and the station command handler meet, and the keys of
// their user information and of the station mode data (robotData). All are posted on the main thread.
#include <string_view>

// The station asks the visible test screen to perform an operation. Object: the operation id;
// user information {"header": 16 reply-header bytes, "operationId": the id, "data": the operation's data}.
inline constexpr std::string_view kHandlePCOperationNotification = "Handle_PC_Operation";
// The station sent a verdict for an item. User information {"TestItemId": id, "TestResult": code}.
inline constexpr std::string_view kPCSendTestResultNotification = "PC_Send_Test_Result";
// A runner's reply to the station. User information {"payload": text, "headerData": 16 bytes}.
inline constexpr std::string_view kResPCForOperationNotification = "Res_PC_For_Operation";

inline constexpr std::string_view kRobotHeaderKey = "header";
inline constexpr std::string_view kRobotPayloadKey = "payload";
inline constexpr std::string_view kRobotCheckKey = "isRobotCheck";
inline constexpr std::string_view kReplyPayloadKey = "payload";
inline constexpr std::string_view kReplyHeaderDataKey = "headerData";
inline constexpr std::string_view kOperationIdKey = "operationId";
inline constexpr std::string_view kOperationDataKey = "data";
inline constexpr std::string_view kStationTestItemIdKey = "TestItemId";
inline constexpr std::string_view kStationTestResultKey = "TestResult";
