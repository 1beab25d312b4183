/*
 * Works out the short text and the marked-up tooltip that tell what one IO is connected to.
 * set_label picks the data type that counts through guess_main_type, walks the ports once to fill
 * the tooltip and count connections, and then tries several explanations in a fixed order. The
 * first that fits sets have_label, which shuts out the later ones; a bare count is the last
 * resort. The watch on a named route goes into the button's _bundle_connections, so a caller drops
 * those before it asks for a new label.
 */
#include "routing/io_button_base.h"

#include <set>
#include <sstream>
#include <vector>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/bundle.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/plugins/io_plug.h"
#include "velmor/session/session.h"
#include "velmor/session/session_object.h"
#include "velmor/util/utils.h"

#include "widgets/misc_widgets.h"
#include "zedor2ezu/utils.h"

#include "zelt/compose.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"

using namespace VELMOR;

// Audio wins when both types have a connection, whatever the port order. An IO with two
// unconnected audio ports and one connected MIDI port yields MIDI; with nothing connected the same
// IO yields AUDIO, as it has audio ports.
DataType
IOButtonBase::guess_main_type (std::shared_ptr<IO> io)
{
	/* the smallest type with a connection; else the type of the ports */
	if (io->n_ports ().n_total () == 0) {
		return DataType::AUDIO;
	}
	bool audio = false;
	bool midi = false;
	for (uint32_t i = 0; i < io->n_ports ().n_total (); ++i) {
		std::shared_ptr<Port> p = io->nth (i);
		if (p && p->connected ()) {
			if (p->type () == DataType::AUDIO) {
				audio = true;
			} else if (p->type () == DataType::MIDI) {
				midi = true;
			}
		}
	}
	if (audio) {
		return DataType::AUDIO;
	}
	if (midi) {
		return DataType::MIDI;
	}
	if (io->n_ports ().n_audio () > 0) {
		return DataType::AUDIO;
	}
	if (io->n_ports ().n_midi () > 0) {
		return DataType::MIDI;
	}
	return DataType::AUDIO;
}

namespace {

std::vector<std::shared_ptr<Port>>
ports_of_type (std::shared_ptr<IO> io, DataType t)
{
	std::vector<std::shared_ptr<Port>> r;
	for (uint32_t i = 0; i < io->n_ports ().n_total (); ++i) {
		std::shared_ptr<Port> p = io->nth (i);
		if (p && p->type () == t) {
			r.push_back (p);
		}
	}
	return r;
}

// Names the channels of `other` that `io` uses, provided that `other` accounts for all `typed`
// connections of this type; otherwise `label` stays untouched and the caller can go on to another
// text. With typed = 2 and our two ports on the third and fourth port of "Bus 1", n is 2, channels
// is {2, 3} and, without a bundle, the text is "Bus 1 3+4".
bool
partial_connection_label (std::shared_ptr<IO> other, std::shared_ptr<IO> io, DataType t, uint32_t typed, std::string const& name, std::ostringstream& label)
{
	uint32_t n = 0;
	std::set<uint32_t> channels;
	std::vector<std::shared_ptr<Port>> const theirs = ports_of_type (other, t);
	std::vector<std::shared_ptr<Port>> const ours = ports_of_type (io, t);
	for (uint32_t i = 0; i < theirs.size (); ++i) {
		for (std::shared_ptr<Port> const& j : ours) {
			if (theirs[i]->connected_to (j->full_name ())) {
				++n;
				// n counts links while the set holds channels: two of our ports on one channel
				// raise n by two but name the channel once. The set also keeps the channels in
				// rising order.
				channels.insert (i);
			}
		}
	}
	if (n != typed || n == 0) {
		return false;
	}
	std::shared_ptr<Bundle> b = other->bundle ();
	label << name << " ";
	bool first = true;
	for (uint32_t c : channels) {
		if (!first) {
			label << "+";
		}
		first = false;
		label << (b ? b->channel_name (b->type_channel_to_overall (t, c)) : std::to_string (c + 1));
	}
	return true;
}

} // namespace

void
IOButtonBase::set_label (IOButtonBase& self, Session& session, std::shared_ptr<Bundle>& bndl, std::shared_ptr<IO> io)
{
	std::ostringstream tooltip;
	std::ostringstream label;
	bool have_label = false;

	uint32_t total = 0;
	uint32_t typed = 0;
	bool each_io_has_one_connection = true;

	DataType const dt = guess_main_type (io);
	bool const input = io->direction () == IO::Input;
	// The tooltip is mark-up, so the "<" of the arrow must be escaped just like the names.
	std::string const arrow = Zedor2ezu::markup_escape_text (input ? " <- " : " -> ");

	tooltip << ZELT::string_compose (input ? _("<b>INPUT</b> to %1") : _("<b>OUTPUT</b> from %1"), Zedor2ezu::markup_escape_text (io->name ()));

	for (uint32_t i = 0; i < io->n_ports ().n_total (); ++i) {
		std::shared_ptr<Port> port = io->nth (i);
		if (!port) {
			continue;
		}
		std::vector<std::string> connections;
		port->get_connections (connections);
		uint32_t const n = connections.size ();
		bool first = true;
		for (std::string const& c : connections) {
			if (first) {
				std::string pn = port->name ();
				std::string::size_type const slash = pn.find ('/');
				if (slash != std::string::npos) {
					pn = pn.substr (slash + 1);
				}
				tooltip << "\n" << Zedor2ezu::markup_escape_text (pn) << arrow;
				first = false;
			} else {
				tooltip << ", ";
			}
			tooltip << Zedor2ezu::markup_escape_text (c);
		}
		total += n;
		if (port->type () == dt) {
			typed += n;
			// A port of the main type with no connection clears the flag just as one with several
			// does, so the hardware and program names below need all such ports in use.
			if (n != 1) {
				each_io_has_one_connection = false;
			}
		}
	}

	if (total == 0) {
		tooltip << "\n" << _("Disconnected");
	}

	if (typed == 0) {
		label << "-";
		have_label = true;
	}

	/* a route */
	if (!have_label) {
		std::shared_ptr<RouteList const> routes = session.get_routes ();
		// The first route connected to the IO settles this step: its whole side matches, or
		// partial_connection_label names some channels, or the search ends without a label and the
		// later steps get their turn.
		for (std::shared_ptr<Route> const& r : *routes) {
			std::shared_ptr<IO> other = input ? r->output () : r->input ();
			if (!other) {
				continue;
			}
			if (io->bundle ()->connected_to (other->bundle (), session.engine (), dt, true)) {
				label << r->name ();
				have_label = true;
			} else if (io->connected_to (std::shared_ptr<IO const> (other))) {
				have_label = partial_connection_label (other, io, dt, typed, r->name (), label);
			} else {
				continue;
			}
			if (have_label) {
				// The label now holds the route's name, so a rename must rebuild it.
				r->PropertyChanged.connect (self._bundle_connections, ZELT::invalidator (self),
				                            [&self] (ZELT::PropertyChange const& w) { self.maybe_update (w); }, gui_loop ());
			}
			break;
		}
	}

	/* a session bundle */
	if (!have_label) {
		std::string vk;
		if (std::shared_ptr<AsyncMIDIPort> p = session.vkbd_output_port ()) {
			vk = session.engine ().make_port_name_non_relative (std::dynamic_pointer_cast<Port> (p)->name ());
		}
		std::shared_ptr<BundleList const> bundles = session.bundles ();
		if (bundles) {
			for (std::shared_ptr<Bundle> const& b : *bundles) {
				// A bundle that is not a UserBundle counts here just when it offers the virtual
				// keyboard's port; with no such port, vk is empty and user bundles alone are
				// tried.
				if (!std::dynamic_pointer_cast<UserBundle> (b) && (vk.empty () || !b->offers_port (vk))) {
					continue;
				}
				if (io->bundle ()->connected_to (b, session.engine (), dt, true)) {
					label << b->name ();
					// Handed back so that the caller can follow changes of the bundle.
					bndl = b;
					have_label = true;
					break;
				}
			}
		}
	}

	/* the hardware's channels */
	if (!have_label && each_io_has_one_connection) {
		std::vector<std::string> phys;
		std::string marker;
		if (input) {
			session.engine ().get_physical_inputs (dt, phys);
			marker = "capture_";
		} else {
			session.engine ().get_physical_outputs (dt, phys);
			marker = "playback_";
		}
		// Collected apart from `label`, since a later port without a hardware name drops the whole
		// text. Input ports on "system:capture_1" and "system:capture_2" without pretty names give
		// "1/2".
		std::ostringstream hw;
		bool ok = true;
		bool first = true;
		for (std::shared_ptr<Port> const& p : ports_of_type (io, dt)) {
			std::string name;
			for (std::string const& s : phys) {
				if (p->connected_to (s)) {
					name = session.engine ().get_pretty_name_by_name (s);
					if (name.empty ()) {
						std::string::size_type const at = s.find (marker);
						if (at != std::string::npos) {
							name = s.substr (at + marker.length ());
						}
					}
					break;
				}
			}
			if (name.empty ()) {
				ok = false;
				break;
			}
			if (!first) {
				hw << "/";
			}
			first = false;
			hw << name;
		}
		if (ok && !first) {
			label << hw.str ();
			have_label = true;
		}
	}

	/* an I/O plug-in */
	if (!have_label) {
		if (std::shared_ptr<std::vector<std::shared_ptr<IOPlug>> const> iops = session.io_plugs ()) {
			for (std::shared_ptr<IOPlug> const& p : *iops) {
				std::shared_ptr<IO> other = input ? p->output () : p->input ();
				if (!other || !io->connected_to (std::shared_ptr<IO const> (other))) {
					continue;
				}
				if (io->bundle ()->connected_to (other->bundle (), session.engine (), dt, true)) {
					label << p->io_name ();
					have_label = true;
				} else {
					have_label = partial_connection_label (other, io, dt, typed, p->io_name (), label);
				}
				break;
			}
		}
	}

	/* one other program */
	if (!have_label && each_io_has_one_connection) {
		std::string client;
		std::set<std::string> seen;
		bool ok = true;
		for (std::shared_ptr<Port> const& p : ports_of_type (io, dt)) {
			std::vector<std::string> c;
			p->get_connections (c);
			// Two ports on the same remote port fail as well; "synth:out_1" and "synth:out_2" pass
			// and give "synth".
			if (c.size () != 1 || seen.count (c[0])) {
				ok = false;
				break;
			}
			seen.insert (c[0]);
			std::string cn = maybe_clean_pipewire_midi_port_name (c[0]);
			std::string::size_type const colon = cn.find (':');
			if (colon != std::string::npos) {
				cn = cn.substr (0, colon);
			}
			if (client.empty ()) {
				client = cn;
			} else if (client != cn) {
				ok = false;
				break;
			}
		}
		if (ok && !client.empty ()) {
			label << client;
			have_label = true;
		}
	}

	if (!have_label) {
		label << "*" << total << "*";
	}
	// With two audio connections and one MIDI connection, total is 3 and typed is 2, so the sign
	// is added.
	if (total > typed) {
		label << "\u2295";
	}

	/* the button shows its text as it is (no mark-up): the names go in
	 * plain, escaped only in the tooltip, which is mark-up */
	self.set_text ((input ? "In: " : "Out: ") + label.str (), false);
	VelmorWidgets::set_tooltip (self, tooltip.str ());
}

void
IOButtonBase::maybe_update (ZELT::PropertyChange const& what)
{
	if (what.contains (Properties::name)) {
		update ();
	}
}
