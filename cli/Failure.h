// How a command of varto-cli ends when it does not simply succeed: the exit statuses, and the one
// way to stop a command with a message. The status is chosen where the failure is known, by its
// kind, never read back from the message.
#pragma once

#include <stdexcept>
#include <string>

namespace varto::cli {

inline constexpr int kExitFindings = 1;      // check found something, realize found no realisation
inline constexpr int kExitOutputFailed = 1;  // what was printed did not reach its destination
inline constexpr int kExitBadInput = 2;      // bad options or input, a file that cannot be written
inline constexpr int kExitInterrupted = 130; // as a shell reports a program ended by Ctrl+C

// A command's failure: the line to print and the status to end with. Thrown by Fail; main prints
// "varto-cli: <message>" on one line of stderr and returns the status.
class CFailure : public std::runtime_error {
public:
    CFailure(const std::string& message, int status)
        : std::runtime_error(message), m_status(status) {}
    int Status() const { return m_status; }

private:
    int m_status;
};

// The status a command ends the program with after it has said what it had to say (check's
// report, realize's reason): main returns it once standard output is flushed.
struct CExitStatus {
    int code;
};

[[noreturn]] inline void Fail(const std::string& message, int status = kExitBadInput) {
    throw CFailure(message, status);
}

// The status of a failure to write `path`: standard output that would not take the bytes is
// output that failed; a file that cannot be written is bad input, as a bad option is.
int WriteFailureStatus(const std::string& path);

} // namespace varto::cli
