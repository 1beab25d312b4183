#pragma once
#include "velmor/port_insert.h"
