#pragma once
// Changes under the mount's source, as they happen: one inotify watch for
// each source folder the kernel holds, and a thread that hands each change
// (a name created, removed, moved, written or changed in its attributes in
// a watched folder) to a callback. A folder that cannot be watched (the
// system's limit reached) is said so by Watched(), so that what is shown
// from it can be asked for again at every look.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

struct inotify_event;

namespace quorlend::mount {

class SourceWatch {
public:
    // changed(folder, name): name in the watched folder changed; lost():
    // changes were lost (the kernel's queue overflowed), anything may have.
    using Changed = std::function<void(const std::string& folder, const std::string& name)>;
    using Lost = std::function<void()>;

    // At most limit folders are watched at once.
    SourceWatch(Changed changed, Lost lost, uint32_t limit);
    SourceWatch(const SourceWatch&) = delete;
    SourceWatch& operator=(const SourceWatch&) = delete;
    ~SourceWatch(); // stops the thread, drops every watch

    // Starts the thread; false when inotify cannot be had (then nothing is
    // watched).
    bool Start();
    // Stops the thread: no change is told after it returns.
    void Stop();
    // Watches the folder at realPath (once for each folder); false when it
    // cannot be watched (the limit or the system's reached).
    bool Watch(const std::string& realPath);
    // Stops watching it.
    void Unwatch(const std::string& realPath);
    bool Watched(const std::string& realPath) const;

private:
    void Run();
    void Report(const inotify_event* event);

    const Changed changed_;
    const Lost lost_;
    const uint32_t limit_;
    int inotify_ = -1;
    int stop_[2] = {-1, -1}; // a pipe: written to stop the thread
    std::thread thread_;

    mutable std::mutex mutex_;
    std::unordered_map<std::string, int> watches_; // folder -> watch
    std::unordered_map<int, std::string> folders_; // watch -> folder
};

} // namespace quorlend::mount
