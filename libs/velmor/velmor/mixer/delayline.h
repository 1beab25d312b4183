#pragma once
#include "velmor/mixer/port_insert.h"
