#pragma once
#include "velmor/track.h"
