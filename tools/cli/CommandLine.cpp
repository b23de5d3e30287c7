/*
 * Sorts arguments into options, operands and faults. Each call to Next consumes one argument, plus
 * any values its option takes, and moves next_ past them.
 */
#include "tools/cli/CommandLine.h"

#include <cstring>

namespace quorlend::tool {

CommandLine::CommandLine(int argc, char** argv, const OptionSpec* options, size_t optionCount,
                         DoubleDash doubleDash)
    : argc_(argc), argv_(argv), options_(options), optionCount_(optionCount),
      doubleDash_(doubleDash) {}

bool CommandLine::Next(CommandWord& word) {
    if (next_ >= argc_)
        return false;
    word = CommandWord();
    word.text = argv_[next_++];
    const std::string& arg = word.text;
    if (optionsEnded_ || arg.size() < 2 || arg[0] != '-')
        return word.kind = CommandWord::Kind::Operand, true;
    if (arg == "--" && doubleDash_ == DoubleDash::EndsOptions) {
        optionsEnded_ = true;
        // Recurses at most once: with optionsEnded_ set, the next call returns an operand or the
        // end.
        return Next(word);
    }
    for (size_t k = 0; k < optionCount_; ++k) {
        const OptionSpec& spec = options_[k];
        const size_t nameLength = std::strlen(spec.name);
        // With "-j" in the table, "-j4" is joined and yields the value "4", while a bare "-j"
        // takes the next argument. The length test keeps the exact name out of the joined case.
        const bool joined = spec.value == OptionValue::NextOrJoined && arg.size() > nameLength &&
                            arg.compare(0, nameLength, spec.name) == 0;
        if (arg != spec.name && !joined)
            continue;
        word.option = k;
        word.kind = CommandWord::Kind::Option;
        if (joined) {
            word.value = arg.substr(nameLength);
        } else if (spec.value == OptionValue::Rest) {
            word.rest.assign(argv_ + next_, argv_ + argc_);
            next_ = argc_;
        } else if (spec.value != OptionValue::None) {
            if (next_ >= argc_)
                word.kind = CommandWord::Kind::MissingValue;
            else
                word.value = argv_[next_++];
        }
        return true;
    }
    word.kind = CommandWord::Kind::Unknown;
    return true;
}

} // namespace quorlend::tool
