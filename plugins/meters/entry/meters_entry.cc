// Entry point of the meters GUI library: eleven GUIs, one glue.
#include "common/meter_uris.h"
#include "toolkit/nelkit.h"

#include <array>

// Publishes eleven LV2 UI descriptors that differ only in URI and instantiate function. The host's
// first query builds a static table from the entry list, and later queries just index it. Each
// instantiate function passes its own entry's unit to the shared glue, which also supplies the
// other callbacks.
extern const nelkit_unit needle_unit;
extern const nelkit_unit ebur_unit;
extern const nelkit_unit dpm_unit;
extern const nelkit_unit kmeter_unit;
extern const nelkit_unit dr14_unit;
extern const nelkit_unit goniometer_unit;
extern const nelkit_unit phasewheel_unit;
extern const nelkit_unit stereoscope_unit;
extern const nelkit_unit sdh_unit;
extern const nelkit_unit bitmeter_unit;
extern const nelkit_unit surround_unit;

namespace {

struct Entry {
	const char* fragment;
	const nelkit_unit* unit;
};

// Index order is fixed: hosts and saved sessions may refer to it.
const Entry entries[11] = {
    {"kmeterpellorin", &kmeter_unit},
    {"needle_gl", &needle_unit},
    {"phasewheelpellorin", &phasewheel_unit},
    {"sdhmeterpellorin", &sdh_unit},
    {"goniometerpellorin", &goniometer_unit},
    {"dr14meterpellorin", &dr14_unit},
    {"stereoscopepellorin", &stereoscope_unit},
    {"eburpellorin", &ebur_unit},
    {"dpmpellorin", &dpm_unit},
    {"bitmeterpellorin", &bitmeter_unit},
    {"surmeterpellorin", &surround_unit},
};

// The index is a template argument, so each descriptor gets a distinct function that already knows
// its entry; the descriptor and bundle path arguments go unused.
template <int I>
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* plugin_uri, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
	return nelkit_gui_instantiate(entries[I].unit, plugin_uri, write, controller, widget, features);
}

// Descriptors point into the strings in uris, so a copied or moved table would still refer to the
// old one's text.
struct Table {
	std::array<std::string, 11> uris;
	std::array<LV2UI_Descriptor, 11> d;
	Table()
	{
		fill<0>();
	}
	template <int I>
	void fill()
	{
		// Ends the recursion: fill<11> compiles to nothing, so entries[11] is never touched.
		if constexpr (I < 11) {
			uris[I] = std::string(METERS_URI) + entries[I].fragment;
			d[I] = {uris[I].c_str(), instantiate<I>, nelkit_gui_cleanup, nelkit_gui_port_event,
			        nelkit_gui_extension_data};
			fill<I + 1>();
		}
	}
};

} // namespace

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
	static const Table table;
	// Index 11 and above yield null, which tells the host the list has ended.
	return index < 11 ? &table.d[index] : nullptr;
}
