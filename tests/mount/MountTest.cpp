// Real mounts of the project's archives, read as programs read files: every
// member is the file "quorlend extract" writes, at the size stat gives, from
// any offset and from many threads; a replaced archive is indexed again, a
// damaged one is its file, a member that cannot be made gives EIO.
#include "formats/Archive.h"
#include "tests/mount/MountSession.h"
#include "tests/support/ListedSizeArchives.h"
#include "tests/support/ReplacedArchives.h"
#include "tests/support/SampleArchives.h"
#include "tests/support/SampleData.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorlend::testing {
namespace {

using Text = std::string;

// The file's bytes through read(2) in pieces of `piece`; errno of the first
// failure in *error (0 when none).
Text ReadThrough(const std::string& path, int* error, size_t piece = 65536) {
    *error = 0;
    Text bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        *error = errno;
        return bytes;
    }
    std::vector<char> buffer(piece);
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0) {
            *error = errno;
            break;
        }
        if (count == 0)
            break;
        bytes.append(buffer.data(), size_t(count));
    }
    ::close(fd);
    return bytes;
}

Text ReadPlain(const std::string& path) {
    int error = 0;
    return ReadThrough(path, &error);
}

int64_t SizeOf(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? int64_t(status.st_size) : -1;
}

// Runs the built tool and waits; its output is not wanted.
void RunQuorlend(std::vector<std::string> args) {
    args.insert(args.begin(), QUORLEND_TOOL_PATH);
    RunAndWait(args);
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Whether check() holds within a few seconds: a change under the source
// reaches the kernel a moment after it is made.
template <typename Check> bool SoonTrue(Check check) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class MountTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = WhyNoMounts();
        if (!why.empty())
            GTEST_SKIP() << "no FUSE mounts here: " << why;
        source_ = Folder("source");
        mountPoint_ = Folder("mnt");
    }
    std::string Folder(const std::string& name) const {
        const std::string path = dir_.PathOf(name);
        std::filesystem::create_directories(path);
        return path;
    }
    std::string Put(const std::string& name, const Bytes& bytes) const {
        const std::string path = source_ + "/" + name;
        TempDir::WriteTo(path, bytes);
        return path;
    }
    // Every archive the listing tests know, each under a name of its own.
    void PutEveryArchive() const {
        const std::vector<ListedSizeArchive> archives = ListedSizeArchives();
        for (size_t k = 0; k < archives.size(); ++k)
            Put(std::to_string(k) + "-" + archives[k].fileName, archives[k].bytes);
    }

    TempDir dir_;
    std::string source_, mountPoint_;
};

struct OptionCase {
    const char* mountOptions;
    std::vector<std::string> extractOptions;
};

class MountOptionsTest : public MountTest, public ::testing::WithParamInterface<OptionCase> {};

// The extracted tree is the oracle; members extract cannot make are in the
// mount too, and give EIO with one message each.
TEST_P(MountOptionsTest, EveryMemberIsTheFileExtractWritesAtTheSizeStatGives) {
    PutEveryArchive();
    const std::string out = Folder("out");
    std::vector<std::string> extract = {"extract", "-q", "-r", source_, "-o", out};
    for (const std::string& option : GetParam().extractOptions)
        extract.push_back(option);
    RunQuorlend(extract);
    const std::vector<std::string> extracted = FilesUnder(out);
    ASSERT_GT(extracted.size(), 20u);

    MountSession mount(source_, mountPoint_, GetParam().mountOptions);
    ASSERT_TRUE(mount.ok()) << mount.Messages();
    std::vector<std::string> mounted = FilesUnder(mountPoint_);
    for (const std::string& file : extracted) {
        SCOPED_TRACE(file);
        std::string path = mountPoint_ + "/" + file;
        // Names are listed before any member is made: a picture that turns
        // out not to convert is served as it is under its ".png" name, where
        // extract, which knows by then, keeps ".bmp".
        const std::string asPng = file.substr(0, file.size() - 4) + ".png";
        if (SizeOf(path) < 0 && file.size() > 4 && file.compare(file.size() - 4, 4, ".bmp") == 0 &&
            std::binary_search(mounted.begin(), mounted.end(), asPng)) {
            path = mountPoint_ + "/" + asPng;
            mounted.erase(std::lower_bound(mounted.begin(), mounted.end(), asPng));
            const std::string name = asPng.substr(asPng.find('/') + 1);
            ReadPlain(path);
            EXPECT_EQ(CountOf(mount.Messages(), "cannot convert '" + name + "'"), 1u);
        }
        int error = 0;
        const Text bytes = ReadThrough(path, &error);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(SizeOf(path), int64_t(bytes.size()));
        EXPECT_TRUE(bytes == ReadPlain(out + "/" + file));
    }
    size_t failing = 0;
    for (const std::string& file : mounted) {
        if (std::binary_search(extracted.begin(), extracted.end(), file))
            continue;
        SCOPED_TRACE(file);
        ++failing;
        int error = 0;
        ReadThrough(mountPoint_ + "/" + file, &error);
        EXPECT_EQ(error, EIO);
        ReadThrough(mountPoint_ + "/" + file, &error);
        EXPECT_EQ(error, EIO);
        const std::string name = file.substr(file.find('/') + 1);
        EXPECT_EQ(CountOf(mount.Messages(), "cannot read '" + name + "'"), 1u) << mount.Messages();
    }
    EXPECT_GT(failing, 0u) << "the archives have damaged members";
}

INSTANTIATE_TEST_SUITE_P(
    Options, MountOptionsTest,
    ::testing::Values(OptionCase{"", {}}, OptionCase{"png", {"--png"}},
                      OptionCase{"background=255,0,0", {"--background", "255,0,0"}},
                      OptionCase{"png,background=0,0,255", {"--png", "--background", "0,0,255"}}));

TEST_F(MountTest, ReadsAtOddOffsetsAndSizesGiveTheBytesThere) {
    const std::string archive = Put("sample.dat", MakeSampleSmssmArchive());
    MountSession mount(archive, mountPoint_, "");
    ASSERT_TRUE(mount.ok()) << mount.Messages();
    for (const std::string& file : FilesUnder(mountPoint_)) {
        const std::string path = mountPoint_ + "/" + file;
        const Text whole = ReadPlain(path);
        ASSERT_GT(whole.size(), 8192u);
        const size_t size = whole.size();
        const std::pair<size_t, size_t> reads[] = {
            {0, 1},    {1, 7},         {4095, 3}, {4096, 4096},  {size - 1, 10},
            {size, 5}, {size + 99, 5}, {3, size}, {size / 2, 1}, {777, 12345},
        };
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        for (const auto& [offset, length] : reads) {
            SCOPED_TRACE(file + " at " + std::to_string(offset) + ", " + std::to_string(length));
            std::vector<char> buffer(length);
            const ssize_t count = ::pread(fd, buffer.data(), length, off_t(offset));
            const Text expected = offset < size ? whole.substr(offset, length) : "";
            ASSERT_EQ(count, ssize_t(expected.size()));
            EXPECT_TRUE(Text(buffer.data(), size_t(count)) == expected);
        }
        ::close(fd); // an open file would hold the mount after it is unmounted
        // Whole files read in small, odd pieces too.
        int error = 0;
        EXPECT_TRUE(ReadThrough(path, &error, 333) == whole);
    }
}

TEST_F(MountTest, ParallelReadersGetIdenticalBytes) {
    PutEveryArchive();
    // A small cache, so that members are dropped and made again meanwhile.
    MountSession mount(source_, mountPoint_, "cache=1M");
    ASSERT_TRUE(mount.ok()) << mount.Messages();
    const std::vector<std::string> files = FilesUnder(mountPoint_);
    std::map<std::string, Text> first;
    for (const std::string& file : files)
        first[file] = ReadPlain(mountPoint_ + "/" + file);
    std::vector<std::thread> readers;
    std::vector<int> differing(8, 0);
    for (size_t t = 0; t < differing.size(); ++t)
        readers.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (size_t k = 0; k < files.size(); ++k) {
                    const std::string& file = files[(k * 7 + t * 13) % files.size()];
                    int error = 0;
                    if (ReadThrough(mountPoint_ + "/" + file, &error, 1000 + t) != first[file])
                        ++differing[t];
                }
        });
    for (std::thread& reader : readers)
        reader.join();
    for (size_t t = 0; t < differing.size(); ++t)
        EXPECT_EQ(differing[t], 0) << "reader " << t;
}

// The members under an archive's folder, by name, with their bytes.
std::map<std::string, Text> MembersIn(const std::string& folder) {
    std::map<std::string, Text> members;
    for (const std::string& file : FilesUnder(folder))
        members[file] = ReadPlain(folder + "/" + file);
    return members;
}

// With the kernel told to ask at every look, what is checked is the mount's
// own answer; by default, that the kernel is told of the change and drops
// what it kept.
class MountReplaceTest : public MountTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MountReplaceTest, AReplacedArchiveIsIndexedAgainAndADamagedOneIsItsFile) {
    const ReplacedArchives replaced = MakeReplacedArchives();
    const std::string archive = Put("game.dat", replaced.vaf);
    const std::string reference = Folder("reference");
    MountSession mount(source_, mountPoint_, GetParam());
    ASSERT_TRUE(mount.ok()) << mount.Messages();
    const std::string folder = mountPoint_ + "/game.dat";

    auto expectLike = [&](const Bytes& bytes, const std::string& label) {
        SCOPED_TRACE(label);
        const std::string copy = Folder("copy-" + label) + "/game.dat";
        TempDir::WriteTo(copy, bytes);
        const std::string out = Folder("out-" + label);
        RunQuorlend({"extract", "-q", copy, "-o", out});
        const std::map<std::string, Text> expected = MembersIn(out);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(SoonTrue([&] { return MembersIn(folder) == expected; }));
        for (const auto& [name, bytes] : expected)
            EXPECT_EQ(SizeOf(folder + "/" + name), int64_t(bytes.size())) << name;
    };
    expectLike(replaced.vaf, "vaf");
    ReplaceByRename(archive, replaced.bin);
    expectLike(replaced.bin, "bin");
    RewriteLater(archive, replaced.otherBin);
    expectLike(replaced.otherBin, "other-bin");

    // Its first record's member starts 4 bytes before the end: inside the
    // file, as the probe checks, but its 8-byte head is not.
    Bytes damaged = replaced.otherBin;
    const uint32_t position = uint32_t(damaged.size() - 4);
    for (int k = 0; k < 4; ++k) {
        damaged[12 + 32 + k] = uint8_t(position >> (8 * k));
        damaged[12 + 36 + k] = 0;
    }
    TempDir::WriteTo(dir_.PathOf("damaged.bin"), damaged);
    Archive trial;
    bool recognised = false;
    ASSERT_NE(trial.Open(dir_.PathOf("damaged.bin").c_str(), &recognised), ResultOk);
    ASSERT_TRUE(recognised);
    ReplaceByRename(archive, damaged);
    struct stat status;
    EXPECT_TRUE(
        SoonTrue([&] { return ::stat(folder.c_str(), &status) == 0 && S_ISREG(status.st_mode); }));
    EXPECT_TRUE(ReadPlain(folder) == Text(damaged.begin(), damaged.end()));
}

INSTANTIATE_TEST_SUITE_P(KernelTimes, MountReplaceTest,
                         ::testing::Values("attr_timeout=0,entry_timeout=0", ""));

// A listing the kernel keeps is dropped when the source changes below it: an
// archive replaced or rewritten, a file added or removed, in a folder below
// the mount's. With one folder watched (the mount's own), the one below is
// not: what comes from it is asked for again at every look.
class MountChangeTest : public MountTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MountChangeTest, AChangeUnderTheSourceShowsThroughAKeptListing) {
    const ReplacedArchives replaced = MakeReplacedArchives();
    std::string folder = "sub"; // where the archive is, below the source
    auto sub = [&] { return source_ + "/" + folder; };
    auto archive = [&] { return sub() + "/game.dat"; };
    std::filesystem::create_directories(sub());
    TempDir::WriteTo(archive(), replaced.vaf);
    TempDir::WriteTo(sub() + "/notes.txt", Bytes{'a', 'b'});
    MountSession mount(source_, mountPoint_, GetParam());
    ASSERT_TRUE(mount.ok()) << mount.Messages();

    // The tree the mount shows for the source as it is now: the members
    // extract writes, and the other files as they are.
    auto expectedTree = [&] {
        std::map<std::string, Text> tree;
        const std::string out = dir_.PathOf("out");
        std::filesystem::remove_all(out);
        Folder("out");
        RunQuorlend({"extract", "-q", archive(), "-o", out});
        for (const auto& [name, bytes] : MembersIn(out))
            tree[folder + "/game.dat/" + name] = bytes;
        for (const std::string& file : FilesUnder(sub()))
            if (file != "game.dat")
                tree[folder + "/" + file] = ReadPlain(sub() + "/" + file);
        return tree;
    };
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"archive replaced", [&] { ReplaceByRename(archive(), replaced.bin); }},
        {"archive rewritten", [&] { RewriteLater(archive(), replaced.otherBin); }},
        {"file added", [&] { TempDir::WriteTo(sub() + "/added.txt", Bytes{'c'}); }},
        {"file removed", [&] { std::filesystem::remove(sub() + "/notes.txt"); }},
        {"folder moved",
         [&] {
             const std::string from = sub();
             folder = "moved";
             std::filesystem::rename(from, sub());
         }},
        {"archive replaced in the moved folder", [&] { ReplaceByRename(archive(), replaced.vaf); }},
    };
    std::map<std::string, Text> expected = expectedTree();
    ASSERT_TRUE(MembersIn(mountPoint_) == expected);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        MembersIn(mountPoint_); // listed and read: kept by the kernel
        change.make();
        expected = expectedTree();
        EXPECT_TRUE(SoonTrue([&] { return MembersIn(mountPoint_) == expected; }));
        for (const auto& [name, bytes] : expected)
            EXPECT_EQ(SizeOf(mountPoint_ + "/" + name), int64_t(bytes.size())) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Watches, MountChangeTest, ::testing::Values("", "watches=1"));

// The mount's memory while every member is read, against what it held once
// listed: within the cache's bound, also for members of 2 MiB and more,
// whose blocks the memory layer may keep after they are freed. A sanitizer's
// own memory would be all the figure showed.
TEST_F(MountTest, TheMemoryForMembersStaysInsideTheCacheBound) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's memory hides the mount's";
#endif
    constexpr long BoundKib = 16 * 1024;
    std::vector<Bytes> members;
    for (uint32_t k = 0; k < 12; ++k)
        members.push_back(RandomBytes((3u << 20) + k * 4099, k + 1));
    Put("big.vaf", WriteVafArchive(members));
    MountSession mount(source_, mountPoint_, "cache=16M");
    ASSERT_TRUE(mount.ok()) << mount.Messages();
    const std::vector<std::string> files = FilesUnder(mountPoint_);
    ASSERT_EQ(files.size(), members.size());
    const long base = mount.ResidentKib();
    ASSERT_GT(base, 0);
    size_t expected = 0, read = 0;
    for (const Bytes& member : members)
        expected += 2 * member.size();
    for (int round = 0; round < 2; ++round)
        for (const std::string& file : files)
            read += ReadPlain(mountPoint_ + "/" + file).size();
    EXPECT_EQ(read, expected);
    const long peak = mount.PeakKib();
    EXPECT_LE(peak - base, BoundKib) << "base " << base << " KiB, peak " << peak << " KiB";
}

TEST_F(MountTest, ManyArchivesMountWithFewDescriptors) {
    const Bytes bin = MakeSampleBinArchive();
    constexpr int Archives = 300;
    for (int k = 0; k < Archives; ++k)
        Put("a" + std::to_string(k) + ".bin", bin);
    const std::string single = Folder("single") + "/a.bin";
    TempDir::WriteTo(single, bin);
    const std::string out = Folder("out");
    RunQuorlend({"extract", "-q", single, "-o", out});
    const std::map<std::string, Text> expected = MembersIn(out);
    ASSERT_EQ(expected.size(), 3u);

    // 64 descriptors for the mount's process, 16 indexes kept at once.
    MountSession mount(source_, mountPoint_, "archives=16", MountLimits{64});
    ASSERT_TRUE(mount.ok()) << mount.Messages();
    const std::vector<std::string> files = FilesUnder(mountPoint_);
    EXPECT_EQ(files.size(), expected.size() * Archives);
    size_t wrong = 0;
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < Archives; ++k)
            for (const auto& [name, bytes] : expected) {
                int error = 0;
                const std::string path = mountPoint_ + "/a" + std::to_string(k) + ".bin/" + name;
                wrong += ReadThrough(path, &error) != bytes || error != 0;
            }
    EXPECT_EQ(wrong, 0u) << mount.Messages();
}

} // namespace
} // namespace quorlend::testing
