#pragma once
// Where the mount says what went wrong: stderr while it runs in the
// foreground, the system log once it has gone into the background (its
// stderr is gone then).
#include <string>

namespace quorlend::mount {

// Called once, before the file system starts serving.
void LogToSystemLog(bool systemLog);

// "quorlend: " and the line.
void LogLine(const std::string& line);

} // namespace quorlend::mount
