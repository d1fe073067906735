#include "output/MidiDevice.h"
