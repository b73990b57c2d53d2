/*
 * Exercises ReadArguments with a small option table, then runs the two built tools with faulty
 * command lines. TableReader's option and operand handlers append to one log, so a single
 * comparison covers both what was applied and in which order. A faulty line must throw an
 * ArgumentError that carries the kind of fault, the argument as typed and the text. The tool cases
 * check what the user gets from that: exit code 2, the message and the usage text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "support/ToolRun.h"

namespace vz {
namespace {

// Reads `arguments` against a small table; each option and operand applied is logged as
// "name=value" or "operand".
class TableReader {
public:
    // The handlers keep the this pointer, so a reader must stay where it was built: a copy would
    // go on logging into the original.
    explicit TableReader(bool singleOperand = false, bool dashesEnd = true)
        : operands_{[this](const std::string& operand) { log.push_back(operand); }, singleOperand,
                    dashesEnd} {
        // The two trailing flags say that an option may be given once only, and that reading stops
        // after it.
        options_ = {
            {{"--flag", "-f"}, OptionValue::None, Logger("--flag")},
            {{"--value"}, OptionValue::Required, Logger("--value")},
            {{"--once"}, OptionValue::Required, Logger("--once"), true},
            {{"--maybe"}, OptionValue::Optional, Logger("--maybe")},
            {{"--stop"}, OptionValue::None, Logger("--stop"), false, true},
        };
    }

    void Read(const std::vector<std::string>& arguments) {
        ReadArguments(arguments, options_, operands_);
    }

    std::vector<std::string> log;

private:
    // Logs under the main name whichever spelling was used: -f gives "--flag=", with nothing after
    // the sign because the option takes no value.
    std::function<void(const std::string&)> Logger(const std::string& name) {
        return [this, name](const std::string& value) { log.push_back(name + '=' + value); };
    }

    Operands operands_;
    std::vector<Option> options_;
};

TEST(Arguments, FaultsNameTheArgumentAsGiven) {
    struct Case {
        std::vector<std::string> arguments;
        bool singleOperand;
        bool dashesEnd;
        ArgumentFault fault;
        std::string argument;
        std::string text;
    };
    // Names must match whole: "--flag=1" is not split and "--fla" is not completed. "--" is an
    // unknown option unless dashesEnd is set; then it is no operand itself, so with singleOperand
    // "a" is accepted and "b" is the extra one. A repeat is a fault even with the same value.
    const std::vector<Case> cases = {
        {{"--nope"}, false, true, ArgumentFault::UnknownOption, "--nope", "unknown option --nope"},
        {{"--nope", "x"},
         false,
         true,
         ArgumentFault::UnknownOption,
         "--nope",
         "unknown option --nope"},
        {{"--flag=1"},
         false,
         true,
         ArgumentFault::UnknownOption,
         "--flag=1",
         "unknown option --flag=1"},
        {{"--fla"}, false, true, ArgumentFault::UnknownOption, "--fla", "unknown option --fla"},
        {{"--"}, false, false, ArgumentFault::UnknownOption, "--", "unknown option --"},
        {{"--value"}, false, true, ArgumentFault::MissingValue, "--value", "--value needs a value"},
        {{"-f", "--once"},
         false,
         true,
         ArgumentFault::MissingValue,
         "--once",
         "--once needs a value"},
        {{"--once", "a", "--flag", "--once", "a"},
         false,
         true,
         ArgumentFault::Repeated,
         "--once",
         "--once may be given once only"},
        {{"list", "-"}, true, false, ArgumentFault::ExtraOperand, "-", "unexpected argument '-'"},
        {{"--", "a", "b"}, true, true, ArgumentFault::ExtraOperand, "b", "unexpected argument 'b'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        TableReader reader(c.singleOperand, c.dashesEnd);
        try {
            reader.Read(c.arguments);
            // Reached only when Read returned, so a line accepted by mistake fails the test
            // instead of passing in silence.
            ADD_FAILURE() << "no fault";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.fault, c.fault);
            EXPECT_EQ(e.argument, c.argument);
            EXPECT_EQ(e.what(), c.text);
        }
    }
}

TEST(Arguments, ValuesAndOperandsAreTakenInOrder) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> log;
    };
    // An empty argument is an operand like "-". Once "--" has ended the options, whatever follows
    // is an operand, a second "--" included.
    const std::vector<Case> cases = {
        {{"a", "-f", "--flag", "-", ""}, {"a", "--flag=", "--flag=", "-", ""}},
        // A required value is the next argument, whatever it looks like.
        {{"--value", "--flag", "--value", "--"}, {"--value=--flag", "--value=--"}},
        {{"--value", "a", "--value", "b"}, {"--value=a", "--value=b"}},
        // An optional one only when it cannot be an option: "-" stays an operand.
        {{"--maybe", "id", "--maybe", "-", "--maybe", "--flag"},
         {"--maybe=id", "--maybe=", "-", "--maybe=", "--flag="}},
        {{"--maybe"}, {"--maybe="}},
        {{"-f", "--", "--flag", "-x", "--"}, {"--flag=", "--flag", "-x", "--"}},
        // After --stop nothing is read, not even an unknown option.
        {{"-f", "--stop", "--nope", "--value"}, {"--flag=", "--stop="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // A new reader for each case, so that its log starts empty.
        TableReader reader;
        reader.Read(c.arguments);
        EXPECT_EQ(reader.log, c.log);
    }
}

TEST(Arguments, AnOptionsOwnRefusalStopsTheReading) {
    std::vector<std::string> applied;
    const std::vector<Option> options = {
        {{"--size"},
         OptionValue::Required,
         [](const std::string& value) {
             if (value != "1") throw std::invalid_argument("--size needs 1");
         }},
    };
    const Operands operands{[&applied](const std::string& a) { applied.push_back(a); }};
    // What an option's handler throws reaches the caller, and the operand behind that option is
    // never applied.
    EXPECT_THROW(ReadArguments({"--size", "2", "after"}, options, operands), std::invalid_argument);
    EXPECT_TRUE(applied.empty());
}

// An unknown option last on the line was once taken for one that lacked its value.
TEST(Arguments, ToolsNameAnUnknownOptionWhereverItStands) {
    struct Case {
        const char* tool;
        std::vector<std::string> arguments;
        std::string said;
    };
    // The scan cases name a folder that exists, which leaves the option as the one fault. The
    // remover reports an unknown option as an unexpected argument, in the same words as a second
    // operand.
    const std::vector<Case> cases = {
        {VZ_SCAN_TOOL, {"/", "--bogus"}, "vevizodav-scan: unknown option --bogus\n"},
        {VZ_SCAN_TOOL, {"--bogus", "/"}, "vevizodav-scan: unknown option --bogus\n"},
        {VZ_SCAN_TOOL, {"/", "--size-min"}, "vevizodav-scan: --size-min needs a value\n"},
        {VZ_REMOVE_TOOL, {"--bogus"}, "vevizodav-remove: unexpected argument '--bogus'\n"},
        {VZ_REMOVE_TOOL, {"--protect"}, "vevizodav-remove: unexpected argument '--protect'\n"},
        {VZ_REMOVE_TOOL, {"a", "b"}, "vevizodav-remove: unexpected argument 'b'\n"},
        {VZ_REMOVE_TOOL,
         {"--keep"},
         "vevizodav-remove: --keep: --keep needs a RULE; nothing marked\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const test::ToolRun run = test::RunProgram(c.tool, c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        // Compares the start of the error text alone, because the usage text shares the same
        // stream.
        EXPECT_EQ(run.err.compare(0, c.said.size(), c.said), 0) << run.err;
        EXPECT_NE(run.err.find("usage: "), std::string::npos);
    }
}

}  // namespace
}  // namespace vz
