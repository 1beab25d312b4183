#pragma once
#include "velmor/mixer/send.h"
