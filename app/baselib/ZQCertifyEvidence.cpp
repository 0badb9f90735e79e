/*
 * Formats a certify record's time from the environment's clock and builds the tmp paths of
 * evidence files from that same text.
 */
#include "app/baselib/ZQCertifyEvidence.h"

#include "app/baselib/KelvoFileManager.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DateFormat.h"

std::string certifyTimeText(host::Clock::WallTime time) { return host::DateFormat::formatTime(time, kCertifyTimeFormat); }

std::string certifyTimeNow() { return certifyTimeText(host::AppEnvironment::current().clock().wallNow()); }

// Blanks and colons become dashes, so text in the form "MM-dd HH:mm:ss" becomes "MM-dd-HH-mm-ss",
// which can be used in a file name.
std::string certifyFileStem(std::string_view timeText)
{
    std::string stem(timeText);
    for (char& c : stem)
        if (c == ' ' || c == ':')
            c = '-';
    return stem;
}

std::string certifyScreenTouchFilePath(std::string_view timeText)
{
    return KelvoFileManager::tmpPath() + "/" + certifyFileStem(timeText) + "_screen_touch.jpeg";
}

std::string certifyRecorderFilePath(std::string_view timeText)
{
    return KelvoFileManager::tmpPath() + "/" + certifyFileStem(timeText) + "_recorder.wav";
}
