#include "output/Module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

// Set by the build (cmake/Module.cmake): the module folder relative to the installed
// executable's folder, the build tree, and the module folder inside it.
#ifndef VARTO_MODULE_RELATIVE_DIR
#define VARTO_MODULE_RELATIVE_DIR "../lib/varto"
#endif
#ifndef VARTO_MODULE_VERSION
#define VARTO_MODULE_VERSION ""
#endif

namespace varto {

namespace {

namespace fs = std::filesystem;

std::string ExecutableFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

// Is `path` inside the folder `folder` (both absolute)?
[[maybe_unused]] bool Inside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

std::mutex g_mutex;
std::map<std::string, std::unique_ptr<CModule>>& Loaded() {
    static std::map<std::string, std::unique_ptr<CModule>> modules;
    return modules;
}

} // namespace

std::vector<std::string> CModule::SearchFolders() {
    if (const char* chosen = std::getenv("VARTO_MODULE_DIR"); chosen && *chosen)
        return {chosen};
    std::vector<std::string> folders;
    const std::string exe = ExecutableFolder();
    if (!exe.empty())
        folders.push_back((fs::path(exe) / VARTO_MODULE_RELATIVE_DIR).lexically_normal().string());
#if defined(VARTO_BUILD_TREE) && defined(VARTO_BUILD_MODULE_DIR)
    if (Inside(fs::path(exe), fs::path(VARTO_BUILD_TREE)))
        folders.emplace_back(VARTO_BUILD_MODULE_DIR);
#endif
    return folders;
}

const CModule* CModule::Load(const std::string& name, std::string& reason) {
    const std::lock_guard lock(g_mutex);
    auto& loaded = Loaded();
    if (auto it = loaded.find(name); it != loaded.end())
        return it->second.get();

    const std::string file = name + ".so";
    const std::vector<std::string> folders = SearchFolders();
    for (const std::string& folder : folders) {
        const fs::path path = fs::path(folder) / file;
        std::error_code ec;
        if (!fs::is_regular_file(path, ec))
            continue;
        // Each module's libraries stay its own (RTLD_LOCAL); every symbol is resolved now, so
        // a missing library is reported here and not as a crash at the first call.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = ::dlerror();
            reason = "the module " + path.string() + " cannot be loaded (" +
                     (error ? error : "unknown error") + ")";
            return nullptr;
        }
        using FVersion = const char*();
        auto* version = reinterpret_cast<FVersion*>(::dlsym(handle, "varto_module_version"));
        const std::string built = version ? version() : "";
        if (built != VARTO_MODULE_VERSION) {
            ::dlclose(handle); // none of its code has run but its libraries' constructors
            reason = "the module " + path.string() + " belongs to another version of Varto (" +
                     (built.empty() ? std::string("unknown") : built) + "; this is " +
                     VARTO_MODULE_VERSION + ")";
            return nullptr;
        }
        auto module = std::unique_ptr<CModule>(new CModule(name, path.string(), handle));
        const CModule* result = module.get();
        loaded.emplace(name, std::move(module));
        return result;
    }
    reason = "the module " + file + " is not installed (looked in ";
    if (folders.empty())
        reason += "no folder: the program's own location is unknown";
    for (std::size_t i = 0; i < folders.size(); ++i)
        reason += (i ? ", " : "") + folders[i];
    reason += ")";
    return nullptr;
}

void* CModule::Symbol(const char* symbol) const {
    return ::dlsym(m_handle, symbol);
}

} // namespace varto
