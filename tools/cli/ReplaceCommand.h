#pragma once
// "quorlend replace": members of an archive replaced by files.
namespace quorlend::tool {

int RunReplaceCommand(int argc, char** argv);

} // namespace quorlend::tool
