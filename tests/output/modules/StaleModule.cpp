// A module as an older version of the program left it behind.
#include "output/Module.h"

VARTO_MODULE_EXPORT const char* varto_module_version() {
    return "0.0.1";
}

VARTO_MODULE_EXPORT int varto_test_module_answer(int question) {
    return question;
}
