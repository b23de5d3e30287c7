#pragma once
// Module attach and detach. On Windows DllMain runs them; on Linux the
// program that uses the plug-in library does, through ModuleSession.
namespace quorlend {

void ModuleAttach(void* instance);
void ModuleDetach();
void* ModuleInstance();

class ModuleSession {
public:
    ModuleSession() { ModuleAttach(nullptr); }
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;
    ~ModuleSession() { ModuleDetach(); }
};

} // namespace quorlend
