#include "tools/ConfigCommand.h"

#include "common/BackgroundColor.h"
#include "common/ColorInput.h"
#include "platform/SettingsStore.h"
#include "plugin/ModuleEntry.h"
#include "plugin/Settings.h"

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

// A component as the dialog's digits-only field would hold it. False for any
// character but a digit; numbers beyond 32 bits read as the largest value so
// that they can never wrap into the valid range.
bool ReadComponentText(const char* text, ColorFieldInput* field) {
    uint32_t length = 0;
    uint32_t value = 0;
    for (; text[length] != '\0'; ++length) {
        char c = text[length];
        if (c < '0' || c > '9')
            return false;
        uint32_t digit = uint32_t(c - '0');
        value = value > (0xFFFFFFFFu - digit) / 10 ? 0xFFFFFFFFu : value * 10 + digit;
    }
    field->textLength = length;
    field->value = value;
    return true;
}

int UsageError(const char* message, const char* detail) {
    std::fprintf(stderr, "quorlend config: %s%s\n%s", message, detail, Usage);
    return 2;
}

void PrintColor(const char* lead, uint32_t color) {
    std::printf("%sblue %u, green %u, red %u\n", lead, unsigned(BlueOf(color)),
                unsigned(GreenOf(color)), unsigned(RedOf(color)));
}

void PrintStore() {
    char where[4096];
    uint32_t length = platform::DescribeSettingsStore(where, sizeof where);
    if (length == 0)
        std::printf("Stored in: nowhere (neither XDG_CONFIG_HOME nor HOME names a folder)\n");
    else
        std::printf("Stored in: %s\n", where);
}

// The colour the store holds now, read by the module's own rule.
uint32_t StoredColor() {
    platform::StoredValue stored[3];
    platform::ReadStoredValues(ColorValueNames, 3, stored);
    return MakeBackgroundColor(StoredColorComponent(BlueOf(DefaultBackgroundColor), stored[0]),
                               StoredColorComponent(GreenOf(DefaultBackgroundColor), stored[1]),
                               StoredColorComponent(RedOf(DefaultBackgroundColor), stored[2]));
}

} // namespace

int RunConfigCommand(int argc, char** argv) {
    const char* texts[ColorFieldCount] = {nullptr, nullptr, nullptr};
    for (int i = 1; i < argc; i += 2) {
        uint32_t field = 0;
        while (field < ColorFieldCount && std::strcmp(argv[i], OptionNames[field]) != 0)
            ++field;
        if (field == ColorFieldCount) {
            if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
                std::printf("%s", Usage);
                return 0;
            }
            return UsageError("unknown option ", argv[i]);
        }
        if (i + 1 >= argc)
            return UsageError("a value must follow ", argv[i]);
        if (texts[field])
            return UsageError("given twice: ", argv[i]);
        texts[field] = argv[i + 1];
    }

    bool setting = argc > 1;
    ColorFieldInput fields[ColorFieldCount] = {};
    if (setting) {
        for (uint32_t field = 0; field < ColorFieldCount; ++field) {
            if (!texts[field])
                return UsageError("give all three of --blue, --green and --red; missing ",
                                  OptionNames[field]);
        }
        for (uint32_t field = 0; field < ColorFieldCount; ++field) {
            if (!ReadComponentText(texts[field], &fields[field]))
                fields[field].value = 0xFFFFFFFFu; // not a number: never valid
        }
        if (!IsValidColorInput(fields)) {
            for (uint32_t field = 0; field < ColorFieldCount; ++field) {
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

    uint32_t color = 0;
    {
        ModuleSession session; // loads the colour; its end saves it
        if (setting)
            BackgroundColor.store(MakeBackgroundColor(fields[ColorFieldBlue].value,
                                                      fields[ColorFieldGreen].value,
                                                      fields[ColorFieldRed].value));
        color = BackgroundColor.load();
    }
    PrintColor(setting ? "Background colour set to " : "Background colour for DIFF images: ",
               color);
    PrintStore();
    if (StoredColor() != color) {
        std::fprintf(stderr, "quorlend config: the colour could not be saved\n");
        return 1;
    }
    return 0;
}

} // namespace quorlend
