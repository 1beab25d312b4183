/*
 * Spreads an instrument's audio outputs over busses or tracks and rewires the route to feed them.
 * The order of the phases matters: refusals first, then a table of target name and channel for
 * each output port, then finding or making the targets, and only after that the disconnecting and
 * reconnecting. Until then the route's own connections are untouched, so a failure needs only the
 * new routes taken away.
 */
#include "mixer/window/mixer_fan_out.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtkmm/messagedialog.h>

#include "zelt/compose.h"

#include "velmor/backend/port.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "text/i18n.h"

using namespace VELMOR;
using ZELT::string_compose;

MixerFanOut::MixerFanOut (Session& s, void* src)
	: _session (s)
	, _src (src)
{
}

void
MixerFanOut::run (std::shared_ptr<Route> r, bool to_busses, bool group)
{
	if (!r) {
		return;
	}
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (r->the_instrument ());
	if (!pi) {
		return;
	}
	uint32_t const n = pi->output_streams ().n_audio ();
	uint32_t const m = r->output ()->n_ports ().n_audio ();
	auto tell = [] (std::string const& text) {
		Gtk::MessageDialog msg (text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.run ();
	};
	// Output p of the plug-in is taken to leave by port p of the route, so ports can be paired by
	// number only when the counts agree.
	if (n != m) {
		tell (string_compose (_("The Plugin's number of audio outputs ports (%1) does not match the Tracks's number of audio outputs (%2). Cannot fan out."), n, m));
		return;
	}
	/* one target per group of outputs the plug-in describes (its stereo
	 * pairs and mono outputs), named after the group and the route */
	std::shared_ptr<Plugin> plugin = pi->plugin (0);
	std::vector<std::string> target (n);
	std::vector<uint32_t> channel (n);
	std::map<std::string, uint32_t> inputs;
	for (uint32_t p = 0; p < n; ++p) {
		Plugin::IOPortDescription const d = plugin ? plugin->describe_io_port (DataType::AUDIO, false, p) : Plugin::IOPortDescription ();
		// Ports without a group are paired by number: 0 and 1 fall under "Out 1", 2 and 3 under
		// "Out 2", and port 3 gets channel 1 from p % 2.
		std::string const g = d.group_name.empty () ? string_compose (_("Out %1"), p / 2 + 1) : d.group_name;
		std::string name = legalize_for_universal_path (string_compose ("%1 (%2)", g, r->name ()));
		if (name.size () > 64) {
			name = name.substr (0, 64);
		}
		target[p] = name;
		channel[p] = d.group_name.empty () ? p % 2 : d.group_channel;
		// Counted under the final, shortened name, since that same string gives the new route its
		// number of inputs: two ports under one name ask for two.
		inputs[name] += 1;
	}
	if (inputs.size () < 2) {
		tell (_("Instrument has only 1 output bus. Nothing to fan out."));
		return;
	}
	std::shared_ptr<Route> master = _session.master_out ();
	// A master with six audio inputs gives targets six outputs; a mono master, or none, gives two.
	int const width = (master && master->input ()->n_ports ().n_audio () >= 3) ? (int) master->input ()->n_ports ().n_audio () : 2;

	/* every target first: when one cannot be made, the ones made go again
	 * and the instrument keeps playing as it did */
	std::vector<std::shared_ptr<Route>> targets (n);
	std::shared_ptr<RouteList> created (new RouteList);
	try {
		for (uint32_t p = 0; p < n; ++p) {
			// A route already bearing the name is reused. This also lets the second port of a pair
			// find the route made for the first, provided the session gave it exactly that name.
			std::shared_ptr<Route> t = _session.route_by_name (target[p]);
			if (!t && to_busses) {
				RouteList rl = _session.new_audio_route (inputs[target[p]], width, 0, 1, target[p], PresentationInfo::AudioBus, PresentationInfo::max_order);
				t = rl.empty () ? std::shared_ptr<Route> () : rl.front ();
				if (t) {
					created->push_back (t);
				}
			} else if (!t) {
				AudioTrackList tl = _session.new_audio_track (inputs[target[p]], width, 0, 1, target[p], PresentationInfo::max_order, Normal, false, false);
				if (!tl.empty ()) {
					t = tl.front ();
					created->push_back (t);
					t->monitoring_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
				}
			}
			if (!t) {
				throw std::runtime_error ("no route");
			}
			targets[p] = t;
		}
	} catch (std::exception const&) {
		// Holds only routes made in this run, so targets found by name survive the rollback.
		if (!created->empty ()) {
			_session.remove_routes (created);
		}
		tell (_("Could not make the routes to fan out to."));
		return;
	}

	/* cut the instrument route off and connect its outputs to the targets */
	r->output ()->disconnect (_src);
	if (std::shared_ptr<PannerShell> ps = r->panner_shell ()) {
		ps->set_bypassed (true);
	}
	if (std::shared_ptr<AutomationControl> ma = r->master_send_enable_control ()) {
		/* a touch, so that automation being written records the change */
		ma->start_touch (Temporal::timepos_t (_session.transport_sample ()));
		ma->set_value (0.0, ZELT::Controllable::NoGroup);
	}
	for (uint32_t p = 0; p < n; ++p) {
		std::shared_ptr<AudioPort> in = targets[p]->input ()->audio (channel[p]);
		if (in) {
			r->output ()->connect (r->output ()->audio (p), in->name (), _src);
		}
	}
	if (group) {
		RouteGroup* g = 0;
		for (RouteGroup* rg : _session.route_groups ()) {
			if (rg->name () == pi->name ()) {
				g = rg;
				break;
			}
		}
		// A group already named like the plug-in keeps its gain setting, but takes the route's
		// colour below like a new one.
		if (!g) {
			g = _session.new_route_group (pi->name ());
			if (g) {
				g->set_gain (false);
			}
		}
		if (g) {
			g->set_rgba (r->presentation_info ().color ());
			for (std::shared_ptr<Route> const& t : targets) {
				g->add (t);
			}
		}
	}
}
