// A module for the loader's tests: one function to call.
#include "output/Module.h"

VARTO_MODULE_DEFINE_VERSION()

VARTO_MODULE_EXPORT int varto_test_module_answer(int question) {
    return question * 2;
}
