/*
 * Shows or sets the stored background colour. The arguments are first gathered as texts by field,
 * then checked together, and only a complete and valid set reaches the store; without arguments
 * the stored colour is read instead. Both ways then write the colour, print it with the place of
 * the store, and read it back. The exit code is 0 on success, 1 when the colour read back differs,
 * and 2 for wrong arguments.
 */
#include "tools/ConfigCommand.h"

#include "common/ColorSetting.h"
#include "platform/SettingsStore.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace quorlend {
namespace {

constexpr char Usage[] = "usage: quorlend config [--blue B --green G --red R]\n"
                         "  Without options, prints the background colour of DIFF images.\n"
                         "  With all three options, sets it; each component is 0-255.\n";

// In the order of ColorField.
constexpr const char* OptionNames[ColorFieldCount] = {"--blue", "--green", "--red"};

int ConfigUsageError(const char* message, const char* detail) {
    std::fprintf(stderr, "quorlend config: %s%s\n%s", message, detail, Usage);
    return 2;
}

void PrintColor(const char* lead, uint32_t color) {
    std::printf("%sblue %u, green %u, red %u\n", lead, unsigned(BlueOf(color)),
                unsigned(GreenOf(color)), unsigned(RedOf(color)));
}

void PrintStore() {
    // A length of 0 means that there is no store to name, and the buffer is then not printed.
    char where[4096];
    uint32_t length = platform::DescribeSettingsStore(where, sizeof where);
    if (length == 0)
        std::printf("Stored in: nowhere (neither XDG_CONFIG_HOME nor HOME names a folder)\n");
    else
        std::printf("Stored in: %s\n", where);
}

} // namespace

int RunConfigCommand(int argc, char** argv) {
    const char* texts[ColorFieldCount] = {nullptr, nullptr, nullptr};
    // Options and values are taken in pairs, so a value is never looked up as an option: in
    // "--blue --red" the second word is the text for blue.
    for (int i = 1; i < argc; i += 2) {
        uint32_t field = 0;
        while (field < ColorFieldCount && std::strcmp(argv[i], OptionNames[field]) != 0)
            ++field;
        // Help is recognised only where an option may stand, but also after complete pairs:
        // "--blue 1 --help" prints the usage and saves nothing.
        if (field == ColorFieldCount) {
            if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
                std::printf("%s", Usage);
                return 0;
            }
            return ConfigUsageError("unknown option ", argv[i]);
        }
        if (i + 1 >= argc)
            return ConfigUsageError("a value must follow ", argv[i]);
        // A filled slot marks the option as seen, even when its value was an empty text.
        if (texts[field])
            return ConfigUsageError("given twice: ", argv[i]);
        texts[field] = argv[i + 1];
    }

    // Help and malformed arguments have returned by now, so whatever is left is at least one
    // option with its value.
    bool setting = argc > 1;
    ColorFieldInput fields[ColorFieldCount] = {};
    if (setting) {
        for (uint32_t field = 0; field < ColorFieldCount; ++field) {
            if (!texts[field])
                return ConfigUsageError("give all three of --blue, --green and --red; missing ",
                                        OptionNames[field]);
        }
        for (uint32_t field = 0; field < ColorFieldCount; ++field) {
            if (!ReadColorFieldText(texts[field], fields[field]))
                fields[field].value = 0xFFFFFFFFu; // not a number: never valid
        }
        if (!IsValidColorInput(fields)) {
            for (uint32_t field = 0; field < ColorFieldCount; ++field) {
                // The check judges three components at once. Repeating one field in all three
                // places tests it alone, so for blue 10, green 300, red 20 the message names
                // --green. Only the first bad field is reported.
                const ColorFieldInput one[ColorFieldCount] = {fields[field], fields[field],
                                                              fields[field]};
                if (!IsValidColorInput(one)) {
                    std::fprintf(stderr,
                                 "quorlend config: %s must be a whole number from 0 to 255, not "
                                 "\"%s\"\n",
                                 OptionNames[field], texts[field]);
                    return 2;
                }
            }
        }
    }

    // Saved even when only shown, as the module saves it at every unload: a
    // store that cannot be written is said either way.
    const uint32_t color =
        setting ? MakeBackgroundColor(fields[ColorFieldBlue].value, fields[ColorFieldGreen].value,
                                      fields[ColorFieldRed].value)
                : ReadStoredBackgroundColor();
    WriteStoredBackgroundColor(color);
    PrintColor(setting ? "Background colour set to " : "Background colour for DIFF images: ",
               color);
    PrintStore();
    // Reading the colour back is how a failed save is noticed, as the write above reports nothing
    // here.
    if (ReadStoredBackgroundColor() != color) {
        std::fprintf(stderr, "quorlend config: the colour could not be saved\n");
        return 1;
    }
    return 0;
}

} // namespace quorlend
