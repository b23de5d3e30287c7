/*
 * Turns the paths given into a flat list of files, using the POSIX directory calls. A path that is
 * a folder goes through Scan, which sorts the names, lists the files and then calls itself for the
 * subfolders; any other path is listed as it is. All levels append to the same ArchiveInputs, so a
 * folder that cannot be opened sets `failed` and the rest goes on.
 */
#include "tools/kit/ArchiveInputs.h"

#include "tools/kit/FolderStream.h"
#include "tools/kit/ShownText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace quorlend::tool {
namespace {

void Scan(const std::string& folder, bool recursive, Reporter& reporter, ArchiveInputs& inputs) {
    std::vector<std::string> names;
    {
        // The stream lives only in this block, so no level keeps its folder open during the
        // recursion.
        FolderStream stream(folder);
        if (!stream.get()) {
            reporter.Problem("cannot open " + QuotedText(folder) + ": " + std::strerror(errno));
            inputs.failed = true;
            return;
        }
        while (const dirent* entry = ::readdir(stream.get())) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::vector<std::string> subfolders;
    for (const std::string& name : names) {
        const std::string path = prefix + name;
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0)
            continue; // gone since the listing
        if (S_ISDIR(status.st_mode)) {
            if (recursive)
                subfolders.push_back(path);
            continue;
        }
        // lstat described the link itself; stat overwrites that with the target, so the size
        // listed is the target's. A broken link stays in the list, and opening it reports the
        // trouble.
        if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) == 0 &&
            S_ISDIR(status.st_mode))
            continue; // a link to a folder: never entered
        inputs.files.push_back({path, true, uint64_t(status.st_size)});
    }
    for (const std::string& subfolder : subfolders)
        Scan(subfolder, recursive, reporter, inputs);
}

} // namespace

ArchiveInputs FindArchiveInputs(const std::vector<std::string>& paths, bool recursive,
                                Reporter& reporter) {
    ArchiveInputs inputs;
    for (const std::string& path : paths) {
        struct stat status;
        const bool known = ::stat(path.c_str(), &status) == 0;
        if (known && S_ISDIR(status.st_mode)) {
            inputs.anyFolder = true;
            Scan(path, recursive, reporter, inputs);
        } else {
            // Opening it says why it cannot be read, if it cannot.
            inputs.files.push_back({path, false, known ? uint64_t(status.st_size) : 0});
        }
    }
    return inputs;
}

} // namespace quorlend::tool
