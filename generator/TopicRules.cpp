#include "generator/TopicRules.h"
