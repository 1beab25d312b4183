/* The editor's commands that process whole regions through the engine's
 * filters: reverse, strip silence, time-stretch and pitch shift; and the
 * commands on transients: splitting regions at them, placing them, moving
 * the playhead to them. Each is one undo step under its name, and none when
 * it changed nothing. The stretch and the pitch shift compute in a worker
 * thread while the GUI stays live; their results are put in the playlists
 * here, in the GUI thread, once the worker has ended. */

#include <algorithm>
#include <cmath>
#include <pthread.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include "zelt/command.h"
#include "zelt/memento_command.h"
#include "zelt/stateful_diff_command.h"
#include "zelt/transmitter.h"
#include "zelt/compose.h"

#include "velmor/edit/midi_stretch.h"
#include "velmor/edit/pitch.h"
#include "velmor/edit/region_transients_command.h"
#include "velmor/edit/rb_stretch.h"
#include "velmor/edit/reverse.h"
#include "velmor/edit/sp_stretch.h"
#include "velmor/edit/strip_silence.h"
#include "velmor/edit/transient_detector.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmor/session/session_event.h"

#include "temporal/tempo_map.h"

#include "canvas/canvas.h"

#include "program/actions.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "windows/velmor_message_dialog.h"
#include "editing/context/mouse_cursors.h"

#include "editing/regions/audio_region_view.h"
#include "editing/editor/editor.h"
#include "editing/dialogs/rhythm_ferret.h"
#include "editing/lists/editor_regions.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"
#include "editing/dialogs/strip_silence_dialog.h"
#include "editing/dialogs/time_fx_dialog.h"

using namespace Editing;
using Temporal::ratio_t;
using Temporal::timecnt_t;
using Temporal::timepos_t;
using VELMOR::samplecnt_t;
using VELMOR::samplepos_t;

namespace {

/* The progress of the worker: written to the request, read by the dialog's
 * timer in the GUI thread; a cancel of the request stops the filter. */
class RequestProgress : public ZELT::Progress
{
public:
	explicit RequestProgress (VELMOR::TimeFXRequest& r) : _req (r) {}

protected:
	void set_overall_progress (float p) override
	{
		// Runs in the worker, whenever the filter reports. A cancel is looked for only here, so it
		// takes hold at the filter's next report and not at once.
		_req.progress = p;
		if (_req.cancel) {
			cancel ();
		}
	}

private:
	VELMOR::TimeFXRequest& _req;
};

} // namespace

// The views are copied out of the selection, so a loop over them survives a change of the
// selection. The pointers themselves last only as long as the views do; code that replaces regions
// has to take the regions out first.
std::vector<RegionView*>
Editor::processing_region_views () const
{
	const RegionSelection rs = get_regions_from_selection_and_entered ();
	return std::vector<RegionView*> (rs.begin (), rs.end ());
}

/* ---- reverse and strip silence */

void
Editor::reverse_region ()
{
	if (!_session) {
		return;
	}
	VELMOR::Reverse rev (*_session);
	apply_filter (rev, _("reverse regions"));
}

// Runs the filter on one region after another and puts the results in its place: the first
// replaces the region, the others are added beside it. Returns how many regions were changed. A
// region the filter fails on is left as it was, and the rest are still processed.
int
Editor::apply_filter (VELMOR::Filter& filter, std::string const& command, ProgressReporter* progress)
{
	const std::vector<RegionView*> views = processing_region_views ();
	if (!_session || views.empty ()) {
		return 0;
	}
	/* the views go as their regions are replaced: take the regions first */
	std::vector<std::shared_ptr<VELMOR::Region>> regions;
	for (RegionView* rv : views) {
		regions.push_back (rv->region ());
	}
	MouseCursors::show (get_canvas ()->get_window (), cursors ().wait);
	bool opened = false;
	int changed = 0;
	// Each region gets an equal part of the progress, half for the filter and half for placing.
	// With 4 regions that is 0.25 each, in two steps of 0.125.
	const float share = 1.f / (float) regions.size ();
	for (std::shared_ptr<VELMOR::Region> const& r : regions) {
		std::shared_ptr<VELMOR::Playlist> pl = r->playlist ();
		if (!pl) {
			continue;
		}
		/* the filter's run, then placing what it made (many regions, at times) */
		if (progress) {
			progress->descend (share / 2);
		}
		const int res = r->apply (filter, progress);
		if (progress) {
			progress->ascend ();
		}
		if (res != 0 || filter.results.empty ()) {
			if (progress) {
				// The placing half is used up without work, so that a region left unchanged still
				// counts for its full share.
				progress->descend (share / 2);
				progress->ascend ();
			}
			continue;
		}
		// Old changes are dropped after the filter's run and just before the edit, so the diff
		// recorded below holds only this replacement.
		pl->clear_changes ();
		pl->clear_owned_changes ();
		if (!opened) {
			_session->begin_reversible_command (command);
			opened = true;
		}
		if (progress) {
			progress->descend (share / 2);
		}
		// Frozen while the results go in, which can be hundreds after a silence strip, so that the
		// playlist deals with them together at the thaw. The diff is recorded after that.
		pl->freeze ();
		pl->replace_region (r, filter.results.front (), filter.results.front ()->position ());
		// Starts at 1, as result 0 has already replaced the region. Progress is reported at every
		// 64th: with 200 results at 64, 128 and 192, as 0.32, 0.64 and 0.96.
		for (size_t i = 1; i < filter.results.size (); ++i) {
			pl->add_region (filter.results[i], filter.results[i]->position (), 1, false);
			if (progress && (i % 64) == 0) {
				progress->set_progress ((float) i / (float) filter.results.size ());
			}
		}
		pl->thaw ();
		if (progress) {
			progress->ascend ();
		}
		pl->rdiff_and_add_command (_session);
		++changed;
	}
	if (opened) {
		_session->commit_reversible_command ();
	}
	// Called without an argument, set_cursor takes the wait cursor off again; the window is asked
	// for anew, since it may be gone by now.
	get_canvas ()->get_window () ? get_canvas ()->get_window ()->set_cursor () : (void) 0;
	return changed;
}

void
Editor::strip_region_silence ()
{
	if (!_session) {
		return;
	}
	std::vector<AudioRegionView*> views;
	for (RegionView* rv : processing_region_views ()) {
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
			views.push_back (arv);
		}
	}
	if (views.empty ()) {
		return;
	}
	// The dialog of the last run is only hidden when that run ends and is deleted here, or in
	// drop_processing_dialogs. It must outlive its run because apply_filter reports progress to
	// it.
	delete _strip_silence_dialog;
	_strip_silence_dialog = new StripSilenceDialog (_session, views);
	const int answer = _strip_silence_dialog->run ();
	/* what the boxes showed is what is cut: Apply is offered only once a
	 * search has run to its end */
	_strip_silence_dialog->drop_rects ();
	if (answer == Gtk::RESPONSE_OK) {
		VELMOR::StripSilence ss (*_session, _strip_silence_dialog->silences (), _strip_silence_dialog->fade_length ());
		/* the dialog stays up as the cutting's progress; the windows go on
		 * drawing while it runs, but take no other command until it is done */
		_strip_silence_dialog->set_modal (true);
		apply_filter (ss, _("strip silence"), _strip_silence_dialog);
		_strip_silence_dialog->set_modal (false);
	}
	_strip_silence_dialog->hide ();
}

/* ---- time-stretch and pitch shift */

int
Editor::time_stretch (RegionSelection& regions, ratio_t const& ratio, bool fixed_end)
{
	// The regions are taken out of the views at once, because a view goes when its region is
	// replaced.
	std::list<std::shared_ptr<VELMOR::Region>> rl;
	for (RegionView* rv : regions) {
		rl.push_back (rv->region ());
	}
	return time_stretch (rl, ratio, fixed_end);
}

// Stretches the audio through the dialog and the worker, then the MIDI directly, all in one undo
// step. Without audio no dialog appears, as time_fx returns 0 for an empty list. If the audio part
// is refused, cancelled or fails, the MIDI is left alone too. The result is 0 or a negative number
// and does not tell whether anything changed.
int
Editor::time_stretch (std::list<std::shared_ptr<VELMOR::Region>> const& regions, ratio_t const& ratio, bool fixed_end)
{
	if (!_session) {
		return -1;
	}
	std::list<std::shared_ptr<VELMOR::Region>> audio;
	std::vector<std::shared_ptr<VELMOR::MidiRegion>> midi;
	for (std::shared_ptr<VELMOR::Region> const& r : regions) {
		if (r->data_type () == VELMOR::DataType::AUDIO) {
			audio.push_back (r);
		} else if (std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (r)) {
			midi.push_back (mr);
		}
	}
	// Opened before time_fx, which adds its commands to the open step and neither opens nor closes
	// one.
	_session->begin_reversible_command (_("stretch/shrink"));
	const int res = time_fx (audio, ratio, false, fixed_end);
	if (res < 0) {
		_session->abort_reversible_command ();
		return res;
	}
	/* MIDI at once, by the ratio asked for (not one the dialog chose for the audio) */
	std::vector<std::shared_ptr<VELMOR::Playlist>> playlists;
	for (std::shared_ptr<VELMOR::MidiRegion> const& mr : midi) {
		std::shared_ptr<VELMOR::Playlist> pl = mr->playlist ();
		if (pl && std::find (playlists.begin (), playlists.end (), pl) == playlists.end ()) {
			// Cleared once per playlist, ahead of all replacements. Clearing in the loop below
			// would throw away the record of a region replaced earlier in the same playlist.
			pl->clear_changes ();
			playlists.push_back (pl);
		}
	}
	VELMOR::TimeFXRequest req;
	req.time_fraction = ratio;
	for (std::shared_ptr<VELMOR::MidiRegion> const& mr : midi) {
		std::shared_ptr<VELMOR::Playlist> pl = mr->playlist ();
		if (!pl) {
			continue;
		}
		VELMOR::MidiStretch ms (*_session, req);
		if (mr->apply (ms) != 0 || ms.results.empty ()) {
			continue;
		}
		std::shared_ptr<VELMOR::Region> nr = ms.results.front ();
		// With a fixed end the new region is placed back from the old end: a region from 100 to
		// 200 shrunk to a length of 50 goes to 150, otherwise it stays at 100.
		const timepos_t at = fixed_end ? mr->end_position ().earlier (nr->length ()) : mr->position ();
		pl->replace_region (mr, nr, at);
	}
	int changed = 0;
	for (std::shared_ptr<VELMOR::Playlist> const& pl : playlists) {
		ZELT::StatefulDiffCommand* cmd = new ZELT::StatefulDiffCommand (pl);
		if (cmd->empty ()) {
			delete cmd;
		} else {
			_session->add_command (cmd);
			++changed;
		}
	}
	// `res` counts replaced audio regions and `changed` counts MIDI playlists; only their sum
	// being zero matters, in which case the empty step is given up.
	if (res + changed > 0) {
		_session->commit_reversible_command ();
	} else {
		_session->abort_reversible_command ();
	}
	return 0;
}

int
Editor::pitch_shift (RegionSelection& regions, float factor)
{
	if (!_session) {
		return -1;
	}
	std::list<std::shared_ptr<VELMOR::Region>> rl;
	for (RegionView* rv : regions) {
		rl.push_back (rv->region ());
	}
	// Only the whole part of the factor, without its sign and at least 1, becomes the ratio the
	// dialog opens with: 1.2 gives 1/1 and -3 gives 3/1. The shift applied is the one read back
	// from the dialog.
	const long long n = std::max (1LL, std::llabs ((long long) factor));
	_session->begin_reversible_command (_("pitch shift"));
	const int res = time_fx (rl, ratio_t (n, 1), true, false);
	if (res > 0) {
		_session->commit_reversible_command ();
	} else {
		_session->abort_reversible_command ();
	}
	// A shift that changed nothing also returns 0, though its step was aborted; -1 stands for a
	// refusal, a cancel or a failure.
	return res < 0 ? -1 : 0;
}

void
Editor::pitch_shift_region ()
{
	RegionSelection audio;
	for (RegionView* rv : processing_region_views ()) {
		if (dynamic_cast<AudioRegionView*> (rv)) {
			audio.push_back (rv);
		}
	}
	if (!audio.empty ()) {
		pitch_shift (audio, 1.2f);
	}
}

void
Editor::stretch_selected_regions ()
{
	RegionSelection audio;
	for (RegionView* rv : processing_region_views ()) {
		if (dynamic_cast<AudioRegionView*> (rv)) {
			audio.push_back (rv);
		}
	}
	if (!audio.empty ()) {
		// The ratio 1/1 opens the dialog at the present length; accepted unaltered, it ends in
		// time_fx with nothing done.
		time_stretch (audio, ratio_t (1, 1), false);
	}
}

// Asks for the amount, lets a worker compute the new regions and puts them in the playlists. The
// caller must have a reversible command open and has to commit or abort it according to the
// result: negative when refused, cancelled or failed, 0 when there was nothing to do, otherwise
// the number of regions replaced. The dialog is hidden at the end but not deleted, since it holds
// the request the worker used.
int
Editor::time_fx (std::list<std::shared_ptr<VELMOR::Region>> regions, ratio_t const& ratio, bool pitching, bool fixed_end)
{
	delete timefx_dialog;
	timefx_dialog = 0;
	if (regions.empty ()) {
		return 0;
	}
	std::shared_ptr<VELMOR::Region> const& first = regions.front ();
	const timecnt_t length = first->length ();
	// The product is formed in 128 bits because a long region times a large numerator can pass 64
	// bits; the denominator is kept at 1 or more against a division by zero. 48000 samples at 3/2
	// give 72000. The dialog shows the first region's lengths, while the fraction read back from
	// it applies to all.
	const timecnt_t new_length ((samplecnt_t) ((__int128) length.samples () * ratio.numerator () / std::max<int64_t> (1, ratio.denominator ())),
	                            first->position ());
	timefx_dialog = new TimeFXDialog (*this, pitching, length, new_length, ratio, first->position (), fixed_end);
	timefx_dialog->regions = regions;
	TimeFXDialog& d = *timefx_dialog;

	/* a length of zero or less is refused, however the dialog was answered */
	if (d.run () != Gtk::RESPONSE_ACCEPT || !d.amount_acceptable ()) {
		d.regions.clear ();
		d.hide ();
		return -1;
	}
	d.status = 0;
	d.request.time_fraction = d.get_time_fraction ();
	d.request.pitch_fraction = d.get_pitch_fraction ();
	// Neither pitch nor time would change, so no worker is started. This is 0 and not -1, so that
	// time_stretch still goes on to the MIDI regions.
	if (d.request.pitch_fraction == 1.0f && d.request.time_fraction.to_double () == 1.0) {
		d.regions.clear ();
		d.hide ();
		return 0;
	}
	const std::vector<std::string> names = TimeFXDialog::option_names ();
	const std::string chosen = d.stretch_opts_selector.get_active_text ();
	// The choice is kept by its index in a member, which outlives the dialog. A text that matches
	// no name leaves the earlier choice in force.
	for (size_t i = 0; i < names.size (); ++i) {
		if (names[i] == chosen) {
			stretch_option_index = (int) i;
		}
	}
	TimeFXDialog::set_options (d.request, stretch_option_index, pitching, d.precise_button.get_active (), d.preserve_formants_button.get_active ());

	// Both flags are reset before the thread exists: the worker and the waiting loop below read
	// them, and a leftover value would end either one at once.
	d.request.done = false;
	d.request.cancel = false;
	d.first_cancel.disconnect ();
	d.first_delete.disconnect ();
	d.first_cancel = d.cancel_button->signal_clicked ().connect (sigc::mem_fun (d, &TimeFXDialog::cancel_in_progress));
	/* before the dialog's own handler, which would hide it while the operation stops */
	d.first_delete = d.signal_delete_event ().connect (sigc::mem_fun (d, &TimeFXDialog::delete_in_progress), false);
	// A second start is ruled out while the worker runs, as the main loop below goes on serving
	// the dialog's buttons.
	d.action_button->set_sensitive (false);

	// Emptied while no worker is running; from the thread's start until the join, this list is the
	// worker's to fill.
	_timefx_results.clear ();
	pthread_attr_t attr;
	pthread_attr_init (&attr);
	pthread_attr_setstacksize (&attr, 0x80000);
	const int err = pthread_create (&d.request.thread, &attr, &Editor::timefx_thread, &d);
	pthread_attr_destroy (&attr);
	if (err != 0) {
		d.regions.clear ();
		d.hide ();
		ZELT::error << _("timefx cannot be started - thread creation error") << ZELT::endmsg;
		return -1;
	}
	pthread_setname_np (d.request.thread, "timefx");
	d.start_updates ();
	// Keeps the GUI alive while waiting. gtk_main_iteration sleeps until there is an event, so the
	// end of the work is noticed with the next one, such as a tick of the dialog's update timer.
	while (!d.request.done && !d.request.cancel) {
		gtk_main_iteration ();
	}
	// The loop also ends on a cancel, when the worker may still be inside a filter. Only after the
	// join may the results be read and the dialog's regions be cleared.
	pthread_join (d.request.thread, 0);
	d.first_cancel.disconnect ();
	d.first_delete.disconnect ();

	// A filter that fails sets `cancel` as well, so a failure and the user's cancel are undone in
	// the same way.
	if (d.request.cancel || d.status < 0) {
		/* nothing computed is kept */
		for (auto const& p : _timefx_results) {
			// The new regions are already known to the region factory, though no playlist holds
			// them; they have to be taken out of its map, or they would remain as regions nobody
			// asked for.
			VELMOR::RegionFactory::map_remove (p.second);
		}
		_timefx_results.clear ();
		d.status = -1;
		/* the region list is read again from what the session now holds
		 * (a list not filled yet is filled as it is first shown) */
		if (_regions && !_regions->unfilled ()) {
			_regions->redisplay ();
		}
	} else {
		/* in the GUI thread, into the caller's open command */
		d.status = 0;
		for (auto const& p : _timefx_results) {
			std::shared_ptr<VELMOR::Playlist> pl = p.first->playlist ();
			if (!pl) {
				continue;
			}
			// Cleared before each replacement, so that two regions of one playlist give two
			// commands with one replacement each.
			pl->clear_changes ();
			const timepos_t at = fixed_end ? p.first->end_position ().earlier (p.second->length ()) : p.first->position ();
			pl->replace_region (p.first, p.second, at);
			ZELT::StatefulDiffCommand* cmd = new ZELT::StatefulDiffCommand (pl);
			if (cmd->empty ()) {
				delete cmd;
			} else {
				_session->add_command (cmd);
				// Counts the replacements that were recorded; the callers commit their step only
				// if there were some.
				++d.status;
			}
		}
		_timefx_results.clear ();
	}
	d.regions.clear ();
	d.hide ();
	return d.status;
}

// The thread's entry, static as pthread needs it. The dialog passed in stays valid throughout,
// because time_fx joins the thread before it goes on and does not delete the dialog at the end.
void*
Editor::timefx_thread (void* arg)
{
	TimeFXDialog* d = static_cast<TimeFXDialog*> (arg);
	/* the worker's own event pool, and the map as it was when the work
	 * began: a tempo edit meanwhile does not change it under the filters */
	VELMOR::SessionEvent::create_per_thread_pool ("timefx events", 64);
	Temporal::TempoMap::fetch ();
	d->editor ().do_timefx (*d);
	return 0;
}

void
Editor::do_timefx (TimeFXDialog& d)
{
	/* the worker computes; it changes no playlist and records nothing */
	const size_t n = d.regions.size ();
	RequestProgress progress (d.request);
	// A region listed twice is computed twice but handed over once, with its last result. `order`
	// keeps the sequence of the list, which the map, sorted by pointer, would lose.
	std::map<std::shared_ptr<VELMOR::Region>, std::shared_ptr<VELMOR::Region>> made;
	std::vector<std::shared_ptr<VELMOR::Region>> order;
	for (std::shared_ptr<VELMOR::Region> const& r : d.regions) {
		if (!std::dynamic_pointer_cast<VELMOR::AudioRegion> (r) || !r->playlist ()) {
			continue;
		}
		if (d.request.cancel) {
			break;
		}
		std::unique_ptr<VELMOR::Filter> f;
		// A pitch shift has its own filter whatever stretcher is chosen; that choice counts only
		// for a time-stretch.
		if (d.pitching ()) {
			f.reset (new VELMOR::Pitch (*_session, d.request));
		} else if (d.request.use_alternative_stretcher == 1) {
			f.reset (new VELMOR::SPStretch (*_session, d.request));
		} else {
			f.reset (new VELMOR::RBStretch (*_session, d.request));
		}
		// The filter's own progress from 0 to 1 is scaled to this region's part of the whole: with
		// 4 regions, 0.25 each.
		progress.descend (1.f / (float) n);
		const int res = r->apply (*f, &progress);
		progress.ascend ();
		if (res != 0) {
			// One failure gives up the whole run, the regions already finished included.
			d.request.cancel = true;
			break;
		}
		if (!f->results.empty ()) {
			if (made.find (r) == made.end ()) {
				order.push_back (r);
			}
			made[r] = f->results.front ();
		}
	}
	// Handed over after a cancel too: time_fx needs the finished regions in order to take them out
	// of the region factory's map.
	for (std::shared_ptr<VELMOR::Region> const& r : order) {
		_timefx_results.emplace_back (r, made[r]);
	}
	// Set last, once the results are complete, as the GUI thread stops waiting when it sees this.
	d.request.done = true;
}

/* ---- transients */

void
Editor::split_region_at_points (std::shared_ptr<VELMOR::Region> r, std::vector<samplepos_t>& positions, bool ask_first, bool select_pieces)
{
	std::shared_ptr<VELMOR::Playlist> pl = r ? r->playlist () : std::shared_ptr<VELMOR::Playlist> ();
	if (!pl || positions.empty ()) {
		return;
	}
	// Asked before anything is touched, so that backing out leaves the region whole. The question
	// comes from 21 positions on, which it announces as 22 pieces. The third button's id, -10, is
	// what the answer is compared with below.
	if (ask_first && positions.size () > 20) {
		VelmorMessageDialog msg (ZELT::string_compose (_("You are about to split\n%1\ninto %2 pieces.\nThis could take a long time."), r->name (),
		                                               positions.size () + 1),
		                         false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK_CANCEL);
		msg.add_button (_("Call for the Ferret!"), -10);
		msg.set_title (_("Excessive split?"));
		msg.set_secondary_text (_("Press OK to continue with this split operation\nor ask the Ferret dialog to tune the analysis"));
		const int answer = msg.run ();
		msg.hide ();
		if (answer == -10) {
			show_rhythm_ferret ();
			return;
		}
		if (answer != Gtk::RESPONSE_OK) {
			return;
		}
	}
	pl->clear_changes ();
	pl->clear_owned_changes ();
	pl->freeze ();
	// The region leaves the playlist before its pieces come in; the shared pointer `r` keeps it
	// alive as the source of their properties.
	pl->remove_region (r);
	const samplepos_t P = r->position_sample ();
	const samplepos_t S = r->start_sample ();
	const samplecnt_t L = r->length_samples ();
	// The length already handed out. With P 1000, S 200, L 500 and positions 1100 and 1300, the
	// pieces lie at 1000, 1100 and 1300, start in the source at 200, 300 and 500, and are 100, 200
	// and 200 long.
	samplecnt_t o = 0;
	std::vector<std::shared_ptr<VELMOR::Region>> pieces;
	auto make_piece = [&] (samplecnt_t len) -> bool {
		std::string name;
		if (VELMOR::RegionFactory::region_name (name, r->name (), false) != 0) {
			return false;
		}
		ZELT::PropertyList plist = r->derive_properties (false, false);
		plist.add (VELMOR::Properties::start, timepos_t (S + o));
		plist.add (VELMOR::Properties::length, timecnt_t (len, timepos_t (P + o)));
		VELMOR::Region::override_property (plist, VELMOR::Properties::name, name);
		plist.add (VELMOR::Properties::layer, (VELMOR::layer_t) 0);
		std::shared_ptr<VELMOR::Region> piece = VELMOR::RegionFactory::create (r, plist, false);
		if (!piece) {
			return false;
		}
		piece->set_name (name);
		VELMOR::RegionFactory::map_add (piece);
		pl->add_region (piece, timepos_t (P + o), 1.0, false);
		pieces.push_back (piece);
		// Moves on only when the piece was made, so after a failure the call below the loop tries
		// the remaining length from the same point.
		o += len;
		return true;
	};
	for (samplepos_t x : positions) {
		// The last sample is the latest cut allowed, so at least one sample is left for the final
		// piece. A cut at P itself gives a length of 0 and is dropped below.
		if (x < P || x > P + L - 1) {
			continue;
		}
		const samplecnt_t len = x - (P + o);
		if (len <= 0) {
			continue;
		}
		if (!make_piece (len)) {
			break;
		}
	}
	// What lies behind the last cut. If no position was usable, this is one piece of the region's
	// full length.
	make_piece (L - o);
	pl->thaw ();
	pl->rdiff_and_add_command (_session);
	if (!select_pieces) {
		return;
	}
	/* the pieces shown already are added at once, in one selection step;
	 * the rest as their views come with the playlist's announcement */
	std::vector<RegionView*> shown;
	for (std::shared_ptr<VELMOR::Region> const& p : pieces) {
		RegionView* found = nullptr;
		for (TimeAxisView* tv : track_views) {
			RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
			StreamView* sv = rtv ? rtv->view () : nullptr;
			// Only a row that shows this very playlist can hold a view of the piece; the search
			// ends at the first one found.
			if (sv && rtv->playlist () == pl && (found = sv->find_view (p))) {
				break;
			}
		}
		if (found) {
			shown.push_back (found);
		} else {
			selection->regions.pending.push_back (p->id ());
		}
	}
	if (!shown.empty ()) {
		begin_reversible_selection_op (X_("add selected regions"));
		selection->add (shown);
		commit_reversible_selection_op ();
	}
}

void
Editor::show_rhythm_ferret ()
{
	// Made when first needed and then kept, so its settings last between calls; the session is set
	// anew each time.
	if (!_rhythm_ferret) {
		_rhythm_ferret.reset (new RhythmFerret (*this));
	}
	_rhythm_ferret->set_session (_session);
	_rhythm_ferret->show ();
	_rhythm_ferret->present ();
}

void
Editor::split_region_at_transients ()
{
	const std::vector<RegionView*> views = processing_region_views ();
	if (!_session || views.empty ()) {
		return;
	}
	// Collected before the first split, since the splits replace the regions the views belong to.
	std::vector<std::shared_ptr<VELMOR::AudioRegion>> regions;
	for (RegionView* rv : views) {
		if (std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (rv->region ())) {
			regions.push_back (ar);
		}
	}
	_session->begin_reversible_command (_("split regions"));
	for (std::shared_ptr<VELMOR::AudioRegion> const& ar : regions) {
		std::vector<samplepos_t> positions = VELMOR::TransientDetector::region_transients (ar, _session->sample_rate ());
		// The question about many pieces can come up for each region in turn; a refusal passes
		// over that region, and the others are still split.
		split_region_at_points (ar, positions, true, false);
	}
	/* an empty command leaves no undo step */
	_session->commit_reversible_command ();
}

void
Editor::place_transient ()
{
	if (!_session) {
		return;
	}
	const timepos_t where = region_op_position ();
	std::list<std::shared_ptr<VELMOR::Region>> regions = operation_regions (where);
	if (regions.empty ()) {
		return;
	}
	bool opened = false;
	for (std::shared_ptr<VELMOR::Region> const& r : regions) {
		// Only regions that lie under the position get the transient; the step is opened with the
		// first of them, so there is none if no region covers it.
		if (!r->covers (where)) {
			continue;
		}
		XMLNode& before = r->get_state ();
		r->add_transient (where.samples ());
		XMLNode& after = r->get_state ();
		if (!opened) {
			_session->begin_reversible_command (_("place transient"));
			opened = true;
		}
		_session->add_command (new ZELT::MementoCommand<VELMOR::Region> (*r, &before, &after));
	}
	if (opened) {
		_session->commit_reversible_command ();
	}
}

void
Editor::remove_transient (VelmorCanvas::Item* item)
{
	if (!_session || !item) {
		return;
	}
	AudioRegionView* arv = static_cast<AudioRegionView*> (item->get_data ("regionview"));
	if (!arv) {
		return;
	}
	std::shared_ptr<VELMOR::Region> r = arv->region ();
	/* both lists: undo puts back a found one as well as a placed one */
	const VELMOR::Region::TransientState before = r->transient_state ();
	// The state has to be read before this call, which alters the region through its view. False
	// means nothing was removed, and then no step is opened.
	if (!arv->remove_transient (item)) {
		return;
	}
	_session->begin_reversible_command (_("remove transient"));
	_session->add_command (new VELMOR::RegionTransientsCommand (_("remove transient"), r, before, r->transient_state ()));
	_session->commit_reversible_command ();
}

void
Editor::tab_to_transient (bool forward)
{
	if (!_session) {
		return;
	}
	// Measured from the sample being heard, so that the next transient is the next one for the
	// ear.
	const samplepos_t ref = _session->audible_sample ();
	std::vector<samplepos_t> positions;
	const float rate = _session->sample_rate ();
	auto add_region = [&] (std::shared_ptr<VELMOR::Region> const& r) {
		if (std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r)) {
			for (samplepos_t t : VELMOR::TransientDetector::region_transients (ar, rate)) {
				positions.push_back (t);
			}
		}
	};
	// With tracks selected, all regions of their playlists are searched; without, the selected or
	// entered regions. The cast below relies on region_op_tracks giving only route rows.
	if (!selection->tracks.empty ()) {
		for (TimeAxisView* tv : region_op_tracks ().filter_to_unique_playlists ()) {
			if (std::shared_ptr<VELMOR::Playlist> pl = static_cast<RouteTimeAxisView*> (tv)->playlist ()) {
				for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
					add_region (r);
				}
			}
		}
	} else {
		const std::vector<RegionView*> views = processing_region_views ();
		if (views.empty ()) {
			return;
		}
		for (RegionView* rv : views) {
			add_region (rv->region ());
		}
	}
	// Regions add their transients one after another, so the list can be out of order and hold
	// near duplicates across regions. Both searches below need it ascending, as they take the
	// first match from their end.
	VELMOR::TransientDetector::cleanup_transients (positions, rate, 3.0f);
	if (forward) {
		for (samplepos_t p : positions) {
			// Strictly later, and strictly earlier in the other direction, so that repeating the
			// command moves on. With transients at 100, 500 and 900 and the playhead at 500, it
			// goes to 900 or to 100. Without a match the playhead stays.
			if (p > ref) {
				_session->request_locate (p, false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
				return;
			}
		}
	} else {
		for (auto i = positions.rbegin (); i != positions.rend (); ++i) {
			if (*i < ref) {
				_session->request_locate (*i, false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
				return;
			}
		}
	}
}

/* ---- actions and menus */

void
Editor::register_processing_actions (Glib::RefPtr<Gtk::ActionGroup> r)
{
	register_align_trim_actions (r);
	reg_sens (r, "reverse-region", _("Reverse"), sigc::mem_fun (*this, &Editor::reverse_region));
	reg_sens (r, "tag-selected-regions", _("Tag Selected Regions"), sigc::mem_fun (*this, &Editor::tag_selected_region));
	reg_sens (_editor_actions, "main-menu-tag-selected-regions", _("Tag Selected Regions"), sigc::mem_fun (*this, &Editor::tag_selected_region));
	reg_sens (_editor_actions, "tag-last-capture", _("Tag Last Capture"), sigc::mem_fun (*this, &Editor::tag_last_capture));
	reg_sens (r, "fork-regions-from-unselected", _("Unlink from unselected"), sigc::mem_fun (*this, &Editor::fork_regions_from_unselected));
	reg_sens (r, "fork-region", _("Unlink all selected regions"), sigc::mem_fun (*this, &Editor::fork_selected_regions));
	reg_sens (r, "deinterlace-midi", _("Deinterlace Into Layers"), sigc::mem_fun (*this, &Editor::deinterlace_selected_midi_regions));
	reg_sens (r, "insert-patch-change", _("Insert Patch Change..."), sigc::bind (sigc::mem_fun (*this, &Editor::insert_patch_change), false));
	// The same handler as above; the flag tells it to take the edit position as for a context
	// menu.
	reg_sens (r, "insert-patch-change-context", _("Insert Patch Change..."), sigc::bind (sigc::mem_fun (*this, &Editor::insert_patch_change), true));
	reg_sens (r, "show-region-list-editor", _("List Editor..."), sigc::mem_fun (*this, &Editor::show_midi_list_editor));
	reg_sens (r, "strip-region-silence", _("Strip Silence..."), sigc::mem_fun (*this, &Editor::strip_region_silence));
	reg_sens (r, "pitch-shift-region", _("Pitch Shift..."), sigc::mem_fun (*this, &Editor::pitch_shift_region));
	reg_sens (r, "time-stretch-region", _("Time Stretch..."), sigc::mem_fun (*this, &Editor::stretch_selected_regions));
	reg_sens (r, "split-region-at-transients", _("Split at Percussion Onsets"), sigc::mem_fun (*this, &Editor::split_region_at_transients));
	reg_sens (r, "place-transient", _("Place Transient"), sigc::mem_fun (*this, &Editor::place_transient));
	reg_sens (r, "show-rhythm-ferret", _("Rhythm Ferret..."), sigc::mem_fun (*this, &Editor::show_rhythm_ferret));
	reg_sens (r, "set-tempo-from-region", _("Set Tempo from Region = Bar"), sigc::mem_fun (*this, &Editor::set_tempo_from_region));
	// Also put in the list of actions that are sensitive only with a time selection, as the bar is
	// taken from the edit range.
	ActionManager::time_selection_sensitive_actions.push_back (
	        reg_sens (_editor_actions, "set-tempo-from-edit-range", _("Set Tempo from Edit Range = Bar"), sigc::mem_fun (*this, &Editor::use_range_as_bar)));
	reg_sens (_editor_actions, "tab-to-transient-forwards", _("Move to Next Transient"), sigc::bind (sigc::mem_fun (*this, &Editor::tab_to_transient), true));
	// The same command under a second name, so that it can have a second key binding.
	reg_sens (_editor_actions, "alternate-tab-to-transient-forwards", _("Move to Next Transient"), sigc::bind (sigc::mem_fun (*this, &Editor::tab_to_transient), true));
	reg_sens (_editor_actions, "tab-to-transient-backwards", _("Move to Previous Transient"), sigc::bind (sigc::mem_fun (*this, &Editor::tab_to_transient), false));
	reg_sens (_editor_actions, "alternate-tab-to-transient-backwards", _("Move to Previous Transient"), sigc::bind (sigc::mem_fun (*this, &Editor::tab_to_transient), false));
}

void
Editor::add_processing_context_items (Gtk::Menu_Helpers::MenuList& items)
{
	using namespace Gtk::Menu_Helpers;
	items.push_back (MenuElem (_("Reverse"), sigc::mem_fun (*this, &Editor::reverse_region)));
	items.push_back (MenuElem (_("Strip Silence..."), sigc::mem_fun (*this, &Editor::strip_region_silence)));
	// The action is found by its group and name, so the name must stay the same as the one given
	// in register_processing_actions.
	ActionManager::follow_action_sensitivity (items.back (), X_("Region"), "strip-region-silence");
	items.push_back (MenuElem (_("Time Stretch..."), sigc::mem_fun (*this, &Editor::stretch_selected_regions)));
	items.push_back (MenuElem (_("Pitch Shift..."), sigc::mem_fun (*this, &Editor::pitch_shift_region)));
	ActionManager::follow_action_sensitivity (items.back (), X_("Region"), "pitch-shift-region");
	items.push_back (MenuElem (_("Split at Percussion Onsets"), sigc::mem_fun (*this, &Editor::split_region_at_transients)));
}

void
Editor::drop_processing_dialogs ()
{
	// The pointers are set to zero because the commands delete the former dialog before making a
	// new one; deleting a null pointer does nothing, so this can also be called when no dialog was
	// ever shown.
	delete timefx_dialog;
	timefx_dialog = 0;
	delete _strip_silence_dialog;
	_strip_silence_dialog = 0;
}
