#pragma once

/* "Plugin Setup": how a plug-in that is being added to a track or bus is set
 * up, when the engine asks: whether it replaces the route's instrument
 * (copying its pin mapping), how many audio outputs it gets and whether they
 * are fanned out. The choices are set on the new insert as they are made;
 * the response says what to do with it: 0 add, 1 cancel, 2 replace. */

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "velmor/process/chan_count.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

#include "windows/velmor_dialog.h"

namespace VELMOR {
class PluginInsert;
class Route;
}

// Run modally by answer(), which the editor connects (same thread) to the
// engine's plug-in setup request; that request is made in the GUI thread
// while a plug-in is added.
class PluginSetupDialog : public VelmorDialog
{
public:
	enum Options {
		CanReplace = 1,     /* the route has an instrument the plug-in may replace */
		MultiOut = 2,       /* the plug-in offers a choice of output counts */
	};
	enum Response {
		Add = 0,
		Cancel = 1,
		Replace = 2,
	};

	PluginSetupDialog (std::shared_ptr<VELMOR::Route>, std::shared_ptr<VELMOR::PluginInsert>, int options);
	~PluginSetupDialog () override;

	/* the engine's request answered: runs the dialog, the response plus 4
	 * when the outputs are to be fanned out */
	// (closing the dialog any other way answers Cancel)
	static int answer (std::shared_ptr<VELMOR::Route>, std::shared_ptr<VELMOR::PluginInsert>, int options);

	// fan-out asked for and possible (more than two outputs)
	bool fan_out () const;
	// "Automatic" for 0, "Mono", "Stereo", "N Channels"
	static std::string preset_label (uint32_t n);
	/* the output choices offered for the plug-in's possible counts, the
	 * replaced instrument's count (0: none) and whether a single possible
	 * count is taken at once: (label, value) in menu order, and the value
	 * chosen at the start */
	static std::vector<std::pair<std::string, uint32_t>> output_presets (std::set<uint32_t> possible, uint32_t current, bool take_single, uint32_t& start);

	// the insert's preset output count (audio channels) becomes n
	void select_output_preset (uint32_t n);
	// flips "copy the instrument's pin mapping"; when on and the counts match the
	// new insert is seeded with the old instrument's maps, else unseeded
	void apply_mapping ();
	void toggle_fan_out ();

	VelmorWidgets::VelmorDropdown& output_dropdown () { return _out_presets; }
	VelmorWidgets::VelmorButton& copy_map_button () { return _keep_mapping; }
	VelmorWidgets::VelmorButton& fan_out_button () { return _fan_out; }

private:
	void setup_output_presets ();
	void update_sensitivity (uint32_t n);
	// the chosen output count is the replaced instrument's
	bool io_match () const;

	std::shared_ptr<VELMOR::Route> _route;
	std::shared_ptr<VELMOR::PluginInsert> _pi;
	VelmorWidgets::VelmorDropdown _out_presets;
	VelmorWidgets::VelmorButton _keep_mapping;
	VelmorWidgets::VelmorButton _fan_out;
	// the replaced instrument's inputs and outputs
	VELMOR::ChanCount _cur_inputs;
	VELMOR::ChanCount _cur_outputs;
};
