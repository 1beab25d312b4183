/* Commands on the selected rows' routes: switching them active or inactive,
 * and removing the selected tracks, busses and VCAs from the session after
 * the user agreed (which cannot be undone). */

#include <glibmm/main.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"

#include "widgets/dialogs.h"

#include "text/i18n.h"
#include "utils/utils.h"
#include "windows/velmor_message_dialog.h"

#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/vca_time_axis_view.h"
#include "mixer/window/mixer_strip.h"

using ZELT::string_compose;

namespace {

// Picks the noun that goes with n from the GUI's own text domain, so the prompts below can be
// translated. Untranslated, n = 1 gives "track" and n = 2 gives "tracks".
std::string
plural (char const* one, char const* many, uint32_t n)
{
	return dngettext (GTK_VELMOR_TEXT_DOMAIN, one, many, n);
}

} // namespace

// Gives the selected routes one common state instead of flipping each for itself. The first row
// with a route decides: if that one is active, the rest are switched off with it, including those
// that were off already.
void
Editor::toggle_tracks_active ()
{
	if (selection->tracks.empty ()) {
		return;
	}
	bool first = true;
	bool target = false;
	for (TimeAxisView* tv : selection->tracks) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		// Rows without a route are passed over before the first one is settled, so they cannot
		// decide the target.
		if (!rtv || !rtv->route ()) {
			continue;
		}
		if (first) {
			target = !rtv->route ()->active ();
			first = false;
		}
		rtv->route ()->set_active (target, this);
	}
}

// Returns before anything is asked or removed: the work waits for an idle moment of the main loop,
// when the handlers that led here have finished. A caller must not count on the rows being gone
// afterwards.
void
Editor::remove_tracks ()
{
	Glib::signal_idle ().connect (sigc::mem_fun (*this, &Editor::idle_remove_tracks), 200);
}

bool
Editor::idle_remove_tracks ()
{
	/* a save asked for while the routes go waits until they are all gone,
	 * so that no state file holds a session half-way through the removal */
	VELMOR::Session::StateProtector sp (_session);
	_remove_tracks ();
	// False takes the idle handler off again; with true the removal would be run over and over.
	return false;
}

// Sorts the selection into routes and VCAs, asks the user, and removes what was gathered. Up to
// the answer nothing in the session is touched, so each early return leaves it as it was.
void
Editor::_remove_tracks ()
{
	if (!_session || selection->tracks.empty () || !VELMOR_UI_UTILS::engine_is_running ()) {
		return;
	}
	uint32_t ntracks = 0, nbusses = 0, nvcas = 0;
	bool special_bus = false;
	std::shared_ptr<VELMOR::RouteList> routes (new VELMOR::RouteList);
	std::vector<std::shared_ptr<VELMOR::VCA>> vcas;
	for (TimeAxisView* tv : selection->tracks) {
		// VCAs are not routes: they are gathered apart and go through the VCA manager at the end.
		if (VCATimeAxisView* vtv = dynamic_cast<VCATimeAxisView*> (tv)) {
			if (vtv->vca ()) {
				vcas.push_back (vtv->vca ());
				++nvcas;
			}
			continue;
		}
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->route ()) {
			continue;
		}
		std::shared_ptr<VELMOR::Route> r = rtv->route ();
		// Skipped before the counting, so the numbers in the prompt match what will go. With just
		// the master selected the counts stay at zero and no dialog opens.
		if (r->is_master () || r->is_monitor () || r->praxel_bus_number () > 0) {
			/* the main busses and the console's fixed busses stay */
			continue;
		}
		if (rtv->is_track ()) {
			++ntracks;
		} else {
			++nbusses;
		}
		routes->push_back (r);
		if (r->presentation_info ().flags () & (VELMOR::PresentationInfo::MasterOut | VELMOR::PresentationInfo::MonitorOut | VELMOR::PresentationInfo::SurroundMaster)) {
			special_bus = true;
		}
	}
	// One bus with such a flag refuses the whole command, the ordinary tracks selected with it
	// included. The refusal also holds when there is no Config to ask.
	if (special_bus && !(VELMOR::Config && VELMOR::Config->get_allow_special_bus_removal ())) {
		VelmorMessageDialog msg (_("That would be bad news ...."), false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK);
		msg.set_secondary_text (string_compose (_("Removing the master or monitor bus is such a bad idea\n"
		                                          "that %1 is not going to allow it.\n\n"
		                                          "If you really want to do this sort of thing\n"
		                                          "edit your velmor.rc file to set the\n"
		                                          "\"allow-special-bus-removal\" option to be \"yes\""),
		                                        PROGRAM_NAME));
		run_dialog (msg);
		return;
	}
	if (ntracks + nbusses + nvcas == 0) {
		return;
	}
	const std::string trackstr = plural ("track", "tracks", ntracks);
	const std::string busstr = plural ("bus", "busses", nbusses);
	const std::string vcastr = plural ("VCA", "VCAs", nvcas);
	std::string title, prompt;
	// From three kinds down to one; the last else can rely on there being VCAs, as a total of zero
	// has returned above. Two tracks and one bus give the title "Remove tracks and bus" and ask
	// about "2 tracks and 1 bus".
	if (ntracks && nbusses && nvcas) {
		title = _("Remove various strips");
		prompt = string_compose (_("Do you really want to remove %1 %2, %3 %4 and %5 %6?"), ntracks, trackstr, nbusses, busstr, nvcas, vcastr);
	} else if (ntracks && nbusses) {
		title = string_compose (_("Remove %1 and %2"), trackstr, busstr);
		prompt = string_compose (_("Do you really want to remove %1 %2 and %3 %4?"), ntracks, trackstr, nbusses, busstr);
	} else if (ntracks && nvcas) {
		title = string_compose (_("Remove %1 and %2"), trackstr, vcastr);
		prompt = string_compose (_("Do you really want to remove %1 %2 and %3 %4?"), ntracks, trackstr, nvcas, vcastr);
	} else if (nbusses && nvcas) {
		title = string_compose (_("Remove %1 and %2"), busstr, vcastr);
		prompt = string_compose (_("Do you really want to remove %1 %2 and %3 %4?"), nbusses, busstr, nvcas, vcastr);
	} else if (ntracks) {
		title = string_compose (_("Remove %1"), trackstr);
		prompt = string_compose (_("Do you really want to remove %1 %2?"), ntracks, trackstr);
	} else if (nbusses) {
		title = string_compose (_("Remove %1"), busstr);
		prompt = string_compose (_("Do you really want to remove %1 %2?"), nbusses, busstr);
	} else {
		title = string_compose (_("Remove %1"), vcastr);
		prompt = string_compose (_("Do you really want to remove %1 %2?"), nvcas, vcastr);
	}
	if (ntracks > 0) {
		prompt += "\n" + string_compose (_("You may also lose the playlists associated with the %1"), trackstr) + "\n";
	}
	prompt += "\n" + std::string (_("This action cannot be undone, and the session file will be overwritten!"));

	std::vector<std::string> choices;
	choices.push_back (_("No, do nothing."));
	choices.push_back (ntracks + nbusses + nvcas == 1 ? _("Yes, remove it.") : _("Yes, remove them."));
	VelmorWidgets::Choice prompter (title, prompt, choices, true);
	// The answer is the position in choices: 0 is no, 1 is yes. Whatever else the dialog returns
	// counts as no, so the order of the two push_back calls matters.
	if (run_dialog (prompter) != 1) {
		return;
	}

	/* the editor's strip leaves a route that goes for the master's */
	if (_editor_mixer_strip && routes->size () > 1) {
		std::shared_ptr<VELMOR::Route> shown = _editor_mixer_strip->route ();
		if (shown && std::find (routes->begin (), routes->end (), shown) != routes->end ()) {
			// The first row showing the master is taken. Without such a row the strip is left as
			// it is.
			for (TimeAxisView* tv : track_views) {
				RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
				if (rtv && rtv->route () && rtv->route ()->is_master ()) {
					set_selected_mixer_strip (*tv);
					break;
				}
			}
		}
	}

	// Change signals and track list updates are held back until the whole batch is gone, and are
	// released in the reverse order. A return added between these calls would leave them held.
	VELMOR::PresentationInfo::suspend_change_signal ();
	enter_track_list_suspension ();
	// Runs with an empty list too, when VCAs alone were selected.
	_session->remove_routes (routes);
	for (std::shared_ptr<VELMOR::VCA> const& v : vcas) {
		_session->vca_manager ().remove_vca (v);
	}
	leave_track_list_suspension ();
	VELMOR::PresentationInfo::unsuspend_change_signal ();
}
