#pragma once
#include "velmor/vca.h"
