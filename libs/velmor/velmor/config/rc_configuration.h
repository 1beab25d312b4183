#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "zelt/xml.h"
#include "temporal/timecode.h"
#include "temporal/types.h"

#include <atomic>
#include "velmor/util/types.h"
#include "velmor/config/indexed_configuration.h"

namespace VELMOR {

/* The engine's global options ("config" in the user's configuration
 * folder, with the system-wide defaults beside the program). */
class RCConfiguration : public IndexedConfiguration
{
public:
	RCConfiguration ();
	~RCConfiguration ();

	int set_state (XMLNode const&, int version) override;
	XMLNode& get_state () const override;

	/* Reads the system defaults and then the user's file. Returns 0, or -1
	 * when a file exists but cannot be read (the options keep their values). */
	int load_state ();
	/* Writes the user's file through a temporary file and a rename. */
	int save_state ();

	/* The file that load_state/save_state use (the user's "config"). */
	std::string user_config_file () const;
	void set_user_config_file (std::string const& path) { _user_config_file = path; }

	/* Named XML nodes kept with the configuration (window states of the GUI).
	 * null when there is no node of that name */
	XMLNode* instant_xml (std::string const& str);
	void add_instant_xml (XMLNode&);
	/* Parts of the file other layers own ("AudioMIDISetup", ...): kept as extra XML. */

#undef CONFIG_VARIABLE
/* a getter and a setter per option (the setter is true when the value changed,
 * and announces it through ParameterChanged) */
#define CONFIG_VARIABLE(Type, var, name, value) \
	Type get_##var () const { return var.get (); } \
	bool set_##var (Type const& val) { bool ret = var.set (val); if (ret) { user_set (name); } return ret; }
#include "velmor/config/rc_configuration_vars.h"
#undef CONFIG_VARIABLE

	/* Spelled the way callers know them. */
	RangeSelectionAfterSplit get_range_selection_after_separate () const { return get_range_selection_after_split (); }
	bool set_range_selection_after_separate (RangeSelectionAfterSplit v) { return set_range_selection_after_split (v); }
	gain_t get_ltcvol () const { return get_ltc_output_volume (); }
	bool set_ltcvol (gain_t v) { return set_ltc_output_volume (v); }
	MarkerLocatePriority get_marker_locate_priority_choice () const { return get_marker_locate_priority (); }
	bool set_marker_locate_priority_choice (MarkerLocatePriority v) { return set_marker_locate_priority (v); }
	uint32_t get_vst_scan_timeout () const { return get_plugin_scan_timeout (); }
	bool set_vst_scan_timeout (uint32_t v) { return set_plugin_scan_timeout (v); }
	bool get_display_first_midi_bank_as_zero () const { return get_first_midi_bank_is_zero (); }
	bool set_display_first_midi_bank_as_zero (bool v) { return set_first_midi_bank_is_zero (v); }
	RegionEquivalence get_region_equivalency () const { return get_region_equivalence (); }
	bool set_region_equivalency (RegionEquivalence v) { return set_region_equivalence (v); }

	/* The buffer sizes of a preset (seconds; false for the custom one). */
	static bool buffering_preset_seconds (BufferingPreset, float& playback, float& capture);

private:
	/* Options that set others when the user sets them (not when a file is read). */
	void option_set (std::string const& key) override;

#undef CONFIG_VARIABLE
#define CONFIG_VARIABLE(Type, var, name, value) ConfigOption<Type> var;
#include "velmor/config/rc_configuration_vars.h"
#undef CONFIG_VARIABLE

	std::unique_ptr<XMLNode> _instant_xml;
	std::string _user_config_file;
	mutable std::mutex _instant_lock;
};

/* The configuration of the running program. */
extern RCConfiguration* Config;

} /* namespace VELMOR */
