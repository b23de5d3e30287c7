#include "tools/mount/MountCommand.h"

#include "common/ColorSetting.h"
#include "formats/Archive.h"
#include "payload/LzwFormat.h"
#include "payload/LzwWorkAreaKeep.h"
#include "tools/kit/NumberText.h"
#include "tools/kit/ShownText.h"
#include "tools/mount/FuseVersion.h"
#include "tools/mount/MountFileSystem.h"
#include "tools/mount/MountLog.h"
#include "tools/mount/SourceTree.h"

#include <fuse_lowlevel.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>

namespace quorlend::mount {
namespace {

constexpr uint64_t DefaultCacheBytes = 256ull << 20;
// An index is small next to the members it lists (a few hundred bytes a
// member); a game folder of a few thousand archives stays indexed whole.
constexpr uint32_t DefaultIndexedArchives = 4096;
// Blocks this large or larger are mapped on their own and given back when
// freed; members of the usual sizes (up to a few megabytes) stay below it.
constexpr uint32_t MmapThresholdBytes = 32u << 20;

constexpr char HelpText[] =
    "usage: quorlend mount [-f] [-o OPTION[,OPTION...]] ARCHIVE|FOLDER MOUNTPOINT\n"
    "  shows the archive as a read-only folder of its members, or the folder with\n"
    "  every archive in it (at any depth) as a folder in place of its file; the\n"
    "  names are those extract writes. 'fusermount3 -u MOUNTPOINT' unmounts.\n"
    "  -f                  stay in the foreground (Ctrl-C unmounts); messages on\n"
    "                      stderr, else in the system log\n"
    "  -o png              pictures as PNG files, as extract --png writes them\n"
    "  -o background=B,G,R the colour DIFF sprites are laid on\n"
    "  -o cache=SIZE       memory for members: those kept for later reads and\n"
    "                      those being made (K, M, G; default 256M)\n"
    "  -o archives=N       archives whose index is kept at once (default 4096)\n"
    "  -o both             each archive's file too, its members in NAME.members\n"
    "  -o attr_timeout=S, entry_timeout=S\n"
    "                      seconds the kernel keeps attributes and names (default:\n"
    "                      until they change under the source)\n"
    "  -o watches=N        source folders watched for changes at once (default:\n"
    "                      as many as the system allows); what comes from one not\n"
    "                      watched is looked up again at every use\n"
    "  other -o options are FUSE's (allow_other, ...)\n";

struct MountOptions {
    TreeSettings tree;
    KernelSettings times;
    bool background = false;
    std::string source;
    bool help = false;
    std::string problem; // the first wrong option, for the usage error
    int operands = 0;
};

enum OptionKey {
    KeyPng,
    KeyBackground,
    KeyCache,
    KeyArchives,
    KeyBoth,
    KeyAttributeTime,
    KeyEntryTime,
    KeyWatches,
    KeyHelp
};

const fuse_opt OptionSpecs[] = {
    FUSE_OPT_KEY("png", KeyPng),
    FUSE_OPT_KEY("background=", KeyBackground),
    FUSE_OPT_KEY("cache=", KeyCache),
    FUSE_OPT_KEY("archives=", KeyArchives),
    FUSE_OPT_KEY("both", KeyBoth),
    FUSE_OPT_KEY("attr_timeout=", KeyAttributeTime),
    FUSE_OPT_KEY("entry_timeout=", KeyEntryTime),
    FUSE_OPT_KEY("watches=", KeyWatches),
    FUSE_OPT_KEY("-h", KeyHelp),
    FUSE_OPT_KEY("--help", KeyHelp),
    FUSE_OPT_END,
};

// "256M", "1G", "65536": bytes, at least 1 MiB so that a picture fits.
bool ReadCacheSize(const std::string& text, uint64_t& bytes) {
    if (text.empty())
        return false;
    uint64_t unit = 1;
    std::string digits = text;
    switch (text.back()) {
    case 'K':
    case 'k':
        unit = 1ull << 10;
        break;
    case 'M':
    case 'm':
        unit = 1ull << 20;
        break;
    case 'G':
    case 'g':
        unit = 1ull << 30;
        break;
    default:
        break;
    }
    if (unit != 1)
        digits.pop_back();
    uint32_t number = 0;
    if (!tool::ReadNumber(digits, 1, 999999999, number))
        return false;
    bytes = uint64_t(number) * unit;
    return bytes >= (1ull << 20);
}

// FUSE splits -o lists at commas; the two inside "background=B,G,R" are
// kept in the value by escaping them as FUSE reads them ("\,").
std::string WithColourCommasKept(const std::string& list) {
    std::string out;
    size_t at = 0;
    for (size_t found; (found = list.find("background=", at)) != std::string::npos;) {
        if (found != 0 && list[found - 1] != ',') { // "xbackground=": not the option
            out += list.substr(at, found + 1 - at);
            at = found + 1;
            continue;
        }
        size_t end = found + std::strlen("background=");
        out += list.substr(at, end - at);
        for (int commas = 0; end < list.size(); ++end) {
            if (list[end] == ',') {
                if (++commas > 2)
                    break;
                out += "\\";
            }
            out += list[end];
        }
        at = end;
    }
    return out + list.substr(at);
}

// "0", "1.5": seconds, from 0 to a year.
bool ReadSeconds(const std::string& text, double& seconds) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || errno != 0 || *end != '\0' || !(value >= 0 && value <= 86400.0 * 365))
        return false;
    seconds = value;
    return true;
}

std::string ValueOf(const char* argument) {
    const char* equals = std::strchr(argument, '=');
    return equals ? equals + 1 : "";
}

// fuse_opt's callback: takes the mount's own options and the source out of
// the arguments, and leaves FUSE's (and the mount point) in.
int TakeOption(void* data, const char* argument, int key, fuse_args*) {
    MountOptions& options = *static_cast<MountOptions*>(data);
    const std::string value = ValueOf(argument);
    uint32_t number = 0;
    switch (key) {
    case FUSE_OPT_KEY_NONOPT:
        if (options.operands++ == 0) {
            options.source = argument;
            return 0;
        }
        return 1;
    case KeyPng:
        options.tree.members.pictures.png = true;
        return 0;
    case KeyBackground:
        if (!tool::ReadBackground(value, options.tree.members.context.backgroundColor) &&
            options.problem.empty())
            options.problem =
                "-o background takes B,G,R (each 0-255), not '" + tool::ShownText(value) + "'";
        options.background = true;
        return 0;
    case KeyCache:
        if (!ReadCacheSize(value, options.tree.cacheBytes) && options.problem.empty())
            options.problem = "-o cache takes a size of at least 1M (K, M or G), not '" +
                              tool::ShownText(value) + "'";
        return 0;
    case KeyArchives:
        if (!tool::ReadNumber(value, 1, 1000000, number) && options.problem.empty())
            options.problem = "-o archives takes a number from 1 to 1000000, not '" +
                              tool::ShownText(value) + "'";
        options.tree.indexedArchives = number;
        return 0;
    case KeyBoth:
        options.tree.showArchiveFiles = true;
        return 0;
    case KeyWatches:
        if (!tool::ReadNumber(value, 0, 100000000, number) && options.problem.empty())
            options.problem = "-o watches takes a number from 0 to 100000000, not '" +
                              tool::ShownText(value) + "'";
        options.times.watches = number;
        return 0;
    case KeyAttributeTime:
    case KeyEntryTime:
        if (!ReadSeconds(value,
                         key == KeyEntryTime ? options.times.entry : options.times.attributes) &&
            options.problem.empty())
            options.problem =
                std::string(key == KeyEntryTime ? "-o entry_timeout" : "-o attr_timeout") +
                " takes seconds (0 or more), not '" + tool::ShownText(value) + "'";
        return 0;
    case KeyHelp:
        options.help = true;
        return 0;
    default:
        return 1;
    }
}

// Owns the arguments FUSE reads, the FUSE handle, its mount and its loop
// configuration; each is undone on every way out.
struct FuseArguments {
    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    ~FuseArguments() { fuse_opt_free_args(&args); }
};
struct CommandLineOptions {
    fuse_cmdline_opts opts = {};
    ~CommandLineOptions() { std::free(opts.mountpoint); }
};
struct FuseSession {
    fuse_session* session = nullptr;
    bool mounted = false;
    ~FuseSession() {
        if (mounted)
            fuse_session_unmount(session);
        if (session)
            fuse_session_destroy(session);
    }
};
// Stops the file system's watch before the session it tells goes.
struct Watching {
    MountFileSystem& fs;
    ~Watching() { fs.StopWatching(); }
};
struct LoopConfig {
    fuse_loop_config* config = fuse_loop_cfg_create();
    ~LoopConfig() {
        if (config)
            fuse_loop_cfg_destroy(config);
    }
};
// The decoder's two work areas, made once and kept for every member after:
// they are then neither allocated nor brought into memory again for each,
// nor do they leave holes in the heap between members. The cache counts
// them always.
struct KeptWorkAreas {
    explicit KeptWorkAreas(MemberCache& cache) {
        KeepLzwWorkAreas();
        cache.HoldAlways(2ull * LzwWorkAreaSize);
    }
    ~KeptWorkAreas() { ReleaseKeptLzwWorkAreas(); }
    KeptWorkAreas(const KeptWorkAreas&) = delete;
    KeptWorkAreas& operator=(const KeptWorkAreas&) = delete;
};
struct SignalHandlers {
    fuse_session* session = nullptr;
    ~SignalHandlers() {
        if (session)
            fuse_remove_signal_handlers(session);
    }
};

} // namespace

int RunMountCommand(int argc, char** argv, int (*usageError)(const std::string& message)) {
    MountOptions options;
    options.tree.cacheBytes = DefaultCacheBytes;
    options.tree.indexedArchives = DefaultIndexedArchives;
    FuseArguments fuseArgs;
    // The program's name, then the mount's defaults, which the user's -o
    // options given later override.
    if (fuse_opt_add_arg(&fuseArgs.args, "quorlend") != 0 ||
        fuse_opt_add_arg(&fuseArgs.args, "-oro,fsname=quorlend,subtype=quorlend,"
                                         "default_permissions") != 0)
        return 1;
    for (int k = 1; k < argc; ++k) {
        const bool optionList = k > 1 && std::strcmp(argv[k - 1], "-o") == 0;
        const std::string argument = optionList ? WithColourCommasKept(argv[k])
                                     : std::strncmp(argv[k], "-o", 2) == 0 && argv[k][2] != '\0'
                                         ? "-o" + WithColourCommasKept(argv[k] + 2)
                                         : std::string(argv[k]);
        if (fuse_opt_add_arg(&fuseArgs.args, argument.c_str()) != 0)
            return 1;
    }
    if (fuse_opt_parse(&fuseArgs.args, &options, OptionSpecs, TakeOption) != 0)
        return usageError("mount: cannot read the options");
    if (options.help) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (!options.problem.empty())
        return usageError(options.problem);
    if (options.operands != 2)
        return usageError("mount needs an archive or a folder, and a mount point");
    options.tree.members.pictures.transparentDiff = !options.background;
    if (!options.background)
        options.tree.members.context.backgroundColor = ReadStoredBackgroundColor();

    // Absolute, because the file system goes on in the background from "/".
    char absolute[PATH_MAX];
    struct stat status;
    if (!::realpath(options.source.c_str(), absolute) || ::stat(absolute, &status) != 0) {
        std::fprintf(stderr, "quorlend: cannot open %s: %s\n",
                     tool::QuotedText(options.source).c_str(), std::strerror(errno));
        return 1;
    }
    const bool isArchive = !S_ISDIR(status.st_mode);
    if (isArchive) {
        Archive archive;
        const Result result = archive.Open(absolute);
        if (result != ResultOk) {
            std::fprintf(stderr, "quorlend: cannot mount %s: %s\n",
                         tool::QuotedText(options.source).c_str(),
                         result == ResultUnknownFormat ? "no archive of a kind quorlend knows"
                                                       : tool::ResultText(result).c_str());
            return 1;
        }
    }

    CommandLineOptions command;
    if (fuse_parse_cmdline(&fuseArgs.args, &command.opts) != 0)
        return usageError("mount: cannot read the options");
    if (!command.opts.mountpoint)
        return usageError("mount needs a mount point");

    // Members of up to megabytes come and go through the cache. Each one
    // mapped on its own costs the system's zeroing of every page it touches,
    // a third of the time a read takes; made in one heap instead, a member
    // reuses the room of those the cache dropped. One heap for all threads,
    // so that its free pages are one pool the cache can see and give back
    // past its bound, and a fixed threshold, which the C library would
    // otherwise raise past any size.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, int(MmapThresholdBytes));
    // No huge pages: one is 2 MiB in memory from the first touch of any byte
    // in it, so heap room a large block once had fills 2 MiB at a time with
    // whatever small block lands there, past what the cache counts (by up
    // to 2 MiB at a 16 MiB bound, measured). Reading is as fast without.
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    SourceTree tree(absolute, isArchive, options.tree);
    KeptWorkAreas workAreas(tree.cache());
    MountFileSystem fs(tree, options.times);
    FuseSession fuse;
    fuse.session = fuse_session_new(&fuseArgs.args, &MountFileSystem::Operations(),
                                    sizeof(fuse_lowlevel_ops), &fs);
    if (!fuse.session)
        return 1; // FUSE said why
    if (fuse_session_mount(fuse.session, command.opts.mountpoint) != 0)
        return 1;
    fuse.mounted = true;
    if (fuse_daemonize(command.opts.foreground) != 0)
        return 1;
    LogToSystemLog(!command.opts.foreground);
    SignalHandlers signals;
    if (fuse_set_signal_handlers(fuse.session) != 0)
        return 1;
    signals.session = fuse.session;
    // After going into the background: the watch's thread is not forked.
    Watching watching{fs};
    if (!fs.StartWatching(fuse.session))
        LogLine("cannot watch the source for changes; everything is looked up again at each use");
    int result = 0;
    if (command.opts.singlethread) {
        result = fuse_session_loop(fuse.session);
    } else {
        LoopConfig loop;
        if (!loop.config)
            return 1;
        fuse_loop_cfg_set_clone_fd(loop.config, command.opts.clone_fd);
        fuse_loop_cfg_set_max_threads(loop.config, command.opts.max_threads);
        result = fuse_session_loop_mt(fuse.session, loop.config);
    }
    return result == 0 ? 0 : 1;
}

} // namespace quorlend::mount
