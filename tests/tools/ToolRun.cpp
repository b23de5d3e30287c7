/*
 * Starts the quorlend tool as a child process, collects what it prints and how it ended, and turns
 * folders into maps that can be compared. A run goes from ToolTest::Run through RunTool to
 * RunToolOnce, which joins wrapper, runner, tool and arguments into one command line and reads the
 * captured output once the child has ended. Runner and tool are looked up in the environment again
 * at each call, so a changed variable counts from the next run on. ToolTest ties this to one
 * test's folders, while Delivered goes through TheHost() and starts no tool.
 */
#include "tests/tools/ToolRun.h"

#include "tests/support/Host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace quorlend::testing {

namespace fs = std::filesystem;

namespace {

std::string TextOf(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// posix_spawn's file actions, released on every way out.
class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    // A copy would have its destructor destroy the same file actions a second time.
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

} // namespace

// Markers are replaced in list order, and each search starts again at the front of the text. So a
// path must not contain its own marker, and a marker that begins another has to come after it:
// with "@bin" listed before "@bin2", "@bin2" becomes the first path followed by "2".
std::string PathMarkers::In(std::string text) const {
    for (const auto& [marker, path] : paths_)
        for (size_t at; (at = text.find(marker)) != std::string::npos;)
            text.replace(at, marker.size(), path);
    return text;
}

std::vector<std::string> PathMarkers::In(const std::vector<std::string>& args) const {
    std::vector<std::string> resolved;
    for (const std::string& arg : args)
        resolved.push_back(In(arg));
    return resolved;
}

std::vector<std::string> ToolCommand() {
    std::vector<std::string> words;
    if (const char* runner = std::getenv("QUORLEND_TOOL_RUNNER")) {
        std::string word;
        for (const char* c = runner;; ++c) {
            // The closing zero ends a word just as a tab does, so the last word is kept too. Empty
            // words are dropped: "a\t\tb" gives "a" and "b".
            if (*c == '\t' || *c == 0) {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
                if (*c == 0)
                    break;
            } else {
                word += *c;
            }
        }
    }
    const char* tool = std::getenv("QUORLEND_TOOL");
    // The tool is one word, never split, and is always last; the ToolTest constructor relies on
    // that. An empty QUORLEND_TOOL counts as unset.
    words.push_back(tool && *tool ? tool : QUORLEND_TOOL_PATH);
    return words;
}

bool ToolIsWindowsProgram() {
    const char* tool = std::getenv("QUORLEND_TOOL");
    const size_t length = tool ? std::strlen(tool) : 0;
    // The name must be longer than the suffix itself, which also keeps the pointer inside the
    // string. The match is case-sensitive, and without QUORLEND_TOOL the answer is false.
    return length > 4 && std::strcmp(tool + length - 4, ".exe") == 0;
}

// For messages only: nothing is quoted, so an argument with a space reads like two, and wrapper
// and runner are left out.
std::string CommandText(const std::vector<std::string>& args) {
    std::string text = "quorlend";
    for (const std::string& arg : args)
        text += " " + arg;
    return text;
}

namespace {

ToolRun RunToolOnce(const std::vector<std::string>& args, const std::string& folder,
                    const std::string& configHome, const std::vector<std::string>& wrapper) {
    TempDir capture;
    const std::string outPath = capture.PathOf("stdout"), errPath = capture.PathOf("stderr");

    std::vector<std::string> argStrings = wrapper;
    const std::vector<std::string> tool = ToolCommand();
    argStrings.insert(argStrings.end(), tool.begin(), tool.end());
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    // These pointers lead into argStrings, which must not change from here until the spawn; envp
    // depends on envStrings in the same way.
    std::vector<char*> argv;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The inherited XDG_CONFIG_HOME is left out below, so the child sees one value for it. 16 is
    // the length of the name with its "=".
    std::vector<std::string> envStrings{"XDG_CONFIG_HOME=" + configHome};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0)
            envStrings.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(actions.get(), 1, outPath.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_addopen(actions.get(), 2, errPath.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str());

    ToolRun run;
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first word must be a path. It returns the error
    // number instead of setting errno, and on failure the status stays -1.
    int error = ::posix_spawn(&pid, argv[0], actions.get(), nullptr, argv.data(), envp.data());
    if (error != 0) {
        run.err = std::string("cannot start the tool: ") + std::strerror(error);
        return run;
    }
    // A signal handled in this process can interrupt the wait, which is then taken up again; the
    // output files are complete only after the child has ended.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; an end by signal 11 gives 139.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = TextOf(ReadWholeFile(outPath));
    run.err = TextOf(ReadWholeFile(errPath));
    return run;
}

} // namespace

ToolRun RunTool(const std::vector<std::string>& args, const std::string& folder,
                const std::string& configHome, const std::vector<std::string>& wrapper) {
    ToolRun run = RunToolOnce(args, folder, configHome, wrapper);
    // The tool says why on stderr whenever it fails. A failure with nothing
    // there, when a runner (Wine) starts the tool, is the runner failing to
    // start it, which a loaded machine makes happen now and then: that one
    // run is made again, and what the runner said is shown.
    if (std::getenv("QUORLEND_TOOL_RUNNER") && run.status != 0 && run.err.empty()) {
        std::fprintf(stderr, "the runner failed (status %d, stdout '%s'); running again: %s\n",
                     run.status, run.out.c_str(), CommandText(args).c_str());
        run = RunToolOnce(args, folder, configHome, wrapper);
    }
    // The second run's result stands even if it failed in the same way, so there are at most two
    // runs.
    return run;
}

std::string FileText(const std::string& path) {
    return TextOf(ReadWholeFile(path));
}

Tree TreeUnder(const std::string& root) {
    Tree tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        std::string relative = fs::relative(entry.path(), root).string();
        // is_directory() follows links, so links are tested first; otherwise a link to a folder
        // would be entered as a folder.
        if (entry.is_symlink())
            tree[relative + " -> " + fs::read_symlink(entry.path()).string()] = "";
        else if (entry.is_directory())
            tree[relative + "/"] = "";
        else
            tree[relative] = TextOf(ReadWholeFile(entry.path().string()));
    }
    return tree;
}

// The first pass finds extra and changed paths, the second those absent from actual. A file
// renamed from a to b therefore gives two lines, "unexpected: b" and then "missing: a".
std::string TreeDifference(const Tree& actual, const Tree& expected) {
    std::string difference;
    for (const auto& [path, bytes] : actual) {
        auto wanted = expected.find(path);
        if (wanted == expected.end())
            difference += "unexpected: " + path + "\n";
        else if (wanted->second != bytes)
            difference += "other bytes: " + path + "\n";
    }
    for (const auto& [path, bytes] : expected)
        if (!actual.count(path))
            difference += "missing: " + path + "\n";
    return difference;
}

ToolTest::ToolTest() {
    // The child changes into this folder before the tool starts, so it has to exist before the
    // first Run.
    fs::create_directory(InRun());
    // The Windows program keeps its colour in the registry of the Wine
    // prefix, not in config_: each test starts from no stored colour there.
    if (ToolIsWindowsProgram()) {
        std::vector<std::string> command = ToolCommand();
        // The runner's words stay and only the tool gives way to reg, so the deletion goes through
        // the same runner as the tests.
        command.back() = "reg";
        command.insert(command.end(), {"delete", "HKCU\\Software\\Dunvarra\\Quorlend", "/f"});
        std::vector<char*> argv;
        for (std::string& word : command)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        SpawnActions actions;
        for (int fd = 0; fd < 3; ++fd)
            ::posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null", O_RDWR, 0);
        pid_t pid = 0;
        // Unlike a tool run, this searches PATH. The exit status is not looked at, since reg also
        // fails when there is no such key, but the wait is needed so that the deletion is over
        // before the test body starts.
        if (::posix_spawnp(&pid, argv[0], actions.get(), nullptr, argv.data(), environ) == 0) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
}

std::string ToolTest::Archive(const std::string& name, const Bytes& bytes) const {
    return root_.Write(name, bytes);
}

std::string ToolTest::InRun(const std::string& relative) const {
    return relative.empty() ? root_.PathOf("run") : root_.PathOf("run/" + relative);
}

ToolRun ToolTest::Run(const std::vector<std::string>& args,
                      const std::vector<std::string>& wrapper) const {
    return RunTool(args, InRun(), config_.path(), wrapper);
}

std::vector<DeliveredMember> ToolTest::Delivered(const std::string& archive) {
    std::vector<DeliveredMember> delivered;
    HostListing listing = TheHost().List(archive);
    // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function that
    // returns a value. A member that fails to extract is still listed, with the test marked as
    // failed.
    EXPECT_EQ(listing.result, ResultOk) << archive;
    for (const HostRecord& info : listing.records) {
        HostMember member = TheHost().Extract(archive, info.position);
        EXPECT_EQ(member.result, ResultOk) << info.Name();
        delivered.push_back(
            {info.Name(), info.position, info.compsize, info.filesize, TextOf(member.bytes)});
    }
    return delivered;
}

} // namespace quorlend::testing
