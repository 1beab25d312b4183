#pragma once
#include "velmor/mixer/vca.h"
