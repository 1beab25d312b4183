/*
 * Builds the tabs of one axis of a routing grid from a session and passes their change signals on.
 * `gather` fills local groups in stages: routes and their processors, session bundles, the
 * program's own ports, I/O plug-ins, and last the engine's ports that no bundle offers yet. That
 * last stage depends on the earlier ones, because it asks their groups what they already hold.
 * Non-empty groups then join the list, which relays their signals. Between `suspend_signals` and
 * `resume_signals` changes are noted and sent out at the end.
 */
#include "routing/port_group_list.h"

#include <algorithm>

#include "zelt/compose.h"

#include "velmor/backend/audio_backend.h"
#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/media/auditioner.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/io_processor.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/io_plug.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_manager.h"
#include "velmorcp/control_protocol_manager.h"

#include "editing/editor/public_editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "text/natural_compare.h"

using namespace VELMOR;

namespace {

const char* const product_name = "Praxel";

std::string
lower (std::string s)
{
	// Goes through unsigned char because `tolower` is undefined for negative values other than
	// EOF.
	std::transform (s.begin (), s.end (), s.begin (), [] (unsigned char c) { return std::tolower (c); });
	return s;
}

// Red is the top byte and the lowest byte, alpha, is ignored: 0xff800040 gives red 1.0, green
// 128/255 (about 0.5) and blue 0.
Gdk::Color
colour_of (uint32_t rgba)
{
	Gdk::Color c;
	c.set_rgb_p (((rgba >> 24) & 0xff) / 255.0, ((rgba >> 16) & 0xff) / 255.0, ((rgba >> 8) & 0xff) / 255.0);
	return c;
}

} // namespace

PortGroupList::PortGroupList ()
	: _signals_suspended (false)
	, _pending_change (false)
	, _pending_bundle_change (Bundle::Change (0))
{
}

PortGroupList::~PortGroupList ()
{
	// A group can outlive the list, as its holders share it, and the connected lambdas use `this`.
	_changed_connections.drop_connections ();
	_bundle_changed_connections.drop_connections ();
}

// Appends the processor's input or output IO to `list`. Processors that have gone, that are not IO
// processors or that lack an IO on this side are passed over, and `used` keeps an IO shared by
// several processors from being listed twice.
void
PortGroupList::maybe_add_processor_to_list (std::weak_ptr<Processor> wp, std::vector<std::shared_ptr<IO>>* list, bool inputs,
                                            std::set<std::shared_ptr<IO>>& used) const
{
	std::shared_ptr<Processor> p = wp.lock ();
	if (!p) {
		return;
	}
	std::shared_ptr<IOProcessor> iop = std::dynamic_pointer_cast<IOProcessor> (p);
	if (!iop) {
		return;
	}
	std::shared_ptr<IO> io = inputs ? iop->input () : iop->output ();
	if (io && used.find (io) == used.end ()) {
		list->push_back (io);
		used.insert (io);
	}
}

// `inputs` names the direction of the ports collected, not of the IO being routed: true lists
// places a signal can be sent to. NIL takes both audio and MIDI. A null session leaves the list
// empty. The list emits a change when cleared and again for each group added, so callers that want
// one signal suspend them first.
void
PortGroupList::gather (Session* session, DataType type, bool inputs, bool allow_dups, bool all_session_bundles)
{
	clear ();
	if (!session) {
		return;
	}

	std::shared_ptr<PortGroup> bus (new PortGroup (_("Busses")));
	std::shared_ptr<PortGroup> track (new PortGroup (_("Tracks")));
	std::shared_ptr<PortGroup> sidechain (new PortGroup (_("Sidechains")));
	std::shared_ptr<PortGroup> iop_pre (new PortGroup (_("I/O Pre")));
	std::shared_ptr<PortGroup> iop_post (new PortGroup (_("I/O Post")));
	std::shared_ptr<PortGroup> system (new PortGroup (_("Hardware")));
	std::shared_ptr<PortGroup> program (new PortGroup (ZELT::string_compose (_("%1 Misc"), product_name)));
	std::shared_ptr<PortGroup> other (new PortGroup (_("External")));

	/* tracks and busses, with the IOs of their processors */
	std::vector<RouteIoEntry> entries;
	std::shared_ptr<RouteList const> routes = session->get_routes ();
	for (std::shared_ptr<Route> const& r : *routes) {
		// The monitor route is not offered as a destination; its outputs are still listed.
		if (inputs && r->is_monitor ()) {
			continue;
		}
		RouteIoEntry e;
		e.route = r;
		std::shared_ptr<IO> own = inputs ? r->input () : r->output ();
		std::set<std::shared_ptr<IO>> used;
		// The route's own IO goes in first, so its bundle comes before those of its processors.
		if (own) {
			e.ios.push_back (own);
			used.insert (own);
		}
		r->foreach_processor ([&] (std::weak_ptr<Processor> p) { maybe_add_processor_to_list (p, &e.ios, inputs, used); });
		entries.push_back (e);
	}
	// Groups keep the order of insertion, so sorting here puts the bundles in the order of the
	// routes' presentation. Routes with equal order keep their place in the session's list.
	std::stable_sort (entries.begin (), entries.end (), [] (RouteIoEntry const& a, RouteIoEntry const& b) {
		return a.route->presentation_info ().order () < b.route->presentation_info ().order ();
	});

	for (RouteIoEntry const& e : entries) {
		std::shared_ptr<PortGroup> g = std::dynamic_pointer_cast<Track> (e.route) ? track : bus;
		/* the colour of the route's row in the editor (its own, or the
		 * theme's for its kind); a route without a row has none */
		RouteTimeAxisView const* row = PublicEditor::instance () ? PublicEditor::instance ()->rtav_from_route (e.route) : nullptr;
		bool const coloured = row != nullptr;
		Gdk::Color const colour = colour_of (row ? row->color () : 0);
		for (std::shared_ptr<IO> const& io : e.ios) {
			std::shared_ptr<Bundle> b = io->bundle ();
			if (!b) {
				continue;
			}
			// A mixed bundle passes if it has at least one channel of the type; NIL lets every
			// bundle through.
			if (type != DataType::NIL && b->nchannels ().get (type) == 0) {
				continue;
			}
			if (coloured) {
				g->add_bundle (b, io, colour);
			} else {
				g->add_bundle (b, io);
			}
		}
		// Side-chain inputs are destinations, so they are looked for only when collecting inputs.
		if (inputs) {
			for (uint32_t n = 0;; ++n) {
				std::shared_ptr<PluginInsert> pi_ = std::dynamic_pointer_cast<PluginInsert> (e.route->nth_plugin (n));
				// The cast above gives null both past the last plug-in and for a processor that is
				// not a `PluginInsert`. The uncast result tells them apart: the first ends the
				// loop, the second is skipped.
				if (!e.route->nth_plugin (n)) {
					break;
				}
				if (!pi_) {
					continue;
				}
				std::shared_ptr<IO> sc = pi_->sidechain_input ();
				if (!sc || !sc->bundle ()) {
					continue;
				}
				if (coloured) {
					sidechain->add_bundle (sc->bundle (), sc, colour);
				} else {
					sidechain->add_bundle (sc->bundle (), sc);
				}
			}
		}
	}

	/* the session's bundles: the user's first */
	std::shared_ptr<BundleList const> bundles = session->bundles ();
	if (bundles) {
		// Without `allow_dups`, a session bundle with the same ports as a user bundle is refused
		// later, so the user's bundle and its name win.
		for (std::shared_ptr<Bundle> const& b : *bundles) {
			if (std::dynamic_pointer_cast<UserBundle> (b) && b->ports_are_inputs () == inputs) {
				system->add_bundle (b, allow_dups);
			}
		}
		if (all_session_bundles) {
			for (std::shared_ptr<Bundle> const& b : *bundles) {
				if (!std::dynamic_pointer_cast<UserBundle> (b) && b->ports_are_inputs () == inputs) {
					system->add_bundle (b, allow_dups);
				}
			}
		}
	}

	AudioEngine& engine = session->engine ();

	if (type == DataType::AUDIO || type == DataType::NIL) {
		if (inputs) {
			std::shared_ptr<Bundle> sync (new Bundle (_("Sync"), true));
			for (std::shared_ptr<TransportMaster> const& tm : TransportMasterManager::instance ().transport_masters ()) {
				if (std::shared_ptr<AudioPort> p = std::dynamic_pointer_cast<AudioPort> (tm->port ())) {
					// Channels get the full port name, the form in which the engine's own list
					// gives them, so that `has_port` recognises them below and they are not listed
					// a second time.
					sync->add_channel (tm->name (), DataType::AUDIO, engine.make_port_name_non_relative (p->name ()));
				}
			}
			program->add_bundle (sync);
		} else {
			/* where auditions are heard */
			if (std::shared_ptr<Auditioner> aud = session->the_auditioner ()) {
				if (std::shared_ptr<IO> out = aud->output ()) {
					if (out->bundle ()) {
						program->add_bundle (out->bundle (), out);
					}
				}
			}
			if (std::shared_ptr<IO> click = session->click_io ()) {
				/* the click's outputs belong to no route */
				if (click->bundle ()) {
					program->add_bundle (click->bundle (), click);
				}
			}
			if (std::shared_ptr<AudioPort> ltc = session->ltc_output_port ()) {
				std::shared_ptr<Bundle> lb (new Bundle (_("LTC Out"), false));
				lb->add_channel (_("LTC Out"), DataType::AUDIO, engine.make_port_name_non_relative (ltc->name ()));
				program->add_bundle (lb);
			}
		}
	}

	if (type == DataType::MIDI || type == DataType::NIL) {
		// The bundles of the control surfaces are merged into one, which is added only if it
		// received a channel.
		std::shared_ptr<Bundle> surfaces (new Bundle (_("Control Surface"), inputs));
		for (std::shared_ptr<Bundle> const& b : ControlProtocolManager::instance ().bundles ()) {
			if (b && b->ports_are_inputs () == inputs) {
				surfaces->add_channels_from_bundle (b);
			}
		}
		if (surfaces->n_total () > 0) {
			program->add_bundle (surfaces);
		}
		if (!inputs) {
			if (std::shared_ptr<AsyncMIDIPort> vk = session->vkbd_output_port ()) {
				std::shared_ptr<Port> p = std::dynamic_pointer_cast<Port> (vk);
				if (p) {
					// Falls back to the port's plain name when it has no pretty name.
					std::string const n = p->pretty_name (false).empty () ? p->name () : p->pretty_name (false);
					std::shared_ptr<Bundle> vb (new Bundle (n, false));
					vb->add_channel (n, DataType::MIDI, engine.make_port_name_non_relative (p->name ()));
					program->add_bundle (vb);
				}
			}
			std::shared_ptr<Bundle> sync (new Bundle (_("Sync"), false));
			std::pair<char const*, std::shared_ptr<MidiPort>> const outs[] = {
				{ _("MTC out"), session->mtc_output_port () },
				{ _("MIDI clock out"), session->midi_clock_output_port () },
				{ _("MMC out"), session->mmc_output_port () },
			};
			for (auto const& o : outs) {
				// An output port that is null gets no channel.
				if (o.second) {
					sync->add_channel (o.first, DataType::MIDI, engine.make_port_name_non_relative (o.second->name ()));
				}
			}
			program->add_bundle (sync);
		} else {
			std::shared_ptr<Bundle> sync (new Bundle (_("Sync"), true));
			for (std::shared_ptr<TransportMaster> const& tm : TransportMasterManager::instance ().transport_masters ()) {
				if (std::shared_ptr<MidiPort> p = std::dynamic_pointer_cast<MidiPort> (tm->port ())) {
					sync->add_channel (tm->name (), DataType::MIDI, engine.make_port_name_non_relative (p->name ()));
				}
			}
			if (std::shared_ptr<MidiPort> mmc = session->mmc_input_port ()) {
				sync->add_channel (_("MMC in"), DataType::MIDI, engine.make_port_name_non_relative (mmc->name ()));
			}
			program->add_bundle (sync);
		}
	}

	/* I/O plug-ins */
	if (std::shared_ptr<std::vector<std::shared_ptr<IOPlug>> const> iops = session->io_plugs ()) {
		for (std::shared_ptr<IOPlug> const& p : *iops) {
			std::shared_ptr<IO> io = inputs ? p->input () : p->output ();
			if (!io || io->n_ports ().n_total () == 0) {
				continue;
			}
			// Counted on the IO's ports, with NIL again taking every type.
			if (type != DataType::NIL && io->n_ports ().get (type) == 0) {
				continue;
			}
			(p->is_pre () ? iop_pre : iop_post)->add_bundle (io->bundle (), io);
		}
	}

	/* every port no bundle offers yet */
	std::string const lpn = lower (product_name);
	// The colon belongs to the prefix: with an engine named "abc", "abc:out" is its own port but
	// "abcd:out" is not.
	std::string const lpnc = engine.my_name () + ":";
	std::vector<std::string> ports;
	PortFlags const flags = inputs ? IsInput : IsOutput;
	// For NIL the audio and MIDI names share one list; they are parted again by data type once
	// each port has been looked up.
	if (type == DataType::NIL) {
		std::vector<std::string> midi;
		engine.get_ports ("", DataType::AUDIO, flags, ports);
		engine.get_ports ("", DataType::MIDI, flags, midi);
		ports.insert (ports.end (), midi.begin (), midi.end ());
	} else {
		engine.get_ports ("", type, flags, ports);
	}
	if (!ports.empty ()) {
		if (type == DataType::MIDI) {
			std::vector<std::pair<std::string, std::string>> keyed;
			for (std::string const& p : ports) {
				// The key is the hardware name followed by the port name, so ports of one device
				// sort together and ties fall back on the port name. The key is dropped after
				// sorting.
				keyed.push_back (std::make_pair (engine.get_hardware_port_name_by_name (p) + p, p));
			}
			std::stable_sort (keyed.begin (), keyed.end (), [] (auto const& a, auto const& b) { return natural_compare (a.first.c_str (), b.first.c_str ()) < 0; });
			ports.clear ();
			for (auto const& k : keyed) {
				ports.push_back (k.second);
			}
		} else {
			std::stable_sort (ports.begin (), ports.end (), [] (std::string const& a, std::string const& b) { return natural_compare (a.c_str (), b.c_str ()) < 0; });
		}
	}

	std::vector<std::string> hw[2], prog[2], ext[2];
	std::string const monitor = lower (_("Monitor"));
	std::shared_ptr<AudioBackend> backend = engine.port_engine ();
	for (std::string const& p : ports) {
		// Skips ports already offered alone on a channel by a bundle gathered above. This is why
		// the routes, session bundles and plug-ins must be added first.
		if (!allow_dups) {
			if (system->has_port (p) || bus->has_port (p) || track->has_port (p) || iop_pre->has_port (p) || iop_post->has_port (p)
			    || sidechain->has_port (p) || program->has_port (p) || other->has_port (p)) {
				continue;
			}
		}
		if (p.find ("Midi-Through") != std::string::npos || p.find ("Midi Through") != std::string::npos) {
			continue;
		}
		std::string const lp = lower (p);
		// Both words must occur, in any case, so a hardware port with only "monitor" in its name
		// stays.
		if (lp.find (monitor) != std::string::npos && lp.find (lpn) != std::string::npos) {
			continue;
		}
		if (!backend) {
			continue;
		}
		// A name the backend does not resolve is dropped, since neither its type nor its flags can
		// be read.
		PortHandle ph = backend->get_port_by_name (p);
		if (!ph) {
			continue;
		}
		DataType const t = backend->port_data_type (ph);
		// Past this point the type is audio or MIDI, which the two-element arrays rely on: index 0
		// is audio, 1 is MIDI.
		if (t != DataType::AUDIO && t != DataType::MIDI) {
			continue;
		}
		PortFlags const f = backend->get_port_flags (ph);
		if (f & Hidden) {
			continue;
		}
		int const ti = (t == DataType::AUDIO) ? 0 : 1;
		// Tested before the physical flag, so the engine's own ports go to the program's group
		// whatever their flags.
		if (port_has_prefix (p, lpnc)) {
			prog[ti].push_back (p);
		} else if (f & IsPhysical) {
			hw[ti].push_back (p);
		} else {
			ext[ti].push_back (p);
		}
	}

	DataType const types[2] = { DataType::AUDIO, DataType::MIDI };
	for (int i = 0; i < 2; ++i) {
		if (!hw[i].empty ()) {
			add_bundles_for_ports (session, hw[i], types[i], inputs, allow_dups, system);
		}
	}
	for (int i = 0; i < 2; ++i) {
		if (!prog[i].empty ()) {
			// The name is given, so the common prefix only shortens the channel names.
			program->add_bundle (make_bundle_from_ports (session, prog[i], types[i], inputs, lpn));
		}
	}
	for (int i = 0; i < 2; ++i) {
		if (!ext[i].empty ()) {
			add_bundles_for_ports (session, ext[i], types[i], inputs, allow_dups, other);
		}
	}

	// Runs after the hardware ports are in, so they are weighed against the user's bundles too: a
	// bundle of one port goes when a wider one has that port as a channel.
	if (!allow_dups) {
		system->remove_duplicates ();
	}

	// This order is the order of the groups in the list. They join only now, so the signals they
	// emitted while being filled did not reach the list.
	add_group_if_not_empty (bus);
	add_group_if_not_empty (track);
	add_group_if_not_empty (sidechain);
	add_group_if_not_empty (iop_pre);
	add_group_if_not_empty (iop_post);
	add_group_if_not_empty (program);
	add_group_if_not_empty (other);
	add_group_if_not_empty (system);

	emit_changed ();
}

// Splits a sorted list of names into bundles by the part up to the first separator. "sys:in_1",
// "sys:in_2", "usb:in_1" make a bundle of two channels and one of one. Only neighbours are joined,
// so a prefix that returns after another starts a new bundle.
void
PortGroupList::add_bundles_for_ports (Session* s, std::vector<std::string> const& p, DataType type, bool inputs, bool allow_dups,
                                      std::shared_ptr<PortGroup> group) const
{
	bool const all_slash = std::all_of (p.begin (), p.end (), [] (std::string const& n) { return n.find ('/') != std::string::npos; });
	bool const all_colon = std::all_of (p.begin (), p.end (), [] (std::string const& n) { return n.find (':') != std::string::npos; });
	char sep = 0;
	// A separator counts only if every name has it, and a slash is preferred to a colon.
	if (all_slash) {
		sep = '/';
	} else if (all_colon) {
		sep = ':';
	}
	// With no separator common to the names, they all go into a single bundle.
	if (!sep) {
		group->add_bundle (make_bundle_from_ports (s, p, type, inputs), allow_dups);
		return;
	}
	std::string prefix;
	std::vector<std::string> run;
	for (std::string const& n : p) {
		std::string::size_type const at = n.find (sep);
		std::string const pre = at == std::string::npos ? std::string () : n.substr (0, at + 1);
		if (pre != prefix && !run.empty ()) {
			group->add_bundle (make_bundle_from_ports (s, run, type, inputs), allow_dups);
			run.clear ();
		}
		prefix = pre;
		run.push_back (n);
	}
	// The loop stores a run when the next prefix appears, so the last one is still waiting here.
	if (!run.empty ()) {
		group->add_bundle (make_bundle_from_ports (s, run, type, inputs), allow_dups);
	}
}

// Makes one channel per port. "sys:in_1" and "sys:in_2" give a bundle "sys" with channels "in_1"
// and "in_2", unless the engine has a pretty name for a port or the caller names the bundle.
// Without a common prefix or a given name, the bundle's name stays empty.
std::shared_ptr<Bundle>
PortGroupList::make_bundle_from_ports (Session* s, std::vector<std::string> const& p, DataType type, bool inputs, std::string const& bundle_name) const
{
	std::shared_ptr<Bundle> b (new Bundle ("", inputs));
	std::string const pre = common_prefix (p);
	if (!bundle_name.empty ()) {
		b->set_name (bundle_name);
	} else if (!pre.empty ()) {
		// Leaves out the separator that ends the prefix.
		b->set_name (pre.substr (0, pre.length () - 1));
	}
	for (uint32_t i = 0; i < p.size (); ++i) {
		std::string n = p[i].substr (pre.length ());
		std::string const pretty = s ? s->engine ().get_pretty_name_by_name (p[i]) : std::string ();
		if (!pretty.empty ()) {
			n = pretty;
		}
		// The bundle started empty, so the channel just added has index `i`, where the port is
		// then set.
		b->add_channel (n, type);
		b->set_port (i, p[i]);
	}
	return b;
}

// Looks no further than the first separator of the first name and keeps it in the result: "a/b/1"
// and "a/b/2" give "a/", not "a/b/". One name that does not start the same way makes the result
// empty.
std::string
PortGroupList::common_prefix_before (std::vector<std::string> const& p, std::string const& separators)
{
	if (p.empty () || p[0].empty () || separators.empty ()) {
		return std::string ();
	}
	std::string::size_type const at = p[0].find_first_of (separators);
	if (at == std::string::npos) {
		return std::string ();
	}
	std::string const pre = p[0].substr (0, at + 1);
	for (size_t i = 1; i < p.size (); ++i) {
		if (p[i].compare (0, pre.length (), pre) != 0) {
			return std::string ();
		}
	}
	return pre;
}

std::string
PortGroupList::common_prefix (std::vector<std::string> const& p)
{
	// A slash wins where it works: "dev:x/1" and "dev:x/2" share "dev:x/", while "dev:x/1" and
	// "dev:y/1" share only "dev:".
	std::string cp = common_prefix_before (p, "/");
	if (!cp.empty ()) {
		return cp;
	}
	return common_prefix_before (p, ":");
}

bool
PortGroupList::port_has_prefix (std::string const& n, std::string const& p)
{
	// A name shorter than the prefix compares unequal, so no length check is needed.
	return n.compare (0, p.length (), p) == 0;
}

void
PortGroupList::clear ()
{
	// Drops the list's hold on the groups; one that is shared elsewhere lives on.
	_groups.clear ();
	_bundle_changed_connections.drop_connections ();
	emit_changed ();
}

PortGroup::BundleList const&
PortGroupList::bundles () const
{
	// The result is a member rebuilt on each call, so a reference from an earlier call shows the
	// new contents. The records still belong to their groups and go when the groups delete them.
	_bundles.clear ();
	for (std::shared_ptr<PortGroup> const& g : _groups) {
		_bundles.insert (_bundles.end (), g->bundles ().begin (), g->bundles ().end ());
	}
	return _bundles;
}

ChanCount
PortGroupList::total_channels () const
{
	ChanCount n;
	for (std::shared_ptr<PortGroup> const& g : _groups) {
		n += g->total_channels ();
	}
	return n;
}

void
PortGroupList::add_group_if_not_empty (std::shared_ptr<PortGroup> g)
{
	// Keeps tabs without bundles out of the grid.
	if (!g->bundles ().empty ()) {
		add_group (g);
	}
}

void
PortGroupList::add_group (std::shared_ptr<PortGroup> g)
{
	_groups.push_back (g);
	g->Changed.connect (_changed_connections, ZELT::invalidator (*this), [this] () { emit_changed (); }, gui_loop ());
	g->BundleChanged.connect (_bundle_changed_connections, ZELT::invalidator (*this), [this] (Bundle::Change c) { emit_bundle_changed (c); }, gui_loop ());
	emit_changed ();
}

void
PortGroupList::remove_bundle (std::shared_ptr<Bundle> b)
{
	// The bundle may sit in several groups, so all are asked. The list emits its own change
	// afterwards even if none held it.
	for (std::shared_ptr<PortGroup> const& g : _groups) {
		g->remove_bundle (b);
	}
	emit_changed ();
}

void
PortGroupList::emit_changed ()
{
	if (_signals_suspended) {
		_pending_change = true;
	} else {
		Changed ();
	}
}

void
PortGroupList::emit_bundle_changed (Bundle::Change c)
{
	if (_signals_suspended) {
		// One value is kept, so a later change takes the place of an earlier one.
		_pending_bundle_change = c;
	} else {
		BundleChanged (c);
	}
}

void
PortGroupList::suspend_signals ()
{
	// A plain flag, not a count: one `resume_signals` ends the suspension however often this was
	// called.
	_signals_suspended = true;
}

void
PortGroupList::resume_signals ()
{
	// However many changes were noted, one `Changed` goes out. The suspension is lifted last, so a
	// change that a `Changed` handler causes directly is noted instead of emitted from within the
	// handler.
	if (_pending_change) {
		Changed ();
		_pending_change = false;
	}
	if (_pending_bundle_change != 0) {
		BundleChanged (_pending_bundle_change);
		_pending_bundle_change = Bundle::Change (0);
	}
	_signals_suspended = false;
}

std::shared_ptr<IO>
PortGroupList::io_from_bundle (std::shared_ptr<Bundle> b) const
{
	for (std::shared_ptr<PortGroup> const& g : _groups) {
		// A group that holds the bundle without a living IO gives null, and the search moves on to
		// the next group.
		if (std::shared_ptr<IO> io = g->io_from_bundle (b)) {
			return io;
		}
	}
	return std::shared_ptr<IO> ();
}
