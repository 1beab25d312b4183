#pragma once
#include "velmor/internal_return.h"
