// varto-cli: Varto's exercises from the command line.
#include "DictationCommands.h"
#include "Failure.h"
#include "GenerateCommand.h"
#include "RealizeCommand.h"
#include "StandardOutput.h"
#include "WorksheetCommand.h"
#ifdef VARTO_HAVE_CHECK_COMMAND
#include "CheckCommand.h"
#endif
#ifdef VARTO_HAVE_PLAY_COMMANDS
#include "PlayCommands.h"
#endif

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <string>

#ifndef VARTO_VERSION
#define VARTO_VERSION "unknown"
#endif

namespace {

// "varto-cli: <message>", on one line however many the message has.
void PrintFailure(std::string message) {
    for (char& ch : message)
        if (ch == '\n' || ch == '\r')
            ch = ' ';
    std::cerr << "varto-cli: " << message << '\n';
}

// Whatever a command did not foresee still ends the program as an error does: one line, and
// status 2, or 1 when what it printed did not all reach standard output.
int Unexpected(const std::string& what) {
    const int status = varto::cli::FinishStandardOutput(varto::cli::kExitBadInput);
    PrintFailure(what);
    return status == varto::cli::kExitBadInput ? varto::cli::kExitBadInput
                                               : varto::cli::kExitOutputFailed;
}

} // namespace

int main(int argc, char** argv) {
    varto::cli::GuardStandardStreams();
    CLI::App app{"Varto: four-part harmony progressions, composed, printed and played"};
    app.name("varto-cli");
    app.set_version_flag("--version", "varto-cli " VARTO_VERSION);
    app.require_subcommand(1);
    varto::cli::AddGenerateCommand(app);
    varto::cli::AddWorksheetCommand(app);
    varto::cli::AddRealizeCommand(app);
#ifdef VARTO_HAVE_CHECK_COMMAND
    varto::cli::AddCheckCommand(app);
#endif
#ifdef VARTO_HAVE_PLAY_COMMANDS
    varto::cli::AddPlayCommands(app);
#endif
    varto::cli::AddDictationCommands(app);
    varto::cli::RequireDecimalNumbers(app);
    try {
        app.parse(argc, argv);
    } catch (const varto::cli::CExitStatus& status) {
        return varto::cli::FinishStandardOutput(status.code); // the command said what it found
    } catch (const varto::cli::CFailure& failure) {
        std::cout.flush(); // what the command printed before it failed
        PrintFailure(failure.what());
        return failure.Status();
    } catch (const CLI::Success& e) {
        return varto::cli::FinishStandardOutput(app.exit(e)); // --help, --version
    } catch (const CLI::Error& e) {
        PrintFailure(e.what()); // bad options
        return varto::cli::kExitBadInput;
    } catch (const std::exception& e) {
        return Unexpected(e.what());
    } catch (...) {
        return Unexpected("an unknown error");
    }
    return varto::cli::FinishStandardOutput(0);
}
