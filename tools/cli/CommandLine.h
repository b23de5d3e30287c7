#pragma once
// One command's arguments read against its table of options, one word at a
// time in the order given, so that each command checks values and says what
// is wrong in its own words as it meets them.
#include <cstddef>
#include <string>
#include <vector>

namespace quorlend::tool {

enum class OptionValue {
    None,         // a flag: "-r"
    Next,         // the next argument, whatever it is: "-o DIR", "-o -x"
    NextOrJoined, // that, or the rest of the same argument: "-j 4", "-j4"
    Rest,         // every argument after it, whatever they are: "--member A -o"
};

struct OptionSpec {
    const char* name; // "-o", "--blue"
    OptionValue value;
};

// Whether "--" makes every later argument an operand, or is an unknown option.
enum class DoubleDash { EndsOptions, IsUnknown };

struct CommandWord {
    enum class Kind {
        Option,       // the table's row `option`, with `value` or `rest`
        Operand,      // `text`: "", "-", no leading '-', or after "--"
        Unknown,      // `text`: begins with '-' and names no row
        MissingValue, // the row `option` was the last argument, and needs a value
    };
    Kind kind = Kind::Operand;
    size_t option = 0;
    std::string text;              // the argument as given
    std::string value;             // Next, NextOrJoined
    std::vector<std::string> rest; // Rest
};

class CommandLine {
public:
    // argv[0] is the command's name; the rest are read.
    CommandLine(int argc, char** argv, const OptionSpec* options, size_t optionCount,
                DoubleDash doubleDash);
    template <size_t N>
    CommandLine(int argc, char** argv, const OptionSpec (&options)[N], DoubleDash doubleDash)
        : CommandLine(argc, argv, options, N, doubleDash) {}

    // The next word; false once every argument is read.
    bool Next(CommandWord& word);

private:
    int argc_;
    char** argv_;
    int next_ = 1;
    const OptionSpec* options_;
    size_t optionCount_;
    DoubleDash doubleDash_;
    bool optionsEnded_ = false;
};

} // namespace quorlend::tool
