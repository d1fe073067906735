#include "generator/HarmonyCore.h"
