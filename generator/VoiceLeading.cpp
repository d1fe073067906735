#include "generator/VoiceLeading.h"
