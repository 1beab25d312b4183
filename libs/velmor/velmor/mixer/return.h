#pragma once
#include "velmor/mixer/internal_return.h"
