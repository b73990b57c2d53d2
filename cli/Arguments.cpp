/*
 * Walks an argument list once, left to right, and hands each option or operand to the handler its
 * table entry carries. Options are matched against the caller's table by exact name. A fault is
 * thrown at the argument where it shows, so the handlers of earlier arguments have already run by
 * then. Checks that span several options are left to the caller, once the reading is done.
 */
#include "cli/Arguments.h"

#include <algorithm>
#include <cstddef>

namespace vz {

namespace {

std::string FaultText(ArgumentFault fault, const std::string& argument) {
    switch (fault) {
        case ArgumentFault::UnknownOption:
            return "unknown option " + argument;
        case ArgumentFault::MissingValue:
            return argument + " needs a value";
        case ArgumentFault::Repeated:
            return argument + " may be given once only";
        case ArgumentFault::ExtraOperand:
            break;
    }
    return "unexpected argument '" + argument + "'";
}

bool IsOperand(const std::string& argument) {
    // An empty argument counts as an operand, so it is not looked up in the option table.
    return argument.empty() || argument[0] != '-' || argument == "-";
}

const Option* FindOption(const std::vector<Option>& options, const std::string& name) {
    for (const Option& option : options)
        if (std::find(option.names.begin(), option.names.end(), name) != option.names.end())
            return &option;
    return nullptr;
}

}  // namespace

ArgumentError::ArgumentError(ArgumentFault why, const std::string& given)
    : std::runtime_error(FaultText(why, given)), fault(why), argument(given) {}

void ReadArguments(const std::vector<std::string>& arguments, const std::vector<Option>& options,
                   const Operands& operands) {
    // Holds addresses of table entries, not names, so two names of one entry ("--help", "-h")
    // count as the same option for `once`.
    std::vector<const Option*> given;
    bool operandGiven = false;
    bool optionsEnded = false;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        if (optionsEnded || IsOperand(argument)) {
            if (operands.single && operandGiven)
                throw ArgumentError(ArgumentFault::ExtraOperand, argument);
            operandGiven = true;
            operands.apply(argument);
            continue;
        }
        // Without dashesEnd "--" goes on to the table like any option, and is refused unless an
        // entry bears that name.
        if (operands.dashesEnd && argument == "--") {
            optionsEnded = true;
            continue;
        }
        const Option* option = FindOption(options, argument);
        if (option == nullptr) throw ArgumentError(ArgumentFault::UnknownOption, argument);
        if (option->once && std::find(given.begin(), given.end(), option) != given.end())
            throw ArgumentError(ArgumentFault::Repeated, argument);
        given.push_back(option);
        const bool hasNext = k + 1 < arguments.size();
        if (option->value == OptionValue::Required && !hasNext)
            throw ArgumentError(ArgumentFault::MissingValue, argument);
        // With Optional, "--undo --verbose" leaves the value empty and reads --verbose next, while
        // "--undo 7" takes 7. A lone "-" is not taken either: the next round reads it as an
        // operand.
        const bool takesNext = option->value == OptionValue::Required ||
                               (option->value == OptionValue::Optional && hasNext &&
                                (arguments[k + 1].empty() || arguments[k + 1][0] != '-'));
        // ++k steps over the value, so that the loop does not read it again as an argument. A
        // handler gets the same empty string for no value and for an empty one.
        option->apply(takesNext ? arguments[++k] : std::string());
        if (option->endsReading) return;
    }
}

}  // namespace vz
