/*
 * Sends each message to stderr or to the system log, by an atomic flag that every call to LogLine
 * reads afresh.
 */
#include "tools/mount/MountLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <syslog.h>

namespace quorlend::mount {
namespace {

std::atomic<bool> toSystemLog{false};
std::mutex lineMutex; // lines from several threads never mix

} // namespace

void LogToSystemLog(bool systemLog) {
    if (systemLog)
        ::openlog("quorlend", LOG_PID, LOG_USER);
    // Set after openlog, so a thread that sees the flag logs under that name.
    toSystemLog = systemLog;
}

void LogLine(const std::string& line) {
    if (toSystemLog) {
        ::syslog(LOG_ERR, "%s", line.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(lineMutex);
    std::fprintf(stderr, "quorlend: %s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace quorlend::mount
