#pragma once
// What the senders of certify evidence share: the archive's routes, the record time and where the
// evidence files go in tmp. The touch-grid and recorder test screens name their files after the
// record's time, so a record and its file are found by the same text.
#include "host/foundation/Clock.h"

#include <string>
#include <string_view>

// Routes of the certify archive (scope "kelvo_app").
inline constexpr std::string_view kCertifyBackupRecorderRoute = "zq://backup/file/recorder";
inline constexpr std::string_view kCertifyBackupSimCardRoute = "zq://backup/file/screenshot/simcard";
inline constexpr std::string_view kCertifyBackupScreenTouchRoute = "zq://backup/file/screenshot/screenTouch";
inline constexpr std::string_view kCertifyBackupReportRoute = "zq://backup/certify/report";
inline constexpr std::string_view kCertifyRecorderPageRoute = "zq://data/certify/page/recorder";
inline constexpr std::string_view kCertifySimCardPageRoute = "zq://data/certify/page/simcard";
inline constexpr std::string_view kCertifyScreenTouchPageRoute = "zq://data/certify/page/screenTouch";

// The pattern of a record's time: local time without the year.
inline constexpr std::string_view kCertifyTimeFormat = "MM-dd HH:mm:ss";

// The time as a record holds it, in the device's zone.
std::string certifyTimeText(host::Clock::WallTime time);
// Now (the environment's clock) as a record holds it.
std::string certifyTimeNow();
// The time with every blank and every colon replaced by "-", for file names.
std::string certifyFileStem(std::string_view timeText);
// tmp/<stem>_screen_touch.jpeg: where the touch-grid screen writes its screenshot.
std::string certifyScreenTouchFilePath(std::string_view timeText);
// tmp/<stem>_recorder.wav: where the recorder screen copies its recording.
std::string certifyRecorderFilePath(std::string_view timeText);
