#pragma once
// The names of the files extraction writes: the member's name in UTF-8,
// made safe, with the extension its file needs, and never the name of a
// file written before into the same folder.
#include <cstdint>
#include <set>
#include <string>

namespace quorlend::tool {

// The safe form of the member's UTF-8 name (tools/kit/SafeFileName.h), with
// extension appended unless the name ends in it already, in any letter case.
// A name that ends in replaced (any case; a PNG file of a ".BMP" member)
// loses that ending first.
std::string MemberFileName(const std::string& utf8Name, uint32_t position,
                           const std::string& extension, const std::string& replaced = "");
// The endings alone, on name as it is: what MemberFileName gives for a name
// that needs no safe form.
std::string WithExtension(std::string name, const std::string& extension,
                          const std::string& replaced = "");

// The last name in a path, trailing slashes dropped: "a/b.dat" -> "b.dat",
// "a/b/" -> "b", "/" -> "/" (on Windows a backslash is a slash too).
std::string LastNameInPath(const std::string& path);

// A path split at its last separator into the folder and the name in it,
// the name as it is (empty when the path ends in a separator): "a/b.dat" ->
// "a" and "b.dat", "b.dat" -> "." and "b.dat", "/b" -> "/" and "b"; on
// Windows "C:\b" -> "C:\" and "b" (the drive's root, not its current folder).
struct PathParts {
    std::string folder;
    std::string name;
};
PathParts SplitPath(const std::string& path);

// The names taken in one folder. A name taken already gets "-2", "-3"...
// before its extension ("a.bmp" -> "a-2.bmp"), so that every member is kept.
// Names are taken as the file system compares them: on Windows "A.bmp" and
// "a.bmp" are one file.
class FolderNames {
public:
    std::string Claim(const std::string& wanted);

private:
    std::set<std::string> taken_;
};

} // namespace quorlend::tool
