#pragma once
#include "velmor/mixer/track.h"
