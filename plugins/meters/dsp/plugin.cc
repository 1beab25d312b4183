/*
 * Builds the library's LV2 descriptor table from the catalogue once and forwards the host's calls
 * to the Instance behind each handle, with instantiate finding the catalogue entry again by the
 * descriptor's URI.
 */
#include "dsp/plugin.h"

#include <memory>

namespace meters {

// A null list finds nothing; any other list must end in a null pointer, as LV2 requires.
const void* find_feature(const LV2_Feature* const* features, const char* uri)
{
	for (int i = 0; features && features[i]; ++i)
		if (!strcmp(features[i]->URI, uri))
			return features[i]->data;
	return nullptr;
}

namespace {

LV2_Handle instantiate(const LV2_Descriptor* d, double rate, const char*, const LV2_Feature* const* features)
{
	for (const PluginInfo& p : catalogue())
		if (p.uri == d->URI)
			return p.make ? p.make(p, rate, features) : nullptr;
	return nullptr;
}

void connect_port(LV2_Handle h, uint32_t port, void* data) { static_cast<Instance*>(h)->connect(port, data); }
void activate(LV2_Handle h) { static_cast<Instance*>(h)->activate(); }
void run(LV2_Handle h, uint32_t n) { static_cast<Instance*>(h)->run(n); }
void cleanup(LV2_Handle h) { delete static_cast<Instance*>(h); }
const void* extension_data(const char*) { return nullptr; }

} // namespace

} // namespace meters

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
	using namespace meters;
	// The URI pointers refer to strings held by the catalogue, which must therefore outlive this
	// table and stay unchanged.
	static std::vector<LV2_Descriptor> table = [] {
		std::vector<LV2_Descriptor> t;
		for (const PluginInfo& p : catalogue()) {
			if (p.descriptor)
				t.push_back(*p.descriptor(p.uri));
			else
				t.push_back({p.uri.c_str(), instantiate, connect_port, activate, run, nullptr, cleanup, extension_data});
		}
		return t;
	}();
	return index < table.size() ? &table[index] : nullptr;
}
