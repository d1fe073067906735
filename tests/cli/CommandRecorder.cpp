// Runs a varto-cli command that plays (play, quiz) with a recording device in place of the real
// ones, and writes what the device received to a file: one line per message, the short-message
// word in hexadecimal, or "reset". The real-port test compares it with what a JACK port receives.
//
//   command_recorder OUT-FILE play|quiz [options...]
#include "DictationCommands.h"
#include "Failure.h"
#include "PlayCommands.h"

#include "output/MidiDevice.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Every device of this system records into the one list; the list outlives the device.
class CRecordingSystem final : public varto::CMidiSystem {
public:
    std::vector<std::string> List() override { return {"recorder"}; }
    std::unique_ptr<varto::CMidiOut> Open(int, std::string&) override {
        return std::make_unique<CForward>(m_record);
    }
    const varto::CRecordingMidiOut& Record() const { return m_record; }

private:
    class CForward final : public varto::CMidiOut {
    public:
        explicit CForward(varto::CRecordingMidiOut& to) : m_to(to) {}
        void Send(std::uint32_t word) override { m_to.Send(word); }
        void Reset() override { m_to.Reset(); }

    private:
        varto::CRecordingMidiOut& m_to;
    };
    varto::CRecordingMidiOut m_record;
};

CRecordingSystem g_system;

void WriteRecord(const char* path) {
    std::FILE* f = std::fopen(path, "w");
    if (!f)
        return;
    for (const auto& e : g_system.Record().Events()) {
        if (e.reset)
            std::fprintf(f, "reset\n");
        else
            std::fprintf(f, "%06X\n", e.word);
    }
    std::fclose(f);
}

const char* g_path = nullptr;

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: command_recorder OUT-FILE play|quiz [options...]\n");
        return 2;
    }
    g_path = argv[1];
    varto::SetMidiSystem(&g_system);
    // The command may end the process itself (an interruption): record even then.
    std::atexit([] { WriteRecord(g_path); });

    CLI::App app{"command_recorder"};
    app.require_subcommand(1);
    varto::cli::AddPlayCommands(app);
    varto::cli::AddDictationCommands(app);
    // A command ends as it does in varto-cli: its failure one line on stderr, with its status.
    try {
        app.parse(argc - 1, argv + 1);
    } catch (const varto::cli::CExitStatus& status) {
        return status.code;
    } catch (const varto::cli::CFailure& failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "varto-cli: %s\n", failure.what());
        return failure.Status();
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    return 0;
}
