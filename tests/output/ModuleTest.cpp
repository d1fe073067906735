// The module loader: where it looks, what it loads, and the reasons it gives when it cannot.
#include "output/Module.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace varto {
namespace {

namespace fs = std::filesystem;

using FAnswer = int(int);

TEST(Module, LoadsFromTheBuildTreeOnceAndCallsItsFunctions) {
    std::string reason;
    const CModule* module = CModule::Load("varto-test-module", reason);
    ASSERT_NE(module, nullptr) << reason;
    EXPECT_EQ(module->Name(), "varto-test-module");
    EXPECT_EQ(fs::path(module->Path()).filename(), "varto-test-module.so");
    auto* answer = module->Function<FAnswer>("varto_test_module_answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(21), 42);
    EXPECT_EQ(module->Symbol("no_such_function"), nullptr);
    EXPECT_EQ(CModule::Load("varto-test-module", reason), module);
}

TEST(Module, InstalledFolderRelativeToTheExecutableComesFirst) {
    const std::vector<std::string> folders = CModule::SearchFolders();
    ASSERT_EQ(folders.size(), 2u); // the installed folder, then the build tree's
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(fs::path(folders[0]).lexically_relative(exe.parent_path()).begin()->string(), "..");
    EXPECT_EQ(fs::path(folders[0]).filename(), "varto");
}

// Sets VARTO_MODULE_DIR for one scope.
class CModuleDirScope {
public:
    explicit CModuleDirScope(const std::string& dir) {
        ::setenv("VARTO_MODULE_DIR", dir.c_str(), 1);
    }
    ~CModuleDirScope() { ::unsetenv("VARTO_MODULE_DIR"); }
};

struct CFailureCase {
    const char* label;
    const char* module;
    const char* fileContent; // written as module.so into VARTO_MODULE_DIR; null: no file
    bool useBuildTree;       // leave VARTO_MODULE_DIR unset
    const char* expected;    // a piece of the reason
};
void PrintTo(const CFailureCase& c, std::ostream* os) {
    *os << c.label;
}

class ModuleFailure : public testing::TestWithParam<CFailureCase> {};

TEST_P(ModuleFailure, SaysWhyAndWhere) {
    const CFailureCase& c = GetParam();
    std::string pattern = (fs::temp_directory_path() / "varto-module-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    if (c.fileContent)
        std::ofstream(dir / (std::string(c.module) + ".so")) << c.fileContent;
    std::string reason;
    const CModule* module = nullptr;
    if (c.useBuildTree) {
        module = CModule::Load(c.module, reason);
    } else {
        const CModuleDirScope scope(dir.string());
        EXPECT_EQ(CModule::SearchFolders(), std::vector<std::string>{dir.string()});
        module = CModule::Load(c.module, reason);
    }
    fs::remove_all(dir);
    EXPECT_EQ(module, nullptr);
    EXPECT_NE(reason.find(c.expected), std::string::npos) << reason;
    EXPECT_NE(reason.find(c.module), std::string::npos) << reason;
}

INSTANTIATE_TEST_SUITE_P(
    Module, ModuleFailure,
    testing::Values(
        CFailureCase{"NotInstalled", "varto-no-such-module", nullptr, false, "is not installed"},
        // VARTO_MODULE_DIR is the one place looked in, even for a module the build tree has
        // (one that has not been loaded yet: a loaded module stays).
        CFailureCase{"OnlyTheChosenFolder", "varto-test-stale", nullptr, false, "is not installed"},
        CFailureCase{"NotALibrary", "varto-broken", "not a shared library", false,
                     "cannot be loaded"},
        CFailureCase{"AnotherVersion", "varto-test-stale", nullptr, true,
                     "another version of Varto (0.0.1"}),
    [](const testing::TestParamInfo<CFailureCase>& p) { return p.param.label; });

} // namespace
} // namespace varto
