/* Rendering from the editor: freezing the clicked track (its processing
 * rendered on a worker thread while the window stays live, then played in
 * place of that processing), unfreezing it, and bouncing the time selection
 * of the selected tracks into new regions for the source list, a clip slot,
 * or in place of the range (consolidate). */

#include <glibmm/main.h>
#include <glibmm/timer.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>
#include <gtkmm/window.h>

#include "zelt/compose.h"
#include "zelt/pthread_utils.h"
#include "zelt/stateful_diff_command.h"

#include "temporal/tempo_map.h"

#include "velmor/backend/audioengine.h"
#include "velmor/cues/trigger.h"
#include "velmor/media/clip_library.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/session/session_event.h"
#include "velmor/util/timeline_range.h"

#include "widgets/dialogs.h"
#include "widgets/velmor_dropdown.h"

#include "canvas/canvas.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "windows/velmor_message_dialog.h"
#include "editing/context/mouse_cursors.h"

#include "editing/editor/editor.h"
#include "editing/dialogs/interthread_progress_window.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"

using namespace Editing;
using ZELT::string_compose;
using Temporal::timepos_t;

namespace {

/* The canvas shows the busy cursor while one of these lives. */
class BusyCursor
{
public:
	// With no canvas, or one that has no window yet, nothing is shown and the destructor has
	// nothing to undo.
	explicit BusyCursor (VelmorCanvas::GtkCanvas* c)
	{
		Gtk::Widget* w = c;
		if (w && w->get_window ()) {
			_win = w->get_window ();
			MouseCursors::show (_win, MouseCursors::shared ().wait);
		}
	}
	// Calling set_cursor () without an argument drops the window's own cursor, so it shows its
	// parent's again; a cursor set before this object was made does not come back.
	~BusyCursor ()
	{
		if (_win) {
			_win->set_cursor ();
		}
	}

private:
	// Holding a reference keeps the window valid until the destructor runs; it stays empty when no
	// cursor was set.
	Glib::RefPtr<Gdk::Window> _win;
};


} // namespace

// When dialog_answer is set, it supplies the response code and no nested main loop is run here.
// Both ways return a response code with the dialog's widgets intact, so callers can read them
// afterwards.
int
Editor::run_dialog (Gtk::Dialog& d)
{
	if (dialog_answer) {
		/* shown as run () shows it: the dialog itself, its children as they were left */
		d.show ();
		const int r = dialog_answer (d);
		d.hide ();
		return r;
	}
	return d.run ();
}

// The text is taken literally, without markup, and the call returns only once the message has been
// answered.
void
Editor::show_render_message (std::string const& title, std::string const& msg)
{
	VelmorMessageDialog d (msg, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
	d.set_title (title);
	run_dialog (d);
}

// Finds the row by comparing routes, so the answer is always a row present in track_views or in
// the selection. The first selected route row is the fallback only when no clicked route is held,
// or when that route no longer exists.
RouteTimeAxisView*
Editor::clicked_routeview () const
{
	std::shared_ptr<VELMOR::Route> clicked = _clicked_route.lock ();
	for (TimeAxisView* tv : track_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && clicked && rtv->route () == clicked) {
			return rtv;
		}
	}
	// The clicked route still exists but has no row. Falling through to the selection here would
	// make freeze or unfreeze act on a different track from the one clicked.
	if (clicked) {
		return nullptr; /* its row went away */
	}
	for (TimeAxisView* tv : selection->tracks) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			return rtv;
		}
	}
	return nullptr;
}

// Keeps a weak reference to the route instead of the row pointer, so deleting the row leaves
// nothing dangling. Passing null clears it, and clicked_routeview () then falls back to the
// selection.
void
Editor::set_clicked_routeview (RouteTimeAxisView* rtv)
{
	_clicked_route = rtv ? rtv->route () : std::shared_ptr<VELMOR::Route> ();
}

// Plain static entry point in the form pthreads needs; arg is the editor that freeze_route ()
// passes as the thread argument.
void*
Editor::_freeze_thread (void* arg)
{
	static_cast<Editor*> (arg)->freeze_thread ();
	return nullptr;
}

void
Editor::freeze_thread ()
{
	/* the worker's own map and event pool; it renders only, the GUI thread applies */
	Temporal::TempoMap::fetch ();
	VELMOR::SessionEvent::create_per_thread_pool ("freeze events", 64);
	if (_freeze_track && current_interthread_info) {
		_freeze_result = _freeze_track->render_for_freeze (*current_interthread_info);
	}
	// Set last, after the result is stored, because the wait loop in freeze_route () ends on this
	// flag.
	current_interthread_info->done = true;
}

void
Editor::freeze_route ()
{
	if (!_session) {
		return;
	}
	// The stop is only requested here and may take effect some cycles later, hence the polling
	// below.
	_session->request_stop (false, false, VELMOR::TRS_UI);
	bool stopped = false;
	// Ten waits of one audio cycle bound the delay: at 1024 samples and 48 kHz a cycle is about
	// 21333 microseconds, so roughly 0.21 s at most. Without an engine the wait is 1000
	// microseconds a turn, 10 ms in all.
	const double cycle = VELMOR::AudioEngine::instance () ? VELMOR::AudioEngine::instance ()->usecs_per_cycle () : 1000.0;
	for (int i = 0; i < 10 && !stopped; ++i) {
		Glib::usleep ((unsigned long) std::max (1.0, cycle));
		stopped = _session->transport_stopped ();
	}
	if (!stopped) {
		show_render_message (_("Cannot freeze"), _("Transport cannot be stopped, likely due to external timecode sync.\n"
		                                           "Freezing a track requires the transport to be stopped."));
		return;
	}
	RouteTimeAxisView* rtv = clicked_routeview ();
	if (!rtv || !rtv->is_audio_track ()) {
		return;
	}
	std::shared_ptr<VELMOR::AudioTrack> at = rtv->audio_track ();
	if (!at || at->freeze_state () == VELMOR::Track::Frozen) {
		return;
	}
	if (!at->freezable ()) {
		show_render_message (_("Cannot freeze"), _("This track/bus cannot be frozen because the signal adds or loses channels before reaching the outputs.\n"
		                                           "This is typically caused by plugins that generate stereo output from mono input or vice versa."));
		return;
	}
	if (at->has_external_redirects ()) {
		// The message is markup, so the track's name has to be escaped; a name such as "Bass &
		// Keys" would otherwise break it.
		const std::string msg = string_compose (_("<b>%1</b>\n\nThis track has at least one send/insert/return/sidechain as part of its signal flow.\n\n"
		                                          "Freezing will only process the signal as far as the first send/insert/return/sidechain."),
		                                        Glib::Markup::escape_text (at->name ()));
		VelmorMessageDialog d (msg, true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_NONE, true);
		d.set_title (_("Freeze Limits"));
		d.add_button (_("Freeze anyway"), Gtk::RESPONSE_OK);
		d.add_button (_("Don't freeze"), Gtk::RESPONSE_CANCEL);
		// Anything but OK counts as a refusal, including closing the window.
		if (run_dialog (d) != Gtk::RESPONSE_OK) {
			return;
		}
	}
	// Independent of the question above: a track with both a send and processing after its fader
	// is asked about twice, and either refusal leaves it unfrozen.
	if (at->freeze_renders_fader ()) {
		/* processing after the fader hears the fader's level: the render takes both */
		const std::string msg = string_compose (_("<b>%1</b>\n\nThis track has processing after its fader.\n\n"
		                                          "Freezing will render that processing at the fader's present level: "
		                                          "while the track is frozen, its fader does not change what it plays."),
		                                        Glib::Markup::escape_text (at->name ()));
		VelmorMessageDialog d (msg, true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_NONE, true);
		d.set_title (_("Freeze Limits"));
		d.add_button (_("Freeze anyway"), Gtk::RESPONSE_OK);
		d.add_button (_("Don't freeze"), Gtk::RESPONSE_CANCEL);
		if (run_dialog (d) != Gtk::RESPONSE_OK) {
			return;
		}
	}

	// Lives on this stack frame while the worker and the progress window both point to it, so the
	// function must not return before the worker has been joined.
	VELMOR::InterThreadInfo itt;
	// The worker reads these members as soon as it starts, so they are set before the thread is
	// created. Clearing the result keeps an earlier render from being applied if this one yields
	// nothing.
	current_interthread_info = &itt;
	_freeze_track = at;
	_freeze_result.reset ();
	InterthreadProgressWindow progress (&itt, _("Freeze"), _("Cancel Freeze"));
	if (freeze_progress_shown) {
		freeze_progress_shown (*progress.cancel_button ());
	}
	// If no thread starts there is nothing to join, but the pointer to the local itt must still be
	// cleared before returning.
	if (ZELT::pthread_create_and_store ("freezer", &itt.thread, _freeze_thread, this, 0) != 0) {
		current_interthread_info = nullptr;
		_freeze_track.reset ();
		return;
	}
	{
		BusyCursor busy (get_canvas ());
		// Handling events here keeps the window and its Cancel button responsive while the worker
		// renders.
		while (!itt.done.load () && !itt.cancel.load ()) {
			gtk_main_iteration ();
		}
		// The loop also ends on cancel, when the worker may still be rendering. Joining waits for
		// it to let go of itt and the members, and makes its write to _freeze_result safe to read
		// here.
		pthread_join (itt.thread, nullptr);
	}
	current_interthread_info = nullptr;
	// Moved to a local so the editor keeps no reference to the region or the track once the freeze
	// is over.
	std::shared_ptr<VELMOR::Region> rendered = _freeze_result;
	_freeze_result.reset ();
	_freeze_track.reset ();
	// A cancel that arrives after the render has finished still discards it. The track is changed
	// only here, on the calling thread.
	if (rendered && !itt.cancel.load ()) {
		at->apply_freeze (rendered);
	}
}

void
Editor::unfreeze_route ()
{
	// Any kind of track is accepted here, not just audio, and the frozen state is not tested
	// before the call.
	RouteTimeAxisView* rtv = clicked_routeview ();
	if (!rtv || !rtv->is_track ()) {
		return;
	}
	if (std::shared_ptr<VELMOR::Track> t = rtv->track ()) {
		t->unfreeze ();
	}
}

// Library and slot are independent choices, so a clip may go to both or to neither. Placing it in
// the playlist is left to bounce_range_selection ().
void
Editor::place_bounced (VELMOR::Track& track, std::shared_ptr<VELMOR::Region> const& bounced, BounceChoices const& choice,
                       std::string const& trigger_name, timepos_t const& rendered_at)
{
	if (choice.to_library) {
		VELMOR::export_to_clip_library (bounced);
	}
	// A track without a trigger box skips the slot even when one was chosen; its bounced region is
	// still made.
	if (choice.to_slot && track.triggerbox ()) {
		/* the slot starts afresh under the clip's name, whatever it held */
		std::shared_ptr<VELMOR::Trigger::UIState> state (new VELMOR::Trigger::UIState);
		state->name = trigger_name;
		track.triggerbox ()->enqueue_trigger_state_for_region (bounced, state);
		track.triggerbox ()->set_from_selection (choice.slot, bounced);
		// Fetched after the region has been set, so the tempo goes to the trigger now in the slot.
		// It is read at the start of the rendered range: a range starting where the map says 90
		// gives the clip 90, whatever the tempo elsewhere.
		if (VELMOR::TriggerPtr tr = track.triggerbox ()->trigger (choice.slot)) {
			/* the clip's tempo is the one it was rendered at, not one its
			 * length suggests: stretched, it then keeps the session's beat */
			tr->set_segment_tempo (Temporal::TempoMap::use ()->tempo_at (rendered_at).quarter_notes_per_minute ());
		}
		// Marks the track as one that uses triggers, since it now holds a clip.
		track.presentation_info ().set_trigger_track (true);
	}
}

// Takes the defaults in choice and writes the answers back to it. On false the caller must stop:
// choice is untouched if the first dialog was refused, but already filled in if the overwrite
// question was.
bool
Editor::ask_bounce_choices (BounceChoices& choice, std::vector<std::shared_ptr<VELMOR::Track>> const& tracks)
{
	VelmorWidgets::Prompter prompter (true, true);
	prompter.set_name ("BounceNameWindow");
	prompter.set_prompt (choice.prompt);
	prompter.set_size_request (400, -1);
	prompter.set_position (UIConfiguration::instance ().get_default_window_position ());
	prompter.add_button (_("Bounce"), Gtk::RESPONSE_ACCEPT);
	prompter.set_initial_text (choice.name);
	if (choice.allow_empty) {
		/* a prefix may be left empty */
		prompter.set_response_sensitive (Gtk::RESPONSE_ACCEPT, true);
		prompter.entry ().signal_changed ().connect ([&prompter] () { prompter.set_response_sensitive (Gtk::RESPONSE_ACCEPT, true); });
	}

	Gtk::Table table (3, 2, true);
	table.set_spacings (4);
	table.set_border_width (8);
	Gtk::CheckButton to_slot (_("Bounce to Trigger Slot:"));
	VelmorWidgets::VelmorDropdown slot_dropdown;
	// The menu callbacks write to this local by reference, which is valid because the dialog runs
	// inside this function. It starts at 0 to match the entry shown first.
	uint32_t slot = 0;
	for (uint32_t s = 0; s < VELMOR::TriggerBox::default_triggers_per_box; ++s) {
		slot_dropdown.add_menu_elem (VELMOR::cue_marker_name (s), [&slot, &slot_dropdown, s] () {
			slot = s;
			slot_dropdown.set_active (VELMOR::cue_marker_name (s));
		});
	}
	slot_dropdown.set_active (VELMOR::cue_marker_name (0));
	to_slot.set_active (choice.to_slot);
	// When slots are not offered the row is left out, yet the button may still be active from
	// choice.to_slot; the test of offer_slot after the dialog masks it.
	if (choice.offer_slot) {
		table.attach (to_slot, 0, 1, 0, 1, Gtk::FILL, Gtk::SHRINK);
		table.attach (slot_dropdown, 1, 2, 0, 1, Gtk::FILL, Gtk::SHRINK);
	}
	Gtk::CheckButton to_library (_("Bounce to Clip Library"));
	table.attach (to_library, 0, 2, 1, 2, Gtk::FILL, Gtk::SHRINK);
	Gtk::Label where (choice.note);
	table.attach (where, 0, 2, 2, 3, Gtk::FILL, Gtk::SHRINK);
	prompter.get_vbox ()->set_spacing (4);
	prompter.get_vbox ()->pack_start (table, false, false);
	table.show_all ();

	if (run_dialog (prompter) != Gtk::RESPONSE_ACCEPT) {
		return false;
	}
	prompter.get_result (choice.name);
	choice.to_slot = choice.offer_slot && to_slot.get_active ();
	choice.to_library = to_library.get_active ();
	choice.slot = slot;

	// One question covers the whole set: with three tracks of which only the second has data in
	// the slot, it is asked once, and No abandons the bounce for all three.
	if (choice.to_slot) {
		bool occupied = false;
		for (std::shared_ptr<VELMOR::Track> const& t : tracks) {
			if (t->triggerbox ()) {
				VELMOR::TriggerPtr tr = t->triggerbox ()->trigger (slot);
				occupied = occupied || (tr && tr->has_data ());
			}
		}
		if (occupied) {
			VelmorMessageDialog q (string_compose (_("Are you sure you want to overwrite the contents in slot %1?"), VELMOR::cue_marker_name (slot)), false,
			                       Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
			q.set_title (_("Overwriting slot"));
			q.set_secondary_text (_("One of your selected tracks has content in this slot."));
			if (run_dialog (q) != Gtk::RESPONSE_YES) {
				return false;
			}
		}
	}
	return true;
}

void
Editor::bounce_range_selection (BounceTarget target, bool with_processing)
{
	if (!_session || selection->time.empty ()) {
		return;
	}
	std::vector<RouteTimeAxisView*> rows;
	for (TimeAxisView* tv : selection->tracks) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			rows.push_back (rtv);
		}
	}
	// Checked before the name is asked and before anything is rendered, so one unsuitable track
	// refuses the whole operation instead of leaving some tracks replaced and others not.
	if (target == ReplaceRange && with_processing) {
		for (RouteTimeAxisView* rtv : rows) {
			std::shared_ptr<VELMOR::Track> t = rtv->track ();
			if (t && !t->bounceable (t->main_outs (), false)) {
				show_render_message (_("Cannot bounce"),
				                     _("You can't perform this operation because the processing of the signal will cause one or more of the tracks to end up with a region with more channels than this track has inputs.\n\n"
				                       "You can do this without processing, which is a different operation."));
				return;
			}
		}
	}

	BounceChoices choice;
	switch (target) {
	case NewSource:
		choice.name = _("Bounced");
		break;
	case NewTrigger:
		choice.name = _("Unnamed Clip");
		break;
	case ReplaceRange:
		choice.name = _("Consolidated");
		break;
	}
	choice.prompt = _("Name for Bounced Range:");
	choice.note = _("Bounced Range will appear in the Source list");
	// A bounce through the processing is never put in a slot, so with NewTrigger and processing
	// the default set below has no effect.
	choice.offer_slot = !with_processing;
	choice.to_slot = target == NewTrigger;
	// Used only to look for occupied slots; the bounce itself goes over the rows, since it needs
	// each row's playlist as well.
	std::vector<std::shared_ptr<VELMOR::Track>> tracks;
	for (RouteTimeAxisView* rtv : rows) {
		if (rtv->track ()) {
			tracks.push_back (rtv->track ());
		}
	}
	if (!ask_bounce_choices (choice, tracks)) {
		return;
	}
	const std::string name = choice.name;

	// Converted to samples once, so every track is rendered, cut and refilled over exactly the
	// same range.
	const samplepos_t start = selection->time.start_time ().samples ();
	const samplepos_t end = selection->time.end_time ().samples ();
	bool opened = false;
	for (RouteTimeAxisView* rtv : rows) {
		std::shared_ptr<VELMOR::Track> t = rtv->track ();
		std::shared_ptr<VELMOR::Playlist> pl = rtv->playlist ();
		if (!t || !pl) {
			continue;
		}
		VELMOR::InterThreadInfo itt;
		// Forgets earlier changes, so the diff recorded at the end of this turn holds only what
		// the bounce did to the playlist.
		pl->clear_changes ();
		pl->clear_owned_changes ();
		// The main outs are passed as the end point when processing is wanted, and a null
		// processor when it is not.
		std::shared_ptr<VELMOR::Region> r = t->bounce_range (start, end, itt, with_processing ? t->main_outs () : std::shared_ptr<VELMOR::Processor> (), false,
		                                                     name, target != NewTrigger);
		// A track that gives no region is skipped with its playlist uncut, and the remaining
		// tracks still go ahead.
		if (!r) {
			continue;
		}
		// Opened at the first region obtained, so a run in which every track was skipped starts no
		// command at all.
		if (!opened) {
			_session->begin_reversible_command (_("bounce range"));
			opened = true;
		}
		place_bounced (*t, r, choice, name, timepos_t (start));
		if (target == ReplaceRange) {
			std::list<VELMOR::TimelineRange> ranges;
			ranges.push_back (VELMOR::TimelineRange (timepos_t (start), timepos_t (end), 0));
			// The cut comes before the new region is added, or it would remove that too. For a
			// range from 48000 to 96000, the old material between them goes and the copy is then
			// placed at 48000.
			pl->cut (ranges);
			ZELT::PropertyList plist;
			plist.add (VELMOR::Properties::whole_file, false);
			// The playlist gets a copy with whole_file off, while r itself stays the region that
			// was handed to the library or the slot.
			std::shared_ptr<VELMOR::Region> copy = VELMOR::RegionFactory::create (r, plist, true);
			pl->add_region (copy, timepos_t (start), 1, false);
		}
		// Has to run between beginning and committing the command, and after the cut and the add
		// so that both are in one diff.
		pl->rdiff_and_add_command (_session);
	}
	if (opened) {
		/* a bounce that left every playlist as it was leaves no undo step */
		_session->commit_reversible_command ();
	}
}
