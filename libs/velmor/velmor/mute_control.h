#pragma once
#include "velmor/controls.h"
