#pragma once
#include "velmor/disk_io.h"
