/*
 * Picks the exit status of a failed write from its path alone.
 */
#include "Failure.h"

#include "output/AtomicFile.h"

namespace varto::cli {

int WriteFailureStatus(const std::string& path) {
    return IsStandardOutputPath(path) ? kExitOutputFailed : kExitBadInput;
}

} // namespace varto::cli
