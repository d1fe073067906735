// Shared libraries of the program's own, loaded with dlopen at their first use, so that a
// process maps the heavy libraries behind them (FluidSynth, RtMidi, Qt's painting) only when it
// needs them: `varto-cli generate` starts without any of them.
//
// A module is built with varto_add_module() (cmake/Module.cmake) and installed beside the
// program. It is found, in order:
//   1. in the folder VARTO_MODULE_DIR names, alone, when that variable is set;
//   2. in the program's module folder relative to the executable (bin/../lib/.../varto);
//   3. when the executable lies in the build tree, in the build tree's module folder.
// A module is loaded once per process and never unloaded: its libraries may have started
// threads or registered exit handlers that outlive any caller.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Marks the functions a module exports. Everything else in a module is hidden.
#define VARTO_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// Every module exports the version of the program it was built with, so that a module left
// over from another version is refused with a clear message instead of being called with the
// wrong types. The C++ types passed between program and module must be those of one build.
#define VARTO_MODULE_DEFINE_VERSION()                                                              \
    VARTO_MODULE_EXPORT const char* varto_module_version() {                                       \
        return VARTO_MODULE_VERSION;                                                               \
    }

namespace varto {

class CModule {
public:
    // The module `name` (the file is `name`.so), loaded on the first call. Null when it cannot
    // be loaded, with a reason a user can act on: where it was looked for, or what the dynamic
    // loader said (a library it needs that is not installed). A failure is not remembered: a
    // later call tries again.
    static const CModule* Load(const std::string& name, std::string& reason);

    // The address of an exported symbol; null when the module has none of that name.
    void* Symbol(const char* symbol) const;
    // The exported function `symbol` of type F (e.g. `const CApi* ()`); null when missing.
    template <typename F> F* Function(const char* symbol) const {
        return reinterpret_cast<F*>(Symbol(symbol));
    }

    // The table of functions a module exports through `entry` (a function returning a pointer
    // to TApi), the module loaded on the first call; null with the reason when the module cannot
    // be loaded or has no such entry.
    template <typename TApi>
    static const TApi* LoadApi(const char* module, const char* entry, std::string& reason) {
        const CModule* m = Load(module, reason);
        if (!m)
            return nullptr;
        auto* api = m->Function<const TApi*()>(entry);
        if (!api) {
            reason = "the module " + m->Path() + " has no " + entry;
            return nullptr;
        }
        return api();
    }

    const std::string& Name() const { return m_name; }
    const std::string& Path() const { return m_path; }

    // The folders searched, in order, as the rules above give them for this process.
    static std::vector<std::string> SearchFolders();

    CModule(const CModule&) = delete;
    CModule& operator=(const CModule&) = delete;

private:
    CModule(std::string name, std::string path, void* handle)
        : m_name(std::move(name)), m_path(std::move(path)), m_handle(handle) {}
    std::string m_name;
    std::string m_path;
    void* m_handle;
};

} // namespace varto
