#pragma once
// One table of a tool's options, read by one parser, so both tools take their arguments alike:
// each option is named exactly (no abbreviations, no --name=value), and an argument that does
// not begin with '-', or is "-" alone, is an operand (a folder, a list).
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vz {

enum class OptionValue {
    None,      // a switch
    Required,  // the next argument, whatever it is
    Optional,  // the next argument when there is one and it does not begin with '-'
};

struct Option {
    std::vector<std::string> names;  // "--help", "-h"
    OptionValue value = OptionValue::None;
    std::function<void(const std::string& value)> apply;  // may throw for a value it refuses
    bool once = false;                                    // given again, it is refused
    bool endsReading = false;  // --help: what follows it is not read, nor checked
};

struct Operands {
    std::function<void(const std::string& operand)> apply;
    bool single = false;     // a second one is refused
    bool dashesEnd = false;  // after "--" every argument is an operand; else "--" is unknown
};

enum class ArgumentFault { UnknownOption, MissingValue, Repeated, ExtraOperand };

// A fault of the arguments' shape, found before any option's own check of its value.
struct ArgumentError : std::runtime_error {
    ArgumentError(ArgumentFault fault, const std::string& argument);

    ArgumentFault fault;
    std::string argument;  // as given: the option, or the operand too many
};

// Applies each argument in order; throws ArgumentError, or what an `apply` throws.
void ReadArguments(const std::vector<std::string>& arguments, const std::vector<Option>& options,
                   const Operands& operands);

}  // namespace vz
