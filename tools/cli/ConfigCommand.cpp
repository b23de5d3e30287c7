/*
 * Shows or changes the stored background colour. RunConfigCommand collects the three components as
 * text, checks them together, and either builds a new colour or reads the stored one. Both ways
 * then meet in the same steps: write the colour, print it and its place, and read it back to learn
 * whether the write took hold.
 */
#include "tools/cli/ConfigCommand.h"

#include "common/ColorSetting.h"
#include "platform/SettingsStore.h"
#include "tools/cli/CommandLine.h"
#include "tools/kit/ToolSystem.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace quorlend {
namespace {

constexpr char Usage[] = "usage: quorlend config [--blue B --green G --red R]\n"
                         "  Without options, prints the background colour of DIFF images.\n"
                         "  With all three options, sets it; each component is 0-255.\n";

// In the order of ColorField, then the help.
constexpr tool::OptionSpec ConfigOptions[] = {
    {"--blue", tool::OptionValue::Next}, {"--green", tool::OptionValue::Next},
    {"--red", tool::OptionValue::Next},  {"--help", tool::OptionValue::None},
    {"-h", tool::OptionValue::None},
};
// Taken from the option table so that messages name the options as they are parsed; indexed by
// colour field.
constexpr const char* OptionNames[ColorFieldCount] = {ConfigOptions[0].name, ConfigOptions[1].name,
                                                      ConfigOptions[2].name};

int ConfigUsageError(const char* message, const char* detail) {
    tool::PrintText(stderr, "quorlend config: %s%s\n%s", message, detail, Usage);
    return 2;
}

void PrintColor(const char* lead, uint32_t color) {
    tool::PrintText(stdout, "%sblue %u, green %u, red %u\n", lead, unsigned(BlueOf(color)),
                    unsigned(GreenOf(color)), unsigned(RedOf(color)));
}

void PrintStore() {
    char where[4096];
    uint32_t length = platform::DescribeSettingsStore(where, sizeof where);
    if (length == 0)
        tool::PrintText(stdout,
                        "Stored in: nowhere (neither XDG_CONFIG_HOME nor HOME names a folder)\n");
    else
        tool::PrintText(stdout, "Stored in: %s\n", where);
}

} // namespace

int RunConfigCommand(int argc, char** argv) {
    const char* texts[ColorFieldCount] = {nullptr, nullptr, nullptr};
    std::string values[ColorFieldCount];
    tool::CommandLine line(argc, argv, ConfigOptions, tool::DoubleDash::IsUnknown);
    for (tool::CommandWord word; line.Next(word);) {
        const char* arg = word.text.c_str();
        if (word.kind == tool::CommandWord::Kind::Operand ||
            word.kind == tool::CommandWord::Kind::Unknown)
            return ConfigUsageError("unknown option ", arg);
        // The colour options fill the first ColorFieldCount rows, so a higher row is one of the
        // two help spellings. Help ends the command at once, before anything is stored, but a
        // fault in an earlier argument is reported first.
        if (word.option >= ColorFieldCount) {
            tool::PrintText(stdout, "%s", Usage);
            return 0;
        }
        if (word.kind == tool::CommandWord::Kind::MissingValue)
            return ConfigUsageError("a value must follow ", arg);
        if (texts[word.option])
            return ConfigUsageError("given twice: ", arg);
        // The next call to Next resets word, so the value is copied. texts points into the values
        // array, whose elements stay in place; a null entry there means the option was not given,
        // which differs from an empty value.
        values[word.option] = word.value;
        texts[word.option] = values[word.option].c_str();
    }

    // An argument that got through the loop was a colour option, so having any at all means
    // setting, and then all three are required.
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
                // The check takes three fields at once, so each field is tried alone in all three
                // places to find the one to name. With blue 10, green 300 and red 5 the joint
                // check fails, 10 passes three times over, 300 does not, and the message names
                // --green.
                const ColorFieldInput one[ColorFieldCount] = {fields[field], fields[field],
                                                              fields[field]};
                if (!IsValidColorInput(one)) {
                    tool::PrintText(stderr,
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
    // Reading the colour back is how a failed save is noticed, since the write above hands no
    // result to this code.
    if (ReadStoredBackgroundColor() != color) {
        tool::PrintText(stderr, "quorlend config: the colour could not be saved\n");
        return 1;
    }
    return 0;
}

} // namespace quorlend
