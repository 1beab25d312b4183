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

#include "config/velmor_dialog.h"

namespace VELMOR {
class PluginInsert;
class Route;
}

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
	static int answer (std::shared_ptr<VELMOR::Route>, std::shared_ptr<VELMOR::PluginInsert>, int options);

	bool fan_out () const;
	static std::string preset_label (uint32_t n);
	/* the output choices offered for the plug-in's possible counts, the
	 * replaced instrument's count (0: none) and whether a single possible
	 * count is taken at once: (label, value) in menu order, and the value
	 * chosen at the start */
	static std::vector<std::pair<std::string, uint32_t>> output_presets (std::set<uint32_t> possible, uint32_t current, bool take_single, uint32_t& start);

	void select_output_preset (uint32_t n);
	void apply_mapping ();
	void toggle_fan_out ();

	VelmorWidgets::VelmorDropdown& output_dropdown () { return _out_presets; }
	VelmorWidgets::VelmorButton& copy_map_button () { return _keep_mapping; }
	VelmorWidgets::VelmorButton& fan_out_button () { return _fan_out; }

private:
	void setup_output_presets ();
	void update_sensitivity (uint32_t n);
	bool io_match () const;

	std::shared_ptr<VELMOR::Route> _route;
	std::shared_ptr<VELMOR::PluginInsert> _pi;
	VelmorWidgets::VelmorDropdown _out_presets;
	VelmorWidgets::VelmorButton _keep_mapping;
	VelmorWidgets::VelmorButton _fan_out;
	VELMOR::ChanCount _cur_inputs;
	VELMOR::ChanCount _cur_outputs;
};
