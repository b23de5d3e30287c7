/*
 * Converts member names between code page 932 and UTF-8 with iconv. The two directions differ in
 * strictness: NameToUtf8 gives a text for whatever bytes it gets and marks replacements, while
 * NameToCp932 refuses a name it cannot convert whole.
 */
#include "tools/kit/MemberNames.h"

#include "platform/Cp932Bytes.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace quorlend::tool {
namespace {

constexpr char Replacement[] = "\xEF\xBF\xBD"; // U+FFFD

// Owns one conversion state; each name gets its own, so threads never share.
class Converter {
public:
    Converter(const char* to = "UTF-8", const char* from = "CP932")
        : handle_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok())
            iconv_close(handle_);
    }
    // A copy would close the same handle twice.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // iconv_open reports failure as -1, not as null.
    bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

} // namespace

Utf8Name NameToUtf8(const char* bytes, size_t length) {
    length = strnlen(bytes, length);
    Utf8Name name;
    Converter converter;
    if (!converter.ok()) { // no code page 932 in this C library: ASCII only
        for (size_t i = 0; i < length; ++i) {
            if (static_cast<unsigned char>(bytes[i]) < 0x80) {
                name.text += bytes[i];
            } else {
                name.text += Replacement;
                name.replaced = true;
            }
        }
        return name;
    }
    char* in = const_cast<char*>(bytes);
    size_t inLeft = length;
    while (inLeft > 0) {
        char buffer[256];
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(converter.get(), &in, &inLeft, &out, &outLeft);
        name.text.append(buffer, size_t(out - buffer));
        // E2BIG only means that the buffer is full. iconv has moved in and inLeft past what it
        // converted, so the next round goes on from there: 300 ASCII bytes take rounds of 256 and
        // 44.
        if (result != size_t(-1) || errno == E2BIG)
            continue;
        // No character here: one replacement for the byte, or for the pair
        // of a lead byte and a trail byte that maps to nothing.
        const auto lead = static_cast<unsigned char>(*in);
        // The length test keeps in[1] inside the name, so a lead byte at the very end is skipped
        // alone. A lead byte before something that is no trail byte is skipped alone too, and the
        // byte after it gets its own conversion.
        const size_t skip = inLeft >= 2 && platform::IsCp932LeadByte(lead) &&
                                    platform::IsCp932TrailByte(static_cast<unsigned char>(in[1]))
                                ? 2
                                : 1;
        name.text += Replacement;
        name.replaced = true;
        in += skip;
        inLeft -= skip;
        // Puts the converter back in its initial state before it goes on after the skipped bytes.
        iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return name;
}

bool NameToCp932(const std::string& utf8, std::string& cp932) {
    Converter converter("CP932", "UTF-8");
    if (!converter.ok())
        return false;
    // A UTF-8 character takes at least one byte and gives at most two here, so the output always
    // fits in one call.
    std::string out(utf8.size() * 2 + 1, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* next = out.data();
    size_t outLeft = out.size();
    if (iconv(converter.get(), &in, &inLeft, &next, &outLeft) == size_t(-1) || inLeft != 0)
        return false;
    out.resize(out.size() - outLeft);
    if (out.find('\0') != std::string::npos)
        return false;
    // Swapped in only at the end, so cp932 is unchanged after a failure.
    cp932.swap(out);
    return true;
}

} // namespace quorlend::tool
