#include "output/Playback.h"
