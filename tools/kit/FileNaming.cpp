/*
 * Builds the names of written files and takes paths apart. A name is made safe first, then loses
 * and gains its endings, and FolderNames::Claim last makes it differ from the names claimed before
 * in the same object.
 */
#include "tools/kit/FileNaming.h"

#include "common/AsciiCase.h"
#include "tools/kit/SafeFileName.h"
#include "tools/kit/ToolSystem.h"

namespace quorlend::tool {
std::string MemberFileName(const std::string& utf8Name, uint32_t position,
                           const std::string& extension, const std::string& replaced) {
    return WithExtension(SafeFileName(utf8Name, position), extension, replaced);
}

std::string WithExtension(std::string name, const std::string& extension,
                          const std::string& replaced) {
    // The name must be longer than the ending, so a name never becomes empty: ".bmp" with ".png"
    // replacing ".bmp" gives ".bmp.png".
    if (!replaced.empty() && name.size() > replaced.size() &&
        EndsInIgnoringAsciiCase(name, replaced))
        name.resize(name.size() - replaced.size());
    if (!EndsInIgnoringAsciiCase(name, extension))
        name += extension;
    return name;
}

std::string FolderNames::Claim(const std::string& wanted) {
    std::string name = wanted;
    if (taken_.count(NameAsFilesCompareIt(name))) {
        // The extension is what follows the last dot, unless the dot starts
        // the name (".profile" has none).
        const size_t dot = wanted.rfind('.');
        const bool hasExtension = dot != std::string::npos && dot != 0;
        const std::string stem = hasExtension ? wanted.substr(0, dot) : wanted;
        const std::string extension = hasExtension ? wanted.substr(dot) : "";
        // Each candidate is looked up too, since a member may itself be called "a-2.bmp": with
        // that and "a.bmp" taken, the result is "a-3.bmp".
        for (uint32_t serial = 2; taken_.count(NameAsFilesCompareIt(name)); ++serial)
            name = stem + "-" + std::to_string(serial) + extension;
    }
    // The set keeps the form used for comparing; the caller gets the name as spelt.
    taken_.insert(NameAsFilesCompareIt(name));
    return name;
}

std::string LastNameInPath(const std::string& path) {
    size_t end = path.size();
    while (end > 1 && IsPathSeparator(path[end - 1]))
        --end;
    // Searching from end - 1 passes over the dropped slashes: in "a/b/" end is 3 and the slash
    // found is at 1, which leaves "b".
    const size_t slash = path.find_last_of(PathSeparators, end - 1);
    return slash == std::string::npos ? path.substr(0, end)
                                      : path.substr(slash + 1, end - slash - 1);
}

PathParts SplitPath(const std::string& path) {
    const size_t slash = path.find_last_of(PathSeparators);
    if (slash == std::string::npos)
        return {".", path};
    // A backslash separates only on Windows, where "C:" alone would be the
    // drive's current folder.
    const bool root = slash == 0 || (IsPathSeparator('\\') && slash == 2 && path[1] == ':');
    return {path.substr(0, root ? slash + 1 : slash), path.substr(slash + 1)};
}

} // namespace quorlend::tool
