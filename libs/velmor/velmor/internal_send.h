#pragma once
#include "velmor/send.h"
