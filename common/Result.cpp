/*
 * Turns a result code into a fixed phrase; since Result is a plain integer, a value without a case
 * can arrive, and it gets the default text.
 */
#include "common/Result.h"

namespace quorlend {

const char* ResultMeaning(Result result) {
    switch (result) {
    case ResultOk:
        return "ok";
    case ResultNotImplemented:
        return "mode not implemented";
    case ResultUnknownFormat:
        return "unknown format or member not found";
    case ResultNoMemory:
        return "out of memory";
    case ResultReadError:
        return "cannot open or read the archive";
    case ResultWriteError:
        return "cannot write the member's file";
    default:
        return "unexpected result code";
    }
}

} // namespace quorlend
