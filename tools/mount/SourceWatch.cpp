/*
 * Turns inotify events on a set of source folders into callbacks made from a thread of its own.
 * Start opens the inotify descriptor and the stop pipe that the rest depends on, so Watch refuses
 * before it. Watch and Unwatch keep two maps under one mutex, path to watch number and back, and
 * Run reads events and has Report find the folder from the number. Both callbacks run on that
 * thread with the mutex released, so they may call Watch or Unwatch.
 */
#include "tools/mount/SourceWatch.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace quorlend::mount {
namespace {

// What changes a name's file or what is shown for it; a file being written
// is seen when it is written and when it is closed.
constexpr uint32_t WatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                   IN_CLOSE_WRITE | IN_ATTRIB | IN_DONT_FOLLOW | IN_ONLYDIR |
                                   IN_EXCL_UNLINK;

} // namespace

SourceWatch::SourceWatch(Changed changed, Lost lost, uint32_t limit)
    : changed_(std::move(changed)), lost_(std::move(lost)), limit_(limit) {}

SourceWatch::~SourceWatch() {
    // Join before closing: Run polls and reads these descriptors until it returns.
    Stop();
    for (int fd : {inotify_, stop_[0], stop_[1]})
        if (fd >= 0)
            ::close(fd);
}

bool SourceWatch::Start() {
    // Non-blocking, so a read that finds nothing queued returns at once and Run goes back to poll,
    // where it also hears the stop pipe.
    inotify_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify_ < 0 || ::pipe2(stop_, O_CLOEXEC) != 0)
        return false;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void SourceWatch::Stop() {
    // Not joinable when never started or already stopped, so the destructor can call this after an
    // explicit Stop.
    if (!thread_.joinable())
        return;
    const char stop = 1;
    while (::write(stop_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
}

bool SourceWatch::Watch(const std::string& realPath) {
    if (inotify_ < 0)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // A path already held passes even at the limit: with a limit of 2 and two folders watched, a
    // third path fails, but either of the two can be asked for again.
    if (watches_.size() >= limit_ && watches_.count(realPath) == 0)
        return false;
    try {
        // The kernel returns the same number for a folder it already watches, so comparing numbers
        // tells whether the path still names the same folder.
        const int watch = ::inotify_add_watch(inotify_, realPath.c_str(), WatchedEvents);
        const auto known = watches_.find(realPath);
        if (known != watches_.end()) {
            if (known->second == watch)
                return true;
            // Another folder under that path now: the old one's watch goes.
            ::inotify_rm_watch(inotify_, known->second);
            folders_.erase(known->second);
            watches_.erase(known);
        }
        if (watch < 0)
            return false;
        // The same folder known under another path (moved there): its
        // changes are this path's now, and leaving that path ends no watch.
        const auto moved = folders_.find(watch);
        if (moved != folders_.end())
            watches_.erase(moved->second);
        watches_[realPath] = watch;
        folders_[watch] = realPath;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void SourceWatch::Unwatch(const std::string& realPath) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto known = watches_.find(realPath);
    if (known == watches_.end())
        return;
    ::inotify_rm_watch(inotify_, known->second);
    // Removing a watch queues a last IN_IGNORED event; with the entry gone, Report drops it and
    // any event still queued.
    folders_.erase(known->second);
    watches_.erase(known);
}

bool SourceWatch::Watched(const std::string& realPath) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return watches_.count(realPath) != 0;
}

void SourceWatch::Run() {
    // Room for 64 events with the longest names, aligned because events are read in place.
    alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        pollfd waits[2] = {{inotify_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waits[1].revents != 0)
            return;
        const ssize_t length = ::read(inotify_, buffer, sizeof buffer);
        if (length <= 0)
            continue;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // len counts the name with its padding. Stepping on before the event is handled lets
            // every continue below reach the next one.
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                lost_();
                continue;
            }
            try {
                Report(event);
            } catch (const std::bad_alloc&) {
                lost_(); // this change is not told: everything is
            }
        }
    }
}

void SourceWatch::Report(const inotify_event* event) {
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto known = folders_.find(event->wd);
        if (known == folders_.end())
            return;
        if (event->mask & IN_IGNORED) { // the folder is gone: so is its watch
            watches_.erase(known->second);
            folders_.erase(known);
            return;
        }
        // Copied, because the entry may be erased by another thread once the lock is released.
        folder = known->second;
    }
    // No name means the event is about the watched folder itself, which is not told.
    if (event->len != 0)
        changed_(folder, event->name);
}

} // namespace quorlend::mount
