/*
 * Exports the entry point through which a Vamp host lists plugins: index 0 yields the adapter's
 * descriptor, later indexes yield null.
 */
#include <vamp-sdk/PluginAdapter.h>
#include <vamp/vamp.h>

#include "vamp_pol_max.h"

static Vamp::PluginAdapter<VampPolMax> pol_max_adapter;

extern "C" __attribute__ ((visibility ("default"))) const VampPluginDescriptor*
vampGetPluginDescriptor (unsigned int version, unsigned int index)
{
	if (version < 1) {
		return nullptr;
	}
	switch (index) {
		case 0:
			return pol_max_adapter.getDescriptor ();
		default:
			return nullptr;
	}
}
