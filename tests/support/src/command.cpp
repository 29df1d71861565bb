/*
 * Runs a command through the shell and gathers its output to the end before waiting for its exit
 * code.
 */
#include "testsupport/command.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

TestCommandRun TestRunCommand(const std::string& command, bool withErrors)
{
    TestCommandRun run;
    FILE* pipe = ::popen((withErrors ? command + " 2>&1" : command).c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> chunk{};
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;)
        run.output.append(chunk.data(), n);
    const int status = ::pclose(pipe);
    // A shell that exits with 3 gives 3; one ended by a signal gives -1.
    run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
