/*
 * Cleans text byte by byte, without decoding it, and words results and member problems for
 * messages.
 */
#include "tools/kit/ShownText.h"

namespace quorlend::tool {

std::string ShownText(const std::string& utf8) {
    std::string shown;
    shown.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 || c == 0x7F) {
            shown += '?';
        } else if (c == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            shown += '?'; // U+0080..U+009F
            // Skips the pair's second byte, so C2 85 gives one '?' and no stray 85; C2 A9 is no
            // control and is copied whole.
            ++i;
        } else {
            shown += char(c);
        }
    }
    return shown;
}

std::string QuotedText(const std::string& utf8) {
    return "'" + ShownText(utf8) + "'";
}

std::string ResultText(Result result) {
    return std::string(ResultMeaning(result)) + " (code " + std::to_string(result) + ")";
}

std::string MemberFailureText(Result result, MemberProblem problem) {
    // The problem wins when both are given; result is used only for None.
    return problem != MemberProblem::None ? MemberProblemText(problem) : ResultText(result);
}

} // namespace quorlend::tool
