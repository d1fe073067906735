#include "output/Notation.h"
