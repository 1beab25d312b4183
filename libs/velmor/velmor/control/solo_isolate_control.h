#pragma once
#include "velmor/control/controls.h"
