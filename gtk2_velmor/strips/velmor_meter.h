#pragma once

/* What every level meter of the program listens to. */

#include "zelt/signals.h"

class VelmorMeter
{
public:
	/* Every meter resets its peak display. */
	static ZELT::Signal<void ()> ResetAllPeakDisplays;
};
