// varto-cli: Varto's exercises from the command line.
#include "DictationCommands.h"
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

// Whatever a command did not foresee still ends the program as an error does: one line, and
// status 2, or 1 when what it printed did not all reach standard output.
int Unexpected(const std::string& what) {
    std::string message = what;
    for (char& ch : message)
        if (ch == '\n' || ch == '\r')
            ch = ' ';
    const int status = varto::cli::FinishStandardOutput(2);
    std::cerr << "varto-cli: " << message << '\n';
    return status == 2 ? 2 : 1;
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
    } catch (const CLI::Success& e) {
        return varto::cli::FinishStandardOutput(app.exit(e)); // --help, --version
    } catch (const CLI::Error& e) {
        // Bad options, and a file that cannot be written: one line, status 2.
        std::string message = e.what();
        for (char& ch : message)
            if (ch == '\n')
                ch = ' ';
        std::cerr << "varto-cli: " << message << '\n';
        // Output for standard output (-o -) that did not reach it fails as printing does.
        return message.rfind("cannot write to standard output", 0) == 0 ? 1 : 2;
    } catch (const std::exception& e) {
        return Unexpected(e.what());
    } catch (...) {
        return Unexpected("an unknown error");
    }
    return varto::cli::FinishStandardOutput(0);
}
