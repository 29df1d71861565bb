// Running a spreadsheet library's reader in a child process of its own. The libraries that read
// the binary workbook formats are outside code: a workbook that makes one of them read or write
// out of bounds must end the child, not the program, and read as a damaged file.
//
// The child reads into a sheet of its own and sends it back through a pipe: the problem (its code
// and text), the sheet's rows and columns, then every cell that is not empty. The parent calls the
// progress function while it waits and kills the child when asked to stop. Invariants: the child
// touches nothing of the program (no Qt, no progress function, no exit handlers); every length the
// parent reads from the pipe is checked against what arrived; the child's processor time is
// bounded, so that a file that sends its reader round in circles ends as a damaged one even when
// nobody is there to cancel.
#include "datafile_internal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The hook of a sanitizer build that runs when it reports an error; absent elsewhere.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer run-time's own name
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

/// How long the parent waits for the pipe between two calls of the progress function.
constexpr int kProgressMillis = 100;
/// The child's exit status when it could not send the whole sheet.
constexpr int kSendFailed = 3;

template <typename T> void Append(std::string& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void AppendText(std::string& out, std::string_view text)
{
    Append(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

/// The problem and the sheet as the pipe carries them.
std::string Encode(const DataFileProblem& problem, const DataSheet& sheet)
{
    std::string out;
    Append(out, static_cast<std::uint16_t>(problem.code));
    AppendText(out, problem.text);
    Append(out, sheet.Rows());
    Append(out, sheet.Columns());
    for (std::int32_t row = 0; row < sheet.Rows(); ++row)
        for (std::int32_t column = 0; column < sheet.Columns(); ++column) {
            const DataCell cell = sheet.Cell(row, column);
            if (cell.type == DataCellType::Empty)
                continue;
            Append(out, row);
            Append(out, column);
            Append(out, static_cast<std::uint8_t>(cell.type));
            Append(out, cell.decimals);
            AppendText(out, cell.text);
        }
    return out;
}

/// Reads what Encode wrote, checking every length.
class Decoder
{
public:
    explicit Decoder(std::string_view bytes) : rest_(bytes) {}

    template <typename T> bool Read(T& value)
    {
        if (rest_.size() < sizeof value)
            return false;
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
        return true;
    }
    bool ReadText(std::string_view& text)
    {
        std::uint32_t size = 0;
        if (!Read(size) || rest_.size() < size)
            return false;
        text = rest_.substr(0, size);
        rest_.remove_prefix(size);
        return true;
    }
    bool AtEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

bool Decode(std::string_view bytes, DataFileProblem& problem, DataSheet& sheet)
{
    Decoder in(bytes);
    std::uint16_t code = 0;
    std::string_view text;
    std::int32_t rows = 0, columns = 0;
    if (!in.Read(code) || !in.ReadText(text) || !in.Read(rows) || !in.Read(columns))
        return false;
    problem = DataFileProblem{static_cast<DataFileError>(code), std::string(text)};
    if (rows < 0 || rows > kDataFileMaxRows || columns < 0 || columns > kDataFileMaxColumns)
        return false;
    while (!in.AtEnd()) {
        std::int32_t row = 0, column = 0;
        std::uint8_t type = 0;
        std::uint16_t decimals = 0;
        if (!in.Read(row) || !in.Read(column) || !in.Read(type) || !in.Read(decimals) || !in.ReadText(text))
            return false;
        if (row < 0 || row >= rows || column < 0 || column >= columns)
            return false;
        sheet.Put(row, column, static_cast<DataCellType>(type), text, decimals);
    }
    // Empty trailing rows and columns count as the reader made them.
    if (rows > 0 && columns > 0) {
        sheet.Put(rows - 1, 0, DataCellType::Empty, {}, 0);
        sheet.Put(0, columns - 1, DataCellType::Empty, {}, 0);
    }
    return true;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

/// A fatal signal ends the child by its default action: the handlers that the program installed
/// (and a sanitizer build's report hook) belong to the parent.
void DefaultFatalSignals()
{
    if (__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback(nullptr);
    for (const int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE})
        std::signal(signal, SIG_DFL);
}

[[noreturn]] void RunChild(int fd, const DataIsolatedReader& reader, int cpuSeconds)
{
    DefaultFatalSignals();
    // The soft limit sends SIGXCPU, whose default action ends the child; the hard one a second on
    // kills it in any case.
    const rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds) + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
    DataSheet sheet;
    const DataFileProblem problem = reader(sheet);
    const bool sent = WriteAll(fd, Encode(problem, sheet));
    ::close(fd);
    ::_exit(sent ? 0 : kSendFailed);
}

/// Collects the child's output; false when the progress function asked to stop.
bool Collect(int fd, const DataFileProgress& progress, std::string& bytes)
{
    char chunk[65536];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, kProgressMillis);
        if (polled < 0 && errno != EINTR)
            return true;
        if (polled <= 0) {
            if (progress && !progress())
                return false;
            continue;
        }
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

enum class ChildEnd : std::uint8_t
{
    Finished, // exit status 0
    TooLong,  // ended by its processor-time limit
    Failed,   // any other end
};

/// Waits for the child and says how it ended.
ChildEnd Reap(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return ChildEnd::Failed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return ChildEnd::Finished;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        return ChildEnd::TooLong;
    return ChildEnd::Failed;
}

} // namespace

DataFileProblem DataReadIsolated(const std::string& path, const DataIsolatedReader& reader,
                                 const DataFileProgress& progress, DataSheet& sheet, int cpuSeconds)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return DataProblem(DataFileError::NotFound, path + " cannot be read: " + std::strerror(errno) + ".");
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return DataProblem(DataFileError::NotFound, path + " cannot be read: " + std::strerror(error) + ".");
    }
    if (child == 0) {
        ::close(fds[0]);
        RunChild(fds[1], reader, cpuSeconds);
    }
    ::close(fds[1]);
    std::string bytes;
    const bool finished = Collect(fds[0], progress, bytes);
    ::close(fds[0]);
    if (!finished) {
        ::kill(child, SIGKILL);
        Reap(child);
        return DataProblem(DataFileError::Cancelled, "The workbook's reading was cancelled.");
    }
    DataFileProblem problem;
    const ChildEnd end = Reap(child);
    if (end == ChildEnd::TooLong)
        return DataProblem(DataFileError::Damaged,
                           path + " cannot be read as a spreadsheet: its reader ran for more than " +
                               std::to_string(cpuSeconds) +
                               " seconds without finishing, so the file is taken as damaged.");
    if (end != ChildEnd::Finished || !Decode(bytes, problem, sheet))
        return DataProblem(
            DataFileError::Damaged,
            path + " cannot be read as a spreadsheet: it is damaged, and its reader gave up on it.");
    return problem;
}
