#pragma once
// Text from an archive as the tool prints it: a tab or line break would split
// a listing's one line per member and an escape would reach the terminal, so
// control characters (C0, DEL and the UTF-8 C1 range) show as '?'.
#include "common/MemberProblem.h"
#include "common/Result.h"

#include <string>

namespace quorlend::tool {

std::string ShownText(const std::string& utf8);

// The same between single quotes, as messages name a file or a member.
std::string QuotedText(const std::string& utf8);

// A result code as messages give it: its meaning, then "(code N)".
std::string ResultText(Result result);

// Why a member could not be had, as messages give it: the problem in the
// archive's terms, or the result code where the library could not tell.
std::string MemberFailureText(Result result, MemberProblem problem);

} // namespace quorlend::tool
