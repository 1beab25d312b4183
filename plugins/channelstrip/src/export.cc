// The one exported symbol of the library.
#include "miltrave.h"

extern "C" __attribute__((visibility("default"))) const LADSPA_Descriptor* ladspa_descriptor (unsigned long index)
{
	return miltrave::descriptor (index);
}
