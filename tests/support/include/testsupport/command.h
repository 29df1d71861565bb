// Running a shell command from a test (an independent judge, the program itself) and reading what
// it printed.
#pragma once

#include <string>

struct TestCommandRun
{
    int status = -1;    ///< the exit code; -1 when the command did not start or did not exit
    std::string output; ///< what it wrote on its standard output, and its standard error when asked
};

/// Runs a command through the shell and waits for it; with `withErrors` its standard error is
/// collected with its output.
TestCommandRun TestRunCommand(const std::string& command, bool withErrors = true);
