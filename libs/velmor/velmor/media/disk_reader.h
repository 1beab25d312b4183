#pragma once
#include "velmor/media/disk_io.h"
