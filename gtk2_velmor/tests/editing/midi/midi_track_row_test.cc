/* A MIDI track's row on a session of the dummy backend: its channel filter
 * window and channel grids (every button's effect on the track's mode and
 * mask), its display menu (on a MIDI bus row too, which has no track), and
 * step entry: the step-entry window's lengths, notes entered at a moving
 * insert point, rests, chords played into the track, and what the track's
 * ring of incoming MIDI gives the step editor. Then its MIDNAM instrument,
 * the controller and automation menus per channel played, and the MIDI
 * tracer's ports on the same engine. */

#include <gtkmm/dialog.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <gtest/gtest.h>

#include "temporal/beats.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"
#include "zelt/compose.h"

#include "midipp/midi_patch_manager.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_manager.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "editing/context/editing.h"
#include "editing/editor/editor.h"
#include "editing/midi_tools/midi_channel_selector_window.h"
#include "editing/midi_tools/midi_multiple_channel_selector.h"
#include "editing/midi/midi_region_view.h"
#include "editing/notes/note_base.h"
#include "velmor/config/rc_configuration.h"
#include "editing/context/selection.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/midi/piano_roll_header.h"
#include "editing/midi_tools/step_editor.h"
#include "editing/midi_tools/step_entry.h"
#include "editing/midi/controller_menu.h"
#include "editing/automation/automation_time_axis_view.h"
#include "canvas/container.h"
#include "canvas/rectangle.h"
#include "selection/time_selection.h"
#include "strips/route/patch_change_grid_dialog.h"
#include "pages/midi_tracer.h"
#include "windows/velmor_window.h"

#include "../../common/program_fixture.h"
#include "../../common/dropdown_items.h"
#include "../../common/test_support.h"
#include "../editor_test_util.h"
#include "../midi_test_util.h"

using namespace Temporal;

namespace {

using editor_test::editor;

void
settle ()
{
	program_fixture::iterate_for (60);
}

class MidiTrackRowTest : public midi_test::KeysProgramTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (start_suite ("praxel-midirow", "praxel-midirow-test"));
	}

	void SetUp () override
	{
		take_keys_row ();
		track->set_step_editing (false);
		settle ();
		ASSERT_TRUE (clear_track ());
		track->set_playback_channel_mode (VELMOR::AllChannels, 0xffff);
		track->set_capture_channel_mode (VELMOR::AllChannels, 0xffff);
		editor ()->set_edit_point_preference (Editing::EditAtPlayhead);
		session->request_locate (0, false, VELMOR::MustStop);
		ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_sample () == 0; }, 5000));
		StepEntry::instance ()->length_adjustment ().set_value (4);
		StepEntry::instance ()->dot_adjustment ().set_value (0);
		StepEntry::instance ()->velocity_adjustment ().set_value (64);
		ActionManager::set_toggleaction_state ("StepEditing/toggle-triplet", false);
	}

	void TearDown () override { track->set_step_editing (false); }

	/* the session saved, closed and opened again as the program opens one;
	 * the Keys row, its note lane and its track taken again */
	void save_close_and_reopen ()
	{
		settle ();
		ASSERT_EQ (0, session->save_state (""));
		const std::string path = session->path ();
		const std::string name = session->name ();
		track.reset ();
		row = nullptr;
		lane = nullptr;
		app->unload_session (false, true);
		program_fixture::iterate_for (200);
		session = new VELMOR::Session (*VELMOR::AudioEngine::instance (), path, name);
		app->set_session (session);
		ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->session () == session && midi_test::midi_row_of ("Keys"); }, 10000));
		program_fixture::iterate_for (100);
		ASSERT_NO_FATAL_FAILURE (take_keys_row ());
		track = std::dynamic_pointer_cast<VELMOR::MidiTrack> (row->route ());
		ASSERT_TRUE (track);
	}

	/* the notes of a region as (start ticks from the region's start, length ticks, note) */
	static std::vector<std::tuple<int64_t, int64_t, int>> notes_of (std::shared_ptr<VELMOR::MidiRegion> r)
	{
		std::vector<std::tuple<int64_t, int64_t, int>> v;
		std::shared_ptr<VELMOR::MidiModel> m = r->midi_source ()->model ();
		auto lm = m->read_lock ();
		for (auto const& n : m->notes ()) {
			v.emplace_back ((n->time () - r->start ().beats ()).to_ticks (), n->length ().to_ticks (), n->note ());
		}
		return v;
	}
};

/* ---- channel grids and the channel filter window */

/* "Force" keeps the lowest chosen channel and announces it; releasing it
 * goes back to the chosen channels; with none chosen it takes channel 1;
 * "All", "None" and "Invert" do nothing while forcing. */
TEST_F (MidiTrackRowTest, MultipleChannelSelectorForcesOneChannel)
{
	MidiMultipleChannelSelector sel (VELMOR::FilterChannels, (1 << 3) | (1 << 7));
	std::vector<std::pair<int, int>> said;
	sel.ModeChanged.connect ([&said] (VELMOR::ChannelMode m, uint16_t v) { said.emplace_back ((int) m, (int) v); });

	sel.force_button ().set_active (true);
	EXPECT_EQ (1 << 3, sel.get_selected_channels ());
	EXPECT_FALSE (sel.all_button ().get_sensitive ());
	EXPECT_FALSE (sel.none_button ().get_sensitive ());
	EXPECT_FALSE (sel.invert_button ().get_sensitive ());
	ASSERT_FALSE (said.empty ());
	EXPECT_EQ (std::make_pair (2, 3), said.back ());

	sel.invert_button ().clicked ();
	sel.all_button ().clicked ();
	EXPECT_EQ (1 << 3, sel.get_selected_channels ()) << "no mask edits while forcing";

	/* clicking the forced channel off keeps it; another one moves the force */
	sel.button (3).set_active (false);
	EXPECT_EQ (1 << 3, sel.get_selected_channels ());
	sel.button (9).set_active (true);
	EXPECT_EQ (1 << 9, sel.get_selected_channels ());
	EXPECT_EQ (std::make_pair (2, 9), said.back ());

	said.clear ();
	sel.force_button ().set_active (false);
	ASSERT_EQ (1u, said.size ());
	EXPECT_EQ (std::make_pair (1, 1 << 9), said.back ());
	sel.invert_button ().clicked ();
	EXPECT_EQ (std::make_pair (1, 0xffff & ~(1 << 9)), said.back ());

	MidiMultipleChannelSelector empty (VELMOR::FilterChannels, 0);
	std::vector<std::pair<int, int>> heard;
	empty.ModeChanged.connect ([&heard] (VELMOR::ChannelMode m, uint16_t v) { heard.emplace_back ((int) m, (int) v); });
	empty.force_button ().set_active (true);
	EXPECT_EQ (1, empty.get_selected_channels ());
	EXPECT_EQ ((std::vector<std::pair<int, int>> { { 2, 0 }, { 2, 0 } }), heard);
}

/* Each press in the track's channel window, from a given filter, leaves the
 * track's filter as the table says, for capture and for playback alike;
 * what the track then reports shows on the buttons. */
TEST_F (MidiTrackRowTest, ChannelWindowButtonsGiveTheMasks)
{
	typedef std::function<void (MidiChannelSelectorWindow&, bool playback)> Press;
	auto mode = [] (VELMOR::ChannelMode m) -> Press {
		return [m] (MidiChannelSelectorWindow& w, bool pb) { (pb ? w.playback_mode_button (m) : w.capture_mode_button (m)).set_active (true); };
	};
	auto mask_button = [] (int which) -> Press {
		return [which] (MidiChannelSelectorWindow& w, bool pb) { (pb ? w.playback_mask_buttons () : w.capture_mask_buttons ())[which]->clicked (); };
	};
	auto channel = [] (int index, bool on) -> Press {
		return [index, on] (MidiChannelSelectorWindow& w, bool pb) { (pb ? w.playback_channel_buttons () : w.capture_channel_buttons ())[index]->set_active (on); };
	};
	const Press all = mask_button (0), none = mask_button (1), invert = mask_button (2);
	struct Case {
		const char* what;
		VELMOR::ChannelMode mode;
		uint16_t mask;
		std::vector<Press> presses;
		VELMOR::ChannelMode want_mode;
		uint16_t want_mask;
	};
	const Case cases[] = {
		{ "invert", VELMOR::FilterChannels, 0x00ff, { invert }, VELMOR::FilterChannels, 0xff00 },
		{ "none", VELMOR::FilterChannels, 0x0005, { none }, VELMOR::FilterChannels, 0x0000 },
		{ "all", VELMOR::FilterChannels, 0x0005, { all }, VELMOR::FilterChannels, 0xffff },
		{ "release 3, then 1", VELMOR::FilterChannels, 0x0005, { channel (2, false), channel (0, false) }, VELMOR::FilterChannels, 0x0000 },
		{ "press 16", VELMOR::FilterChannels, 0x0001, { channel (15, true) }, VELMOR::FilterChannels, 0x8001 },
		{ "all while all pass", VELMOR::AllChannels, 0x0003, { all, invert }, VELMOR::AllChannels, 0x0003 },
		{ "force keeps the mask", VELMOR::FilterChannels, 0x0006, { mode (VELMOR::ForceChannel) }, VELMOR::ForceChannel, 0x0006 },
		{ "forced, press 5", VELMOR::ForceChannel, 0x0006, { channel (4, true) }, VELMOR::ForceChannel, 0x0010 },
		{ "forced, invert", VELMOR::ForceChannel, 0x0010, { invert, none }, VELMOR::ForceChannel, 0x0010 },
		{ "back to all", VELMOR::ForceChannel, 0x0010, { mode (VELMOR::AllChannels) }, VELMOR::AllChannels, 0x0010 },
		{ "only selected, none, 3, force", VELMOR::AllChannels, 0xffff,
		  { mode (VELMOR::FilterChannels), none, channel (2, true), mode (VELMOR::ForceChannel) }, VELMOR::ForceChannel, 0x0004 },
	};
	for (bool pb : { true, false }) {
		for (Case const& c : cases) {
			if (pb) {
				track->set_playback_channel_mode (c.mode, c.mask);
			} else {
				track->set_capture_channel_mode (c.mode, c.mask);
			}
			MidiChannelSelectorWindow w (track);
			w.show_all ();
			settle ();
			for (Press const& p : c.presses) {
				p (w, pb);
				settle ();
			}
			const VELMOR::ChannelMode got_mode = pb ? track->playback_channel_mode () : track->capture_channel_mode ();
			const uint16_t got_mask = pb ? track->playback_channel_mask () : track->capture_channel_mask ();
			EXPECT_EQ (c.want_mode, got_mode) << c.what << (pb ? " (playback)" : " (capture)");
			EXPECT_EQ (c.want_mask, got_mask) << c.what << (pb ? " (playback)" : " (capture)");

			/* the window shows what the track holds */
			std::vector<Gtk::ToggleButton*> const& b = pb ? w.playback_channel_buttons () : w.capture_channel_buttons ();
			ASSERT_EQ (16u, b.size ()) << c.what;
			EXPECT_TRUE ((pb ? w.playback_mode_button (got_mode) : w.capture_mode_button (got_mode)).get_active ()) << c.what;
			for (int i = 0; i < 16; ++i) {
				bool want;
				switch (got_mode) {
				case VELMOR::FilterChannels: want = got_mask & (1 << i); break;
				case VELMOR::ForceChannel: want = i + 1 == __builtin_ffs (got_mask); break;
				default: want = b[i]->get_active (); break;
				}
				EXPECT_EQ (want, b[i]->get_active ()) << c.what << ", button " << i + 1;
				EXPECT_EQ (got_mode != VELMOR::AllChannels, b[i]->get_sensitive ()) << c.what << ", button " << i + 1;
			}
			for (Gtk::Button* mb : pb ? w.playback_mask_buttons () : w.capture_mask_buttons ()) {
				EXPECT_EQ (got_mode == VELMOR::FilterChannels, mb->get_sensitive ()) << c.what;
			}
		}
	}
}

/* "Channel Selector..." makes the window once, then hides and shows it. */
TEST_F (MidiTrackRowTest, ChannelSelectorEntryTogglesTheWindow)
{
	row->build_display_menu ();
	Gtk::Menu* menu = row->display_menu_widget ();
	ASSERT_TRUE (menu);
	for (const char* label : { "Note Range", "Note Mode", "MIDNAM Selector...", "Channel Selector...", "Patch Selector...", "Restore Patch", "Color Mode", "Key Enforcement" }) {
		EXPECT_TRUE (editor_test::menu_item (*menu, label)) << label;
	}
	/* the key's enforcement goes with the key: right after "Scale..." */
	std::vector<std::string> top;
	for (Gtk::MenuItem& i : menu->items ()) {
		top.push_back (i.get_label ());
	}
	auto scale = std::find (top.begin (), top.end (), "Scale...");
	ASSERT_NE (top.end (), scale);
	ASSERT_NE (top.end (), scale + 1);
	EXPECT_EQ ("Key Enforcement", *(scale + 1));
	Gtk::MenuItem* cs = editor_test::menu_item (*menu, "Channel Selector...");
	ASSERT_TRUE (cs);
	cs->activate ();
	settle ();
	MidiChannelSelectorWindow* w = row->channel_selector_window ();
	ASSERT_TRUE (w);
	EXPECT_TRUE (w->get_visible ());
	row->toggle_channel_selector ();
	settle ();
	EXPECT_EQ (w, row->channel_selector_window ());
	EXPECT_FALSE (w->get_visible ());
	row->toggle_channel_selector ();
	settle ();
	EXPECT_TRUE (w->get_visible ());
	w->hide ();

	/* "Restore Patch" flips the track's setting, building the menu does not */
	const bool was = track->restore_pgm_on_load ();
	row->build_display_menu ();
	EXPECT_EQ (was, track->restore_pgm_on_load ());
	Gtk::MenuItem* rp = editor_test::menu_item (*row->display_menu_widget (), "Restore Patch");
	ASSERT_TRUE (rp);
	rp->activate ();
	EXPECT_EQ (!was, track->restore_pgm_on_load ());
	track->set_restore_pgm_on_load (was);

	/* "Percussive" sets lane and track */
	row->set_note_mode (VELMOR::Percussive);
	EXPECT_EQ (VELMOR::Percussive, track->note_mode ());
	EXPECT_EQ (VELMOR::Percussive, lane->note_mode ());
	row->set_note_mode (VELMOR::Sustained);
	EXPECT_EQ (VELMOR::Sustained, track->note_mode ());
}

/* A MIDI bus row has no track: every entry of its menus acts without one. */
TEST_F (MidiTrackRowTest, MidiBusRowMenusActWithoutATrack)
{
	VELMOR::RouteList busses = session->new_midi_route (nullptr, 1, "Synths", false, std::shared_ptr<VELMOR::PluginInfo> (), nullptr,
	                                                    VELMOR::PresentationInfo::MidiBus, VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (1u, busses.size ());
	const std::string bus_name = busses.front ()->name ();
	ASSERT_TRUE (program_fixture::wait_for ([&bus_name] { return editor_test::row_of (bus_name) != nullptr; }, 5000));
	ASSERT_TRUE (midi_test::midi_row_of (bus_name)) << "a MIDI bus has a MIDI row";
	MidiTimeAxisView* bus = midi_test::midi_row_of (bus_name);
	ASSERT_FALSE (bus->is_track ());
	/* a new bus starts selected: its entries are tried with nothing
	 * selected, so that none of them ("Remove") acts on the selection */
	editor ()->get_selection ().clear_tracks ();

	bus->build_display_menu ();
	Gtk::Menu* menu = bus->display_menu_widget ();
	ASSERT_TRUE (menu);
	EXPECT_FALSE (editor_test::menu_item (*menu, "Channel Selector..."));
	EXPECT_FALSE (editor_test::menu_item (*menu, "Restore Patch"));
	/* every entry, and every entry of its submenus */
	std::function<void (Gtk::Menu&)> activate_all = [&activate_all] (Gtk::Menu& m) {
		for (Gtk::MenuItem& i : m.items ()) {
			/* "Scale..." runs the modal scale editor (its tests answer it) */
			if (i.get_label () == "Hide" || i.get_label () == "Active" || i.get_label () == "Scale...") {
				continue;
			}
			if (Gtk::Menu* sub = i.get_submenu ()) {
				activate_all (*sub);
			} else {
				i.activate ();
			}
		}
	};
	/* entries that ask something in a modal dialog ("Scale...") are answered
	 * with Cancel, as a user closing it would */
	sigc::connection answer = Glib::signal_timeout ().connect ([] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
			if (d && d->get_modal () && d->get_visible ()) {
				d->response (Gtk::RESPONSE_CANCEL);
			}
		}
		return true;
	}, 20);
	activate_all (*menu);
	answer.disconnect ();
	bus->toggle_channel_selector ();
	bus->toggle_restore_pgm_on_load ();
	bus->set_note_mode (VELMOR::Percussive, false);
	bus->start_step_editing ();
	bus->check_step_edit ();
	bus->stop_step_editing ();
	EXPECT_FALSE (bus->channel_selector_window ());
	EXPECT_FALSE (bus->step_editor ());
	EXPECT_FALSE (bus->add_region (timepos_t (Beats ()), timecnt_t (Beats (4, 0)), true));
	Gtk::Menu automation;
	bus->add_automation_menu_items (automation);
	activate_all (automation);
	settle ();
	session->remove_route (busses.front ());
}

/* ---- note selection by pitch */

/* A key of the row's keyboard selects that pitch in the lane's selected
 * region only, on the channels the track plays only; adding keeps what was
 * selected, toggling takes it out, setting drops the notes chosen elsewhere. */
TEST_F (MidiTrackRowTest, PitchSelectionFollowsSelectedRegionsAndChannels)
{
	using midi_test::NoteSpec;
	const std::vector<NoteSpec> notes = { { 0, Beats (0, 0), Beats (1, 0), 60, 90 }, { 1, Beats (1, 0), Beats (1, 0), 60, 90 },
		                              { 0, Beats (2, 0), Beats (1, 0), 62, 90 } };
	std::shared_ptr<VELMOR::MidiRegion> a = midi_test::add_notes_region (*session, *track, notes, 0, Beats (4, 0), Beats (), "a");
	std::shared_ptr<VELMOR::MidiRegion> b = midi_test::add_notes_region (*session, *track, notes, 4 * 48000, Beats (4, 0), Beats (), "b");
	ASSERT_TRUE (program_fixture::wait_for ([&] { return view_of (a) && view_of (b); }, 5000));
	MidiRegionView* va = view_of (a);
	MidiRegionView* vb = view_of (b);
	editor ()->get_selection ().clear ();

	/* one region selected: only there, and channel 1 only while the track plays only it */
	track->set_playback_channel_mode (VELMOR::FilterChannels, 0x0001);
	settle ();
	editor ()->get_selection ().set (va);
	row->select_notes_of_pitch (60, MidiTimeAxisView::PitchSet);
	EXPECT_EQ (1u, va->selection ().size ());
	EXPECT_EQ (0u, vb->selection ().size ());

	/* adding 62 keeps 60; toggling 62 takes it out again */
	row->select_notes_of_pitch (62, MidiTimeAxisView::PitchAdd);
	EXPECT_EQ (2u, va->selection ().size ());
	row->select_notes_of_pitch (62, MidiTimeAxisView::PitchToggle);
	EXPECT_EQ (1u, va->selection ().size ());

	/* all channels played: both notes of the pitch, in the other selected region */
	track->set_playback_channel_mode (VELMOR::AllChannels, 0xffff);
	settle ();
	editor ()->get_selection ().set (vb);
	row->select_notes_of_pitch (60, MidiTimeAxisView::PitchSet);
	EXPECT_EQ (0u, va->selection ().size ()) << "setting drops the notes chosen elsewhere";
	EXPECT_EQ (2u, vb->selection ().size ());
	editor ()->get_selection ().clear ();
}

/* A region's notes are drawn again when the engine's option of the first
 * bank's number changes (the flags' banks read it), as they are for the
 * program's own options. */
TEST_F (MidiTrackRowTest, RegionViewsRedrawWhenTheFirstBanksNumberChanges)
{
	using midi_test::NoteSpec;
	std::shared_ptr<VELMOR::MidiRegion> a = midi_test::add_notes_region (*session, *track, { { 0, Beats (1, 0), Beats (1, 0), 60, 90 } }, 0, Beats (4, 0), Beats (), "a");
	ASSERT_TRUE (program_fixture::wait_for ([&] { return view_of (a) && item_of_pitch (view_of (a), 60); }, 5000));
	MidiRegionView* va = view_of (a);
	ASSERT_TRUE (VELMOR::Config);
	const bool was = VELMOR::Config->get_first_midi_bank_is_zero ();
	for (bool zero : { !was, was }) {
		SCOPED_TRACE (zero);
		NoteBase* n = item_of_pitch (va, 60);
		ASSERT_TRUE (n);
		settle ();
		ASSERT_TRUE (n->item ()->visible ());
		/* hidden behind the view's back: only a redraw shows it again */
		n->hide ();
		ASSERT_FALSE (n->item ()->visible ());
		VELMOR::Config->set_first_midi_bank_is_zero (zero);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return n->item ()->visible (); }, 3000)) << "not drawn again";
	}
	VELMOR::Config->set_first_midi_bank_is_zero (was);
}

/* ---- step entry */

/* The note length from "1/Note", dots and triplets, in ticks. */
TEST_F (MidiTrackRowTest, StepEntryNoteLengths)
{
	StepEntry* se = StepEntry::instance ();
	struct Case {
		int divisor;
		int dots;
		bool triplet;
		int64_t ticks;
	};
	const Case cases[] = {
		{ 4, 0, false, 1920 }, { 8, 0, true, 640 }, { 8, 1, false, 1440 }, { 8, 3, false, 1800 }, { 3, 0, false, 2560 },
		{ 1, 0, false, 7680 }, { 2, 2, false, 6720 }, { 16, 0, true, 320 }, { 128, 0, false, 60 },
	};
	for (Case const& c : cases) {
		se->length_adjustment ().set_value (c.divisor);
		se->dot_adjustment ().set_value (c.dots);
		ActionManager::set_toggleaction_state ("StepEditing/toggle-triplet", c.triplet);
		EXPECT_EQ (c.ticks, se->note_length ().to_ticks ()) << "1/" << c.divisor << ", " << c.dots << " dots" << (c.triplet ? ", triplet" : "");
	}
	ActionManager::set_toggleaction_state ("StepEditing/toggle-triplet", false);
	se->dot_adjustment ().set_value (0);

	/* presets and their actions */
	ActionManager::do_action ("StepEditing/note-length-third");
	EXPECT_EQ (3, se->length_adjustment ().get_value ());
	ActionManager::do_action ("StepEditing/note-velocity-mf");
	EXPECT_EQ (80, se->note_velocity ());
	se->length_adjustment ().set_value (1);
	se->next_note_length ();
	EXPECT_EQ (1, se->length_adjustment ().get_value ());
	se->prev_note_length ();
	EXPECT_EQ (2, se->length_adjustment ().get_value ());
	se->velocity_adjustment ().set_value (10);
	se->prev_note_velocity ();
	EXPECT_EQ (1, se->note_velocity ());
	se->velocity_adjustment ().set_value (112);
	se->next_note_velocity ();
	EXPECT_EQ (127, se->note_velocity ());
	se->next_note_velocity ();
	EXPECT_EQ (127, se->note_velocity ());
}

/* The chord and note length buttons are a fifth of their text's width wider
 * than a plain button with that text; the velocity buttons are plain. */
TEST_F (MidiTrackRowTest, StepEntryNoteButtonsHaveTheirWidthPadding)
{
	StepEntry* se = StepEntry::instance ();
	std::map<std::string, VelmorWidgets::VelmorButton*> buttons;
	std::function<void (Gtk::Widget&)> walk = [&] (Gtk::Widget& w) {
		if (VelmorWidgets::VelmorButton* b = dynamic_cast<VelmorWidgets::VelmorButton*> (&w)) {
			if (b->get_related_action ()) {
				buttons[b->get_related_action ()->get_name ()] = b;
			}
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
			for (Gtk::Widget* child : c->get_children ()) {
				walk (*child);
			}
		}
	};
	walk (*se);
	const Pango::FontDescription fonts[] = { VELMOR_UI_UTILS::sanitized_font ("VelmorSans 24"), VELMOR_UI_UTILS::sanitized_font ("VelmorSans 12") };
	struct Case {
		const char* action;
		double padding;
	} const cases[] = {
		{ "toggle-chord", 0.2 }, { "note-length-whole", 0.2 }, { "note-length-quarter", 0.2 }, { "note-length-sixtyfourth", 0.2 },
		{ "note-velocity-mp", 0 }, { "note-velocity-fff", 0 },
	};
	for (Case const& c : cases) {
		VelmorWidgets::VelmorButton* b = buttons[c.action];
		ASSERT_TRUE (b) << c.action;
		const Gtk::Requisition got = b->size_request ();
		/* the same text in the font that gives the button's height */
		bool matched = false;
		for (Pango::FontDescription const& f : fonts) {
			VelmorWidgets::VelmorButton plain;
			plain.set_text (b->get_text ());
			plain.set_layout_font (f);
			const Gtk::Requisition want = plain.size_request ();
			if (want.height != got.height || matched) {
				continue;
			}
			matched = true;
			Glib::RefPtr<Pango::Layout> l = b->create_pango_layout (b->get_text ());
			l->set_font_description (f);
			int tw = 0, th = 0;
			l->get_pixel_size (tw, th);
			ASSERT_GT (tw, 0) << c.action;
			EXPECT_EQ (want.width + (int) lrint (tw * c.padding), got.width) << c.action << ": text " << tw << " wide";
		}
		EXPECT_TRUE (matched) << c.action << " is in neither font";
	}
}

/* The preset buttons follow the spin buttons: a value no preset has lights
 * none, and going back to the preset's value lights it again (its action
 * never stopped being the active one); choosing a preset sets the value. */
TEST_F (MidiTrackRowTest, StepEntryPresetButtonsFollowTheValues)
{
	StepEntry* se = StepEntry::instance ();
	std::map<std::string, VelmorWidgets::VelmorButton*> buttons;
	std::function<void (Gtk::Widget&)> walk = [&] (Gtk::Widget& w) {
		if (VelmorWidgets::VelmorButton* b = dynamic_cast<VelmorWidgets::VelmorButton*> (&w)) {
			if (b->get_related_action ()) {
				buttons[b->get_related_action ()->get_name ()] = b;
			}
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
			for (Gtk::Widget* child : c->get_children ()) {
				walk (*child);
			}
		}
	};
	walk (*se);
	auto lit = [&] (char const* name) {
		EXPECT_TRUE (buttons[name]) << name;
		return buttons[name] && buttons[name]->active_state () != Zedor2ezu::Off;
	};
	struct Case {
		const char* what;
		Gtk::Adjustment& adj;
		const char* preset;
		double preset_value;
		double odd_value;
		const char* other;
		double other_value;
	};
	const Case cases[] = {
		{ "velocity", se->velocity_adjustment (), "note-velocity-mp", 64, 70, "note-velocity-mf", 80 },
		{ "length", se->length_adjustment (), "note-length-quarter", 4, 5, "note-length-eighth", 8 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		c.adj.set_value (c.preset_value);
		EXPECT_TRUE (lit (c.preset));
		c.adj.set_value (c.odd_value);
		EXPECT_FALSE (lit (c.preset)) << "no preset has that value";
		EXPECT_FALSE (lit (c.other));
		c.adj.set_value (c.preset_value);
		EXPECT_TRUE (lit (c.preset)) << "back at the preset's value";
		EXPECT_EQ (c.preset_value, c.adj.get_value ());
		ActionManager::do_action (ZELT::string_compose ("StepEditing/%1", c.other));
		EXPECT_EQ (c.other_value, c.adj.get_value ());
		EXPECT_TRUE (lit (c.other));
		EXPECT_FALSE (lit (c.preset));
		c.adj.set_value (c.preset_value);
		EXPECT_TRUE (lit (c.preset));
		EXPECT_FALSE (lit (c.other));
	}
}

/* Step entry on the track: the window serves its step editor, a region of
 * one bar appears at the edit point, notes go in where the insert point
 * stands and move it on by their length, a rest moves it by its own; a note
 * past the region's end lengthens it. Each note is one undo step. */
TEST_F (MidiTrackRowTest, StepEntryEntersNotesAndRests)
{
	/* before any step entry, the note actions do nothing */
	ActionManager::do_action ("StepEditing/insert-c");
	EXPECT_TRUE (track->playlist ()->region_list ().empty ());

	track->set_step_editing (true);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return row->step_editor () && row->step_editor ()->edit_region (); }, 5000));
	StepEntry* se = StepEntry::instance ();
	EXPECT_EQ (row->step_editor (), se->step_editor ());
	EXPECT_EQ ("Step Entry: Keys", se->get_title ());
	EXPECT_TRUE (se->get_visible ());
	std::shared_ptr<VELMOR::MidiRegion> r = row->step_editor ()->edit_region ();
	EXPECT_EQ (Beats (4, 0), r->length ().beats ()) << "a bar of 4/4";
	EXPECT_EQ (timepos_t (Beats ()), r->position ());

	se->octave_adjustment ().set_value (5);
	ActionManager::do_action ("StepEditing/insert-c");
	ActionManager::do_action ("StepEditing/insert-e");
	ActionManager::do_action ("StepEditing/note-length-eighth");
	ActionManager::do_action ("StepEditing/insert-g");
	ActionManager::do_action ("StepEditing/insert-rest");
	ActionManager::do_action ("StepEditing/note-length-half");
	ActionManager::do_action ("StepEditing/insert-b");
	settle ();
	EXPECT_EQ (Beats::ticks (1920 + 1920 + 960 + 960 + 3840), row->step_editor ()->beat_pos ());
	const std::vector<std::tuple<int64_t, int64_t, int>> want = {
		{ 0, 1920, 60 }, { 1920, 1920, 64 }, { 3840, 960, 67 }, { 5760, 3840, 71 },
	};
	EXPECT_EQ (want, notes_of (r));
	EXPECT_EQ (Beats::ticks (5760 + 3840), r->length ().beats ()) << "the last note lengthens the region";

	/* back by a note length, never before the start */
	row->step_editor ()->move_step_edit_beat_pos (-Beats (100, 0));
	EXPECT_EQ (Beats (), row->step_editor ()->beat_pos ());
	row->step_editor ()->move_step_edit_beat_pos (Beats (100, 0));
	EXPECT_EQ (r->length ().beats (), row->step_editor ()->beat_pos ());
	row->step_editor ()->move_step_edit_beat_pos (-Beats::ticks (1920 + 960));
	EXPECT_EQ (Beats::ticks (6720), row->step_editor ()->beat_pos ());
	row->step_editor ()->step_edit_beat_sync ();
	EXPECT_EQ (Beats (4, 0), row->step_editor ()->beat_pos ());
	row->step_editor ()->step_edit_beat_sync ();
	EXPECT_EQ (Beats (4, 0), row->step_editor ()->beat_pos ());

	/* each entered note was its own undo step */
	session->undo (1);
	settle ();
	EXPECT_EQ (3u, notes_of (r).size ());

	/* closing the window ends step entry */
	se->hide ();
	settle ();
	EXPECT_FALSE (track->step_editing ());
}

/* What is played into the step-editing track reaches the step editor
 * through the track's ring: single notes advance the insert point, a chord
 * held together starts at one place and the next note follows its longest
 * note once every key is up; a note repeated within the chord goes in once. */
TEST_F (MidiTrackRowTest, PlayedChordsEnterThroughTheRing)
{
	VELMOR::DummyBackend* dummy = dynamic_cast<VELMOR::DummyBackend*> (VELMOR::AudioEngine::instance ()->current_backend ().get ());
	ASSERT_TRUE (dummy);
	track->input ()->disconnect (this);
	ASSERT_EQ (0, track->input ()->midi (0)->connect ("system:midi_capture_1"));

	track->set_step_editing (true);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return row->step_editor () && row->step_editor ()->edit_region (); }, 5000));
	std::shared_ptr<VELMOR::MidiRegion> r = row->step_editor ()->edit_region ();
	auto play = [dummy] (uint8_t s, uint8_t n, uint8_t v) {
		const uint8_t b[3] = { s, n, v };
		dummy->inject_midi (0, b, 3);
	};
	auto notes_in = [&r] (size_t n) { return program_fixture::wait_for ([&r, n] { return notes_of (r).size () >= n; }, 5000); };

	play (0x90, 60, 100);
	play (0x80, 60, 0);
	ASSERT_TRUE (notes_in (1));
	ASSERT_TRUE (program_fixture::wait_for ([this] { return row->step_editor ()->beat_pos () == Beats (1, 0); }, 5000));

	row->step_editor ()->step_edit_toggle_chord ();
	StepEntry::instance ()->length_adjustment ().set_value (2);
	play (0x90, 64, 90);
	ASSERT_TRUE (notes_in (2));
	StepEntry::instance ()->length_adjustment ().set_value (4);
	play (0x90, 67, 90);
	play (0x90, 64, 80); /* again: once only */
	play (0x90, 71, 90);
	ASSERT_TRUE (notes_in (4));
	play (0x80, 64, 0);
	play (0x80, 67, 0);
	play (0x80, 64, 0);
	settle ();
	EXPECT_EQ (Beats (1, 0), row->step_editor ()->beat_pos ()) << "a key is still held";
	play (0x80, 71, 0);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return row->step_editor ()->beat_pos () == Beats (3, 0); }, 5000))
	        << "after the chord, by its longest note (a half)";
	row->step_editor ()->step_edit_toggle_chord ();
	settle ();

	const std::vector<std::tuple<int64_t, int64_t, int>> want = {
		{ 0, 1920, 60 }, { 1920, 3840, 64 }, { 1920, 1920, 67 }, { 1920, 1920, 71 },
	};
	EXPECT_EQ (want, notes_of (r));
	EXPECT_EQ (0u, track->step_edit_ring_buffer ().read_space ());
	track->input ()->disconnect (this);
}

/* The step editor takes only whole events from the track's ring: a note
 * whose bytes are not all written yet enters nothing and stays in the ring
 * until it is whole; an event over the editor's size cap is passed over and
 * counted, and the note after it enters as usual. */
TEST_F (MidiTrackRowTest, StepEntryWaitsForTornEventsAndSkipsOversizeOnes)
{
	track->input ()->disconnect (this); /* nothing but the test writes to the ring */
	track->set_step_editing (true);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return row->step_editor () && row->step_editor ()->edit_region (); }, 5000));
	std::shared_ptr<VELMOR::MidiRegion> r = row->step_editor ()->edit_region ();
	VELMOR::MidiEventRing& ring = track->step_edit_ring_buffer ();
	const size_t skipped = ring.skipped ();

	/* a note-on torn after its second byte */
	const int64_t time = 0;
	const uint32_t type = 0, size = 3;
	uint8_t prefix[VELMOR::MidiEventRing::prefix_size];
	memcpy (prefix, &time, 8);
	memcpy (prefix + 8, &type, 4);
	memcpy (prefix + 12, &size, 4);
	const uint8_t on[3] = { 0x90, 62, 100 };
	ASSERT_EQ (sizeof (prefix), ring.raw ().write (prefix, sizeof (prefix)));
	ASSERT_EQ (2u, ring.raw ().write (on, 2));
	program_fixture::iterate_for (100); /* the editor polls every 20 ms */
	EXPECT_TRUE (notes_of (r).empty ());
	EXPECT_EQ (Beats (), row->step_editor ()->beat_pos ());
	EXPECT_EQ (sizeof (prefix) + 2, ring.read_space ()) << "a torn event stays where it is";

	ASSERT_EQ (1u, ring.raw ().write (on + 2, 1));
	const uint8_t off[3] = { 0x80, 62, 0 };
	ASSERT_TRUE (ring.write (1, 0, 3, off));
	ASSERT_TRUE (program_fixture::wait_for ([&r] { return notes_of (r).size () == 1; }, 5000));
	ASSERT_TRUE (program_fixture::wait_for ([this] { return row->step_editor ()->beat_pos () == Beats (1, 0); }, 5000));

	/* a SysEx over the cap, then a note */
	std::vector<uint8_t> sysex (StepEditor::max_event_size + 1, 0x11);
	sysex.front () = 0xf0;
	sysex.back () = 0xf7;
	ASSERT_TRUE (ring.write (2, 0, (uint32_t) sysex.size (), sysex.data ()));
	const uint8_t on2[3] = { 0x90, 64, 90 }, off2[3] = { 0x80, 64, 0 };
	ASSERT_TRUE (ring.write (3, 0, 3, on2));
	ASSERT_TRUE (ring.write (4, 0, 3, off2));
	ASSERT_TRUE (program_fixture::wait_for ([&r] { return notes_of (r).size () == 2; }, 5000));
	settle ();
	EXPECT_EQ (skipped + 1, ring.skipped ());
	const std::vector<std::tuple<int64_t, int64_t, int>> want = { { 0, 1920, 62 }, { 1920, 1920, 64 } };
	EXPECT_EQ (want, notes_of (r));
	EXPECT_EQ (0u, ring.read_space ());
	track->set_step_editing (false);
	settle ();
}

/* Starting step entry on a second track takes the window over and ends the
 * first track's step entry. */
TEST_F (MidiTrackRowTest, SecondTrackTakesTheStepEntryWindowOver)
{
	VELMOR::MidiTrackList mt = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
	                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Bass", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (1u, mt.size ());
	ASSERT_TRUE (program_fixture::wait_for ([] { return midi_test::midi_row_of ("Bass") != nullptr; }, 5000));
	track->set_step_editing (true);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return StepEntry::instance ()->step_editor () == row->step_editor () && row->step_editor (); }, 5000));
	mt.front ()->set_step_editing (true);
	ASSERT_TRUE (program_fixture::wait_for ([] { return StepEntry::instance ()->get_title () == "Step Entry: Bass"; }, 5000));
	EXPECT_FALSE (track->step_editing ());
	EXPECT_TRUE (mt.front ()->step_editing ());
	mt.front ()->set_step_editing (false);
	settle ();
	session->remove_route (mt.front ());
}

} // namespace

/* ---- MIDNAM instruments */

namespace {

const char* const synth_doc = R"(<?xml version="1.0" encoding="UTF-8"?>
<MIDINameDocument>
  <Author>Test</Author>
  <MasterDeviceNames>
    <Manufacturer>Rowmaker</Manufacturer>
    <Model>Row Synth</Model>
    <CustomDeviceMode Name="Mode A">
      <ChannelNameSetAssignments><ChannelNameSetAssign Channel="1" NameSet="Set A"/></ChannelNameSetAssignments>
    </CustomDeviceMode>
    <CustomDeviceMode Name="Mode B">
      <ChannelNameSetAssignments><ChannelNameSetAssign Channel="1" NameSet="Set B"/></ChannelNameSetAssignments>
    </CustomDeviceMode>
    <ChannelNameSet Name="Set A">
      <AvailableForChannels><AvailableChannel Channel="1" Available="true"/></AvailableForChannels>
      <PatchBank Name="A Bank">
        <MIDICommands><ControlChange Control="0" Value="0"/><ControlChange Control="32" Value="0"/></MIDICommands>
        <PatchNameList><Patch Number="1" Name="Alpha Pad" ProgramChange="0"/></PatchNameList>
      </PatchBank>
    </ChannelNameSet>
    <ChannelNameSet Name="Set B">
      <AvailableForChannels><AvailableChannel Channel="1" Available="true"/></AvailableForChannels>
      <PatchBank Name="B Bank">
        <MIDICommands><ControlChange Control="0" Value="0"/><ControlChange Control="32" Value="0"/></MIDICommands>
        <PatchNameList><Patch Number="1" Name="Beta Lead" ProgramChange="0"/></PatchNameList>
      </PatchBank>
    </ChannelNameSet>
  </MasterDeviceNames>
</MIDINameDocument>
)";

const char* const mono_doc = R"(<?xml version="1.0" encoding="UTF-8"?>
<MIDINameDocument>
  <Author>Test</Author>
  <MasterDeviceNames>
    <Manufacturer>Rowmaker</Manufacturer>
    <Model>Row Mono</Model>
    <CustomDeviceMode Name="Only">
      <ChannelNameSetAssignments><ChannelNameSetAssign Channel="1" NameSet="Set"/></ChannelNameSetAssignments>
    </CustomDeviceMode>
    <ChannelNameSet Name="Set">
      <AvailableForChannels><AvailableChannel Channel="1" Available="true"/></AvailableForChannels>
      <PatchBank Name="Bank"><PatchNameList><Patch Number="1" Name="Mono Bass" ProgramChange="0"/></PatchNameList></PatchBank>
    </ChannelNameSet>
  </MasterDeviceNames>
</MIDINameDocument>
)";

/* the documents written to a folder of their own and read by the manager */
struct MidnamFiles {
	std::string dir;
	std::vector<std::string> files;
	MidnamFiles ()
	{
		char tmpl[] = "/tmp/praxel-rowmidnam-XXXXXX";
		dir = mkdtemp (tmpl) ? tmpl : "";
		for (auto const& d : { std::make_pair ("synth.midnam", synth_doc), std::make_pair ("mono.midnam", mono_doc) }) {
			const std::string p = dir + "/" + d.first;
			FILE* f = fopen (p.c_str (), "w");
			if (f) {
				fputs (d.second, f);
				fclose (f);
			}
			files.push_back (p);
		}
	}
	~MidnamFiles ()
	{
		for (auto const& f : files) {
			std::remove (f.c_str ());
		}
		rmdir (dir.c_str ());
	}
};

std::vector<std::string>
submenu_labels (VelmorWidgets::VelmorDropdown& d, std::string const& maker)
{
	std::vector<std::string> v;
	for (Gtk::MenuItem& i : d.menu ().items ()) {
		if (i.get_label () == maker && i.get_submenu ()) {
			for (Gtk::MenuItem& j : i.get_submenu ()->items ()) {
				v.push_back (j.get_label ());
			}
		}
	}
	return v;
}

} // namespace

/* The models of the MIDNAM files under their manufacturer; a model chosen
 * is kept with its first mode (or the stored one it has) and applied to the
 * track's instrument, the patch dialog following; a model with one mode
 * hides the mode selector; a model nobody knows falls back to Generic and is
 * not kept. The menu's entry toggles the MIDNAM window. */
TEST_F (MidiTrackRowTest, MidnamSelectorsChooseTheInstrument)
{
	MidnamFiles files;
	ASSERT_EQ (2, MIDI::Name::MidiPatchManager::instance ().add_search_path (files.dir));
	settle ();
	row->setup_midnam_patches ();
	EXPECT_EQ ((std::vector<std::string> { "Row Mono", "Row Synth" }), submenu_labels (row->midnam_model_selector (), "Rowmaker"));

	row->select_midi_patch ();
	settle ();
	PatchChangeGridDialog* d = row->patch_change_dialog ();
	ASSERT_TRUE (d);

	VELMOR::InstrumentInfo& info = track->instrument_info ();
	struct Case {
		const char* model;
		const char* stored_mode; /* before the choice, or null */
		const char* want_model;
		const char* want_mode;
		const char* kept_model; /* the row's property after it */
		bool mode_selector_shown;
		const char* first_program;
	};
	const Case cases[] = {
		{ "Row Synth", nullptr, "Row Synth", "Mode A", "Row Synth", true, "Alpha Pad" },
		{ "Row Synth", "Mode B", "Row Synth", "Mode B", "Row Synth", true, "Beta Lead" },
		{ "Row Mono", "Mode B", "Row Mono", "Only", "Row Mono", false, "Mono Bass" },
		{ "No Such Synth", nullptr, "Generic", "General MIDI", "", false, "Acoustic Grand Piano" },
	};
	for (Case const& c : cases) {
		if (c.stored_mode) {
			row->custom_device_mode_changed (c.stored_mode);
		}
		row->model_changed (c.model);
		settle ();
		EXPECT_EQ (c.want_model, info.model ()) << c.model;
		EXPECT_EQ (c.want_mode, info.mode ()) << c.model;
		EXPECT_EQ (c.kept_model, row->gui_property ("midnam-model-name")) << c.model;
		EXPECT_EQ (c.want_mode, row->gui_property ("midnam-custom-device-mode")) << c.model;
		EXPECT_EQ (c.want_model, row->midnam_model_selector ().get_text ());
		EXPECT_EQ (c.mode_selector_shown, row->midnam_mode_selector ().get_visible ()) << c.model;
		EXPECT_EQ (c.first_program, d->widget ().program_button (0).get_text ()) << c.model;
	}
	d->hide ();

	/* the window, shown and hidden by the entry */
	row->build_display_menu ();
	Gtk::MenuItem* ms = editor_test::menu_item (*row->display_menu_widget (), "MIDNAM Selector...");
	ASSERT_TRUE (ms);
	ms->activate ();
	settle ();
	ASSERT_TRUE (row->midnam_window ());
	EXPECT_TRUE (row->midnam_window ()->get_visible ());
	EXPECT_EQ ("MIDNAM Selector for Keys", row->midnam_window ()->get_title ());
	EXPECT_TRUE (row->midnam_channel_selector ().get_visible ());
	/* model, mode and channel, top to bottom, two pixels apart and from the edge */
	Gtk::VBox* box = dynamic_cast<Gtk::VBox*> (row->midnam_window ()->get_child ());
	ASSERT_TRUE (box);
	EXPECT_EQ (2u, box->get_border_width ());
	EXPECT_EQ (0, box->get_spacing ());
	const std::vector<Gtk::Widget*> selectors = box->get_children ();
	const std::vector<Gtk::Widget*> want_selectors = { &row->midnam_model_selector (), &row->midnam_mode_selector (), &row->midnam_channel_selector () };
	EXPECT_EQ (want_selectors, selectors);
	for (Gtk::Widget* w : selectors) {
		gboolean expand = true, fill = true;
		guint padding = 0;
		GtkPackType pack = GTK_PACK_END;
		gtk_box_query_child_packing (GTK_BOX (box->gobj ()), w->gobj (), &expand, &fill, &padding, &pack);
		EXPECT_FALSE (expand);
		EXPECT_FALSE (fill);
		EXPECT_EQ (2u, padding);
	}
	row->toggle_midnam_selector ();
	settle ();
	EXPECT_FALSE (row->midnam_window ()->get_visible ());

	MIDI::Name::MidiPatchManager::instance ().clear ();
	settle ();
	row->model_changed ("");
	EXPECT_EQ ("Generic", info.model ());
}

/* New notes' channel: the editor's draw channel, else the shown MIDNAM
 * channel, else the highest channel the track plays (1 for all or none). */
TEST_F (MidiTrackRowTest, PreferredChannelForNewNotes)
{
	struct Case {
		int draw;
		bool selector_shown;
		const char* midnam_channel;
		uint16_t mask;
		int want;
	};
	const Case cases[] = {
		{ 5, true, "Channel 4", 0x0088, 5 },   { -1, true, "Channel 4", 0x0088, 3 }, { -1, false, "Channel 4", 0x0088, 7 },
		{ -1, false, "Channel 4", 0xffff, 0 }, { -1, false, "", 0x0000, 0 },          { -1, false, "", 0x0001, 0 },
		{ -1, true, "Channel", 0x0010, 4 },
	};
	for (Case const& c : cases) {
		editor ()->set_draw_channel (c.draw);
		row->set_gui_property ("midnam-channel", std::string (c.midnam_channel));
		if (c.selector_shown) {
			row->midnam_channel_selector ().show ();
		} else {
			row->midnam_channel_selector ().hide ();
		}
		track->set_playback_channel_mode (VELMOR::FilterChannels, c.mask);
		EXPECT_EQ (c.want, row->get_preferred_midi_channel ()) << c.draw << " " << c.midnam_channel << " " << c.mask;
	}
	editor ()->set_draw_channel (-1);
	row->set_gui_property ("midnam-channel", std::string ("Channel 1"));
}

/* ---- the track's automation lanes */

/* A MIDI track's lanes have the theme's MIDI automation colour for their
 * base; its controller lanes show the time range selected on the track,
 * selected themselves or not, while its fader lane shows it only when
 * selected. */
TEST_F (MidiTrackRowTest, ControllerLanesTakeTheTracksColourAndTimeSelection)
{
	Noktal::Parameter const cc7 (VELMOR::MidiCCAutomation, 0, 7);
	row->create_automation_child (cc7, true);
	std::shared_ptr<AutomationTimeAxisView> cc = row->midi_automation_child (cc7);
	ASSERT_TRUE (cc);
	std::shared_ptr<AutomationTimeAxisView> gain = row->gain_automation_row ();
	ASSERT_TRUE (gain);
	row->show_gain_automation (true);
	settle ();
	UIConfiguration& ui = UIConfiguration::instance ();
	for (std::shared_ptr<AutomationTimeAxisView> const& lane : { cc, gain }) {
		VelmorCanvas::Rectangle* base = dynamic_cast<VelmorCanvas::Rectangle*> (lane->base_item ());
		ASSERT_TRUE (base);
		EXPECT_EQ (base->fill_color (), ui.color_mod ("midi automation track fill", "automation track fill")) << lane->name ();
	}

	TimeSelection ts;
	ts.push_back (VELMOR::TimelineRange (Temporal::timepos_t ((Temporal::samplepos_t) 48000), Temporal::timepos_t ((Temporal::samplepos_t) 96000), 1));
	row->show_selection (ts);
	EXPECT_TRUE (cc->selection_trim (1, true)) << "the controller lane shows the range";
	EXPECT_FALSE (gain->selection_trim (1, true)) << "an unselected fader lane does not";
	row->hide_selection ();
	row->show_gain_automation (false);
	row->create_automation_child (cc7, false);
	settle ();
}

/* ---- the controller menu and the MIDI automation menu */

namespace {

/* a MIDNAM document whose name sets use the given controller lists, each
 * list holding controllers first..last */
std::string
controls_doc (std::string const& model, std::vector<std::tuple<std::string, int, int>> const& lists)
{
	std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MIDINameDocument><Author>T</Author><MasterDeviceNames>"
	                "<Manufacturer>Ctlmaker</Manufacturer><Model>" + model + "</Model><CustomDeviceMode Name=\"M\"><ChannelNameSetAssignments>";
	int ch = 1;
	for (auto const& l : lists) {
		x += "<ChannelNameSetAssign Channel=\"" + std::to_string (ch++) + "\" NameSet=\"S" + std::get<0> (l) + "\"/>";
	}
	x += "</ChannelNameSetAssignments></CustomDeviceMode>";
	ch = 1;
	for (auto const& l : lists) {
		x += "<ChannelNameSet Name=\"S" + std::get<0> (l) + "\"><AvailableForChannels><AvailableChannel Channel=\"" + std::to_string (ch++) +
		     "\" Available=\"true\"/></AvailableForChannels><UsesControlNameList Name=\"" + std::get<0> (l) + "\"/>"
		     "<PatchBank Name=\"B\"><PatchNameList><Patch Number=\"1\" Name=\"P\" ProgramChange=\"0\"/></PatchNameList></PatchBank></ChannelNameSet>";
	}
	for (auto const& l : lists) {
		x += "<ControlNameList Name=\"" + std::get<0> (l) + "\">";
		for (int n = std::get<1> (l); n <= std::get<2> (l); ++n) {
			x += "<Control Type=\"7bit\" Number=\"" + std::to_string (n) + "\" Name=\"" + (n == 5 ? std::string ("A very long controller name here") : "C" + std::to_string (n)) + "\"/>";
		}
		x += "</ControlNameList>";
	}
	x += "</MasterDeviceNames></MIDINameDocument>\n";
	return x;
}

struct ControllerEntry {
	std::string submenu; /* "" directly in the menu */
	int number;
	uint16_t mask;       /* 0 for the single-channel callback */
	std::string name;
};

std::vector<ControllerEntry>
controller_entries (VELMOR::InstrumentInfo const& info, uint16_t mask, int max_len, std::vector<std::string>* labels)
{
	std::vector<ControllerEntry> v;
	Gtk::Menu menu;
	std::map<Gtk::Menu_Helpers::MenuList*, std::vector<ControllerEntry>> pending;
	build_controller_menu (
	    menu, info, mask,
	    [&] (Gtk::Menu_Helpers::MenuList& items, int n, std::string const& name) {
		    pending[&items].push_back (ControllerEntry { "", n, 0, name });
		    items.push_back (Gtk::Menu_Helpers::MenuElem (name));
	    },
	    [&] (Gtk::Menu_Helpers::MenuList& items, uint16_t m, int n, std::string const& name) {
		    pending[&items].push_back (ControllerEntry { "", n, m, name });
		    items.push_back (Gtk::Menu_Helpers::MenuElem (name));
	    },
	    max_len);
	for (Gtk::MenuItem& i : menu.items ()) {
		if (Gtk::Menu* sub = i.get_submenu ()) {
			labels->push_back (i.get_label ());
			for (ControllerEntry e : pending[&sub->items ()]) {
				e.submenu = i.get_label ();
				v.push_back (e);
			}
		}
	}
	for (ControllerEntry const& e : pending[&menu.items ()]) {
		v.push_back (e);
	}
	return v;
}

} // namespace

/* Without MIDNAM controller names: 1 to 127 but bank select, in four
 * groups, single or multi-channel as the mask says. With names: per named
 * list, straight in the menu for one short list, in groups of 32 positions
 * otherwise, names shortened when asked. */
TEST_F (MidiTrackRowTest, ControllerMenuGroupsTheControllers)
{
	MidnamFiles files; /* (for its folder) */
	{
		const std::string path = files.dir + "/none.midnam";
		FILE* f = fopen (path.c_str (), "w");
		ASSERT_TRUE (f);
		fputs (controls_doc ("Ctl None", {}).c_str (), f);
		fclose (f);
		files.files.push_back (path);
		ASSERT_TRUE (MIDI::Name::MidiPatchManager::instance ().load_midnam_file (path));
	}
	VELMOR::InstrumentInfo generic;
	generic.set_external_instrument ("Ctl None", "M");
	ASSERT_EQ (0u, generic.master_controller_count ());
	for (uint16_t mask : { (uint16_t) 0x0010, (uint16_t) 0x0000, (uint16_t) 0x0003 }) {
		std::vector<std::string> labels;
		std::vector<ControllerEntry> e = controller_entries (generic, mask, 0, &labels);
		EXPECT_EQ ((std::vector<std::string> { "Controllers 1-31", "Controllers 33-63", "Controllers 64-95", "Controllers 96-127" }), labels);
		ASSERT_EQ (126u, e.size ());
		std::map<std::string, int> per;
		for (ControllerEntry const& c : e) {
			++per[c.submenu];
			EXPECT_NE (0, c.number);
			EXPECT_NE (32, c.number);
			EXPECT_EQ ("Controller " + std::to_string (c.number), c.name);
			EXPECT_EQ (mask == 0x0003 ? 0x0003 : 0, c.mask) << c.number;
		}
		EXPECT_EQ ((std::map<std::string, int> { { "Controllers 1-31", 31 }, { "Controllers 33-63", 31 }, { "Controllers 64-95", 32 }, { "Controllers 96-127", 32 } }), per);
	}

	struct Doc {
		const char* model;
		std::vector<std::tuple<std::string, int, int>> lists;
		uint16_t mask;
		int max_len;
		std::vector<std::string> labels;
		size_t direct; /* entries straight in the menu */
	};
	const Doc docs[] = {
		{ "Ctl Two", { std::make_tuple ("A", 1, 40), std::make_tuple ("B", 1, 40) }, 0x0003, 0, { "A 1-31", "A 33-40", "B 1-31", "B 33-40" }, 0 },
		{ "Ctl Long", { std::make_tuple ("L", 1, 70) }, 0x0001, 0, { "Controllers 1-31", "Controllers 33-64", "Controllers 65-70" }, 0 },
		{ "Ctl Short", { std::make_tuple ("S", 0, 9) }, 0x0001, 20, {}, 9 },
	};
	for (Doc const& d : docs) {
		const std::string path = files.dir + "/" + d.model + ".midnam";
		FILE* f = fopen (path.c_str (), "w");
		ASSERT_TRUE (f);
		fputs (controls_doc (d.model, d.lists).c_str (), f);
		fclose (f);
		files.files.push_back (path);
		ASSERT_TRUE (MIDI::Name::MidiPatchManager::instance ().load_midnam_file (path));
		VELMOR::InstrumentInfo info;
		info.set_external_instrument (d.model, "M");
		ASSERT_LT (0u, info.master_controller_count ()) << d.model;
		std::vector<std::string> labels;
		std::vector<ControllerEntry> e = controller_entries (info, d.mask, d.max_len, &labels);
		EXPECT_EQ (d.labels, labels) << d.model;
		size_t direct = 0;
		for (ControllerEntry const& c : e) {
			EXPECT_NE (0, c.number);
			EXPECT_NE (32, c.number);
			direct += c.submenu.empty () ? 1 : 0;
			if (c.number == 5) {
				if (d.max_len) {
					EXPECT_LE (c.name.size (), 20u) << c.name;
					EXPECT_FALSE (c.name.empty ());
				} else {
					EXPECT_EQ ("A very long controller name here", c.name);
				}
			}
			/* each list's channels: one for "A" (channel 1) */
			EXPECT_EQ (0, c.mask) << d.model << " " << c.number;
		}
		EXPECT_EQ (d.direct, direct) << d.model;
	}
	MIDI::Name::MidiPatchManager::instance ().clear ();
	settle ();
}

/* The MIDI entries of the automation menu follow the channels the track
 * plays: one item for one channel, a submenu with all-channel entries for
 * several, a note for none; the controller lanes follow the mask when it
 * changes (controller 127 left alone). */
TEST_F (MidiTrackRowTest, AutomationMenuFollowsThePlayedChannels)
{
	auto labels_of = [] (Gtk::Menu& m) {
		std::vector<std::string> v;
		for (Gtk::MenuItem& i : m.items ()) {
			v.push_back (i.get_label ());
		}
		return v;
	};

	track->set_playback_channel_mode (VELMOR::FilterChannels, 0x0010);
	{
		Gtk::Menu m;
		row->add_automation_menu_items (m);
		Gtk::MenuItem* bender = editor_test::menu_item (m, "Bender");
		ASSERT_TRUE (bender);
		EXPECT_FALSE (bender->get_submenu ());
		Gtk::MenuItem* ctl = editor_test::menu_item (m, "Controllers");
		ASSERT_TRUE (ctl && ctl->get_submenu ());
		Gtk::Menu* first = ctl->get_submenu ()->items ()[0].get_submenu ();
		ASSERT_TRUE (first);
		/* (General MIDI names its controllers) */
		const std::string l1 = first->items ()[0].get_label ();
		EXPECT_EQ (0u, l1.find ("<b>1</b>: ")) << l1;
		EXPECT_EQ (l1.size () - 4, l1.rfind (" [5]")) << l1;
		EXPECT_TRUE (editor_test::menu_item (m, "Polyphonic Pressure"));
		bender->activate ();
		settle ();
		std::shared_ptr<AutomationTimeAxisView> lane = row->midi_automation_child (Noktal::Parameter (VELMOR::MidiPitchBenderAutomation, 4, 0));
		ASSERT_TRUE (lane);
		EXPECT_TRUE (lane->marked_for_display ());
		row->create_automation_child (Noktal::Parameter (VELMOR::MidiPitchBenderAutomation, 4, 0), false);
	}

	track->set_playback_channel_mode (VELMOR::FilterChannels, 0x0003);
	{
		Gtk::Menu m;
		row->add_automation_menu_items (m);
		Gtk::MenuItem* bender = editor_test::menu_item (m, "Bender");
		ASSERT_TRUE (bender && bender->get_submenu ());
		EXPECT_EQ ((std::vector<std::string> { "Hide all channels", "Show all channels", "Channel 1", "Channel 2" }), labels_of (*bender->get_submenu ()));
		bender->get_submenu ()->items ()[1].activate ();
		settle ();
		for (uint8_t c : { 0, 1 }) {
			std::shared_ptr<AutomationTimeAxisView> lane = row->midi_automation_child (Noktal::Parameter (VELMOR::MidiPitchBenderAutomation, c, 0));
			ASSERT_TRUE (lane) << (int) c;
			EXPECT_TRUE (lane->marked_for_display ());
		}
		row->change_all_channel_tracks_visibility (false, Noktal::Parameter (VELMOR::MidiPitchBenderAutomation, 0, 0));
		EXPECT_FALSE (row->midi_automation_child (Noktal::Parameter (VELMOR::MidiPitchBenderAutomation, 1, 0))->marked_for_display ());
	}

	track->set_playback_channel_mode (VELMOR::FilterChannels, 0x0000);
	{
		Gtk::Menu m;
		row->add_automation_menu_items (m);
		EXPECT_FALSE (editor_test::menu_item (m, "Bender"));
		EXPECT_FALSE (editor_test::menu_item (m, "Controllers"));
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (m.items ().back ().get_child ());
		ASSERT_TRUE (l);
		EXPECT_EQ ("No MIDI Channels selected", l->get_text ());
	}

	/* lanes of controller 7 on channels 1 and 2, and of 127 on channel 1 */
	track->set_playback_channel_mode (VELMOR::FilterChannels, 0x0003);
	settle ();
	for (uint8_t c : { 0, 1 }) {
		row->create_automation_child (Noktal::Parameter (VELMOR::MidiCCAutomation, c, 7), true);
	}
	row->create_automation_child (Noktal::Parameter (VELMOR::MidiCCAutomation, 0, 127), true);
	track->set_playback_channel_mask (0x0002);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return !row->midi_automation_child (Noktal::Parameter (VELMOR::MidiCCAutomation, 0, 7))->marked_for_display (); }, 3000));
	EXPECT_TRUE (row->midi_automation_child (Noktal::Parameter (VELMOR::MidiCCAutomation, 1, 7))->marked_for_display ());
	EXPECT_TRUE (row->midi_automation_child (Noktal::Parameter (VELMOR::MidiCCAutomation, 0, 127))->marked_for_display ()) << "127 stays";
	for (uint8_t c : { 0, 1 }) {
		row->create_automation_child (Noktal::Parameter (VELMOR::MidiCCAutomation, c, 7), false);
	}
	row->create_automation_child (Noktal::Parameter (VELMOR::MidiCCAutomation, 0, 127), false);
	track->set_playback_channel_mode (VELMOR::AllChannels, 0xffff);
	settle ();
}

/* From a selection's menu the per-channel entries act for one row only, so
 * with two rows selected they are insensitive; "Show All Automation" there
 * asks once and reaches every selected row. The controller menu is kept
 * between builds (its items follow the lanes) and made again when the
 * channels played change. */
TEST_F (MidiTrackRowTest, AutomationMenuForASelectionAndTheKeptControllerMenu)
{
	VELMOR::MidiTrackList tl = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), false,
	                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Second Keys",
	                                                    VELMOR::PresentationInfo::max_order, VELMOR::Normal, false);
	ASSERT_EQ (1u, tl.size ());
	std::shared_ptr<VELMOR::MidiTrack> second_track = tl.front ();
	const std::string second_name = second_track->name ();
	ASSERT_TRUE (program_fixture::wait_for ([&second_name] { return midi_test::midi_row_of (second_name) != nullptr; }, 5000));
	MidiTimeAxisView* second = midi_test::midi_row_of (second_name);
	track->set_playback_channel_mode (VELMOR::FilterChannels, 0x0001);
	second_track->set_playback_channel_mode (VELMOR::FilterChannels, 0x0001);
	settle ();

	struct Case {
		int selected; /* rows selected: this one, or both */
		bool for_selection;
		bool sensitive;
	} const cases[] = { { 1, false, true }, { 2, false, true }, { 1, true, true }, { 2, true, false } };
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.selected) + (c.for_selection ? " for the selection" : " for the row"));
		editor ()->get_selection ().set (row);
		if (c.selected == 2) {
			editor ()->get_selection ().add (second);
		}
		row->build_automation_action_menu (c.for_selection);
		Gtk::Menu* m = row->automation_menu ();
		ASSERT_TRUE (m);
		for (const char* l : { "Bender", "Pressure", "Polyphonic Pressure" }) {
			Gtk::MenuItem* i = editor_test::menu_item (*m, l);
			ASSERT_TRUE (i) << l;
			EXPECT_EQ (c.sensitive, i->get_sensitive ()) << l;
		}
		Gtk::MenuItem* ctl = editor_test::menu_item (*m, "Controllers");
		ASSERT_TRUE (ctl);
		EXPECT_TRUE (ctl->get_sensitive ());
		EXPECT_EQ (row->controller_menu (), ctl->get_submenu ()) << "the kept controller menu hangs from the new menu";
	}

	/* the controller menu survives a rebuild, and its items follow the lanes */
	Gtk::Menu* kept = row->controller_menu ();
	const Noktal::Parameter cc1 (VELMOR::MidiCCAutomation, 0, 1);
	Gtk::CheckMenuItem* item = row->automation_child_menu_item (cc1);
	ASSERT_TRUE (item);
	EXPECT_FALSE (item->get_active ());
	row->create_automation_child (cc1, true);
	row->build_automation_action_menu (false);
	EXPECT_EQ (kept, row->controller_menu ());
	EXPECT_TRUE (item->get_active ()) << "the kept item says what the lane shows";
	item->set_active (false);
	EXPECT_FALSE (row->midi_automation_child (cc1)->marked_for_display ());
	/* the channels played change: the menu is made anew for them */
	track->set_playback_channel_mask (0x0002);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return row->controller_menu () == nullptr; }, 3000));
	row->build_automation_action_menu (false);
	ASSERT_TRUE (row->controller_menu ());
	EXPECT_FALSE (row->automation_child_menu_item (cc1));
	EXPECT_TRUE (row->automation_child_menu_item (Noktal::Parameter (VELMOR::MidiCCAutomation, 1, 1)));
	track->set_playback_channel_mask (0x0001);
	settle ();

	/* showing all from a selection of both rows asks once and shows both */
	editor ()->get_selection ().set (row);
	editor ()->get_selection ().add (second);
	int asked = 0;
	MidiTimeAxisView::show_all_answer = [&asked] () { ++asked; return true; };
	row->build_automation_action_menu (true);
	Gtk::MenuItem* show_all = editor_test::menu_item (*row->automation_menu (), "Show All Automation");
	ASSERT_TRUE (show_all);
	show_all->activate ();
	settle ();
	EXPECT_EQ (1, asked) << "one question for the selection";
	for (MidiTimeAxisView* r : { row, second }) {
		ASSERT_TRUE (r->gain_automation_row ());
		EXPECT_TRUE (r->gain_automation_row ()->marked_for_display ()) << r->name ();
	}
	/* and the next request asks again */
	row->show_all_automation ();
	EXPECT_EQ (2, asked);
	asked = 0;
	MidiTimeAxisView::show_all_answer = [&asked] () { ++asked; return false; };
	row->hide_all_automation ();
	second->hide_all_automation ();
	row->show_all_automation (true);
	EXPECT_EQ (1, asked);
	EXPECT_FALSE (second->gain_automation_row ()->marked_for_display ()) << "No shows nothing";
	MidiTimeAxisView::show_all_answer = nullptr;

	/* the display menu's colour mode and note range act on the selected rows */
	editor ()->get_selection ().set (row);
	editor ()->get_selection ().add (second);
	row->set_color_mode (VELMOR::MeterColors, true);
	second->set_color_mode (VELMOR::MeterColors, true);
	row->build_display_menu ();
	Gtk::MenuItem* colours = editor_test::menu_item (*row->display_menu_widget (), "Color Mode");
	ASSERT_TRUE (colours && colours->get_submenu ());
	Gtk::MenuItem* channel_colours = editor_test::menu_item (*colours->get_submenu (), "Channel Colors");
	ASSERT_TRUE (channel_colours);
	channel_colours->activate ();
	EXPECT_EQ (VELMOR::ChannelColors, row->color_mode ());
	EXPECT_EQ (VELMOR::ChannelColors, second->color_mode ()) << "the other selected row";
	row->set_visibility_note_range (MidiViewBackground::FullNoteRange, true);
	for (MidiTimeAxisView* r : { row, second }) {
		ASSERT_TRUE (r->midi_view ());
		EXPECT_EQ (0, r->midi_view ()->lowest_visible_note ()) << r->name ();
		EXPECT_EQ (127, r->midi_view ()->highest_visible_note ()) << r->name ();
	}
	row->set_color_mode (VELMOR::MeterColors, true, true);

	/* a parameter no lane is made for says so; the route's own lanes are the base row's */
	{
		test_support::Messages m;
		EXPECT_FALSE (row->create_automation_child (Noktal::Parameter ((VELMOR::AutomationType) 99, 0, 0), true));
		EXPECT_TRUE (m.any_warning_contains ("MidiTimeAxisView: unknown automation child ")) << m.warning.size ();
	}
	std::shared_ptr<AutomationTimeAxisView> gain = row->create_automation_child (Noktal::Parameter (VELMOR::GainAutomation, 0, 0), true);
	ASSERT_TRUE (gain);
	EXPECT_EQ (gain, row->gain_automation_row ());
	EXPECT_TRUE (gain->marked_for_display ());
	row->create_automation_child (Noktal::Parameter (VELMOR::GainAutomation, 0, 0), false);
	EXPECT_EQ (row->velocity_lane (), row->create_automation_child (Noktal::Parameter (VELMOR::MidiVelocityAutomation, 0, 0), false));

	editor ()->get_selection ().clear_tracks ();
	track->set_playback_channel_mode (VELMOR::AllChannels, 0xffff);
	session->remove_route (tl.front ());
	settle ();
}

/* ---- the MIDI tracer's ports */

/* A tracer lists the hardware MIDI inputs first, then the program's MIDI
 * ports by their pretty names, never a hidden port (its own or another
 * tracer's); a hardware input is traced through its own port; a name that
 * is nowhere is refused. */
TEST_F (MidiTrackRowTest, TracerListsAndTracesHardwareInputs)
{
	VELMOR::DummyBackend* dummy = dynamic_cast<VELMOR::DummyBackend*> (VELMOR::AudioEngine::instance ()->current_backend ().get ());
	ASSERT_TRUE (dummy);
	std::unique_ptr<MidiTracer> t (new MidiTracer);
	std::unique_ptr<MidiTracer> other (new MidiTracer);
	ASSERT_TRUE (t->own_port ());
	ASSERT_TRUE (other->own_port ());
	EXPECT_EQ ("x-MIDI-tracer-" + std::to_string (MidiTracer::window_count - 1), t->own_port ()->name ().substr (t->own_port ()->name ().find ("x-MIDI")));
	settle ();

	std::vector<std::string> const& names = t->port_names ();
	ASSERT_FALSE (names.empty ());
	const std::string hw = "system:midi_capture_1";
	ASSERT_NE (names.end (), std::find (names.begin (), names.end (), hw));
	bool seen_program_port = false;
	for (std::string const& n : names) {
		EXPECT_EQ (std::string::npos, n.find ("x-MIDI-tracer")) << n;
		seen_program_port |= n == track->input ()->midi (0)->name ();
	}
	EXPECT_TRUE (seen_program_port);
	/* the first rows are the hardware's, labelled so */
	t->port_combo ().set_active (0);
	EXPECT_EQ (0u, t->port_combo ().get_active_text ().find ("HW: "));

	ASSERT_TRUE (t->trace_port (hw));
	t->show ();
	EXPECT_TRUE (t->own_port ()->connected_to (hw));
	const uint8_t on[3] = { 0x90, 61, 99 };
	dummy->inject_midi (0, on, 3);
	ASSERT_TRUE (program_fixture::wait_for ([&t] {
		t->drain ();
		return t->text ().find ("NoteOn") != std::string::npos;
	}, 5000)) << t->text ();

	EXPECT_FALSE (t->trace_port ("nowhere:at all"));
	EXPECT_FALSE (t->own_port ()->connected ());
	t->hide ();
}

/* What comes in at a hardware input is listed at its engine time, the
 * cycle's start plus its place in the cycle: two messages at the same place
 * of two cycles are at least a cycle apart, and "Delta times" shows that
 * distance. Active sensing is listed too, though nothing downstream gets it. */
TEST_F (MidiTrackRowTest, TracerListsEngineTimesAndActiveSensing)
{
	VELMOR::DummyBackend* dummy = dynamic_cast<VELMOR::DummyBackend*> (VELMOR::AudioEngine::instance ()->current_backend ().get ());
	ASSERT_TRUE (dummy);
	std::unique_ptr<MidiTracer> t (new MidiTracer);
	settle ();
	const std::string hw = "system:midi_capture_1";
	ASSERT_TRUE (t->trace_port (hw));
	t->show ();
	t->decimal_button ().set_active (true);
	/* the timestamps of the listed lines holding `what` */
	auto stamps = [&t] (std::string const& what) {
		t->drain ();
		std::vector<std::string> out;
		std::istringstream in (t->text ());
		for (std::string l; std::getline (in, l);) {
			if (l.find (what) != std::string::npos) {
				out.push_back (l.substr (0, l.find (what)));
			}
		}
		return out;
	};
	const uint8_t on[3] = { 0x90, 62, 99 };
	dummy->inject_midi (0, on, 3, 5);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return stamps ("NoteOn").size () == 1; }, 5000)) << t->text ();
	program_fixture::iterate_for (50);
	dummy->inject_midi (0, on, 3, 5);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return stamps ("NoteOn").size () == 2; }, 5000)) << t->text ();
	const std::vector<std::string> abs = stamps ("NoteOn");
	const long long first = std::stoll (abs[0]), second = std::stoll (abs[1]);
	const long long cycle = VELMOR::AudioEngine::instance ()->samples_per_cycle ();
	EXPECT_GE (first, 5);
	EXPECT_GE (second - first, cycle) << t->text ();
	EXPECT_EQ (0, (second - first) % cycle) << "the same place of another cycle";

	t->clear ();
	t->delta_button ().set_active (true);
	dummy->inject_midi (0, on, 3, 5);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return stamps ("NoteOn").size () == 1; }, 5000)) << t->text ();
	const std::string delta = stamps ("NoteOn").front ();
	ASSERT_NE (std::string::npos, delta.find ('+')) << delta;
	EXPECT_GE (std::stoll (delta.substr (delta.find ('+') + 1)), cycle) << delta;
	t->delta_button ().set_active (false);

	const uint8_t sense[1] = { 0xfe };
	dummy->inject_midi (0, sense, 1);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !stamps ("Active Sense").empty (); }, 5000)) << t->text ();
	t->hide ();
}

/* A port registered or unregistered anywhere rebuilds the tracer's list,
 * which keeps tracing the port it traced, selected in the list; when that
 * port goes, the tracer takes the list's first row. */
TEST_F (MidiTrackRowTest, TracerListFollowsPortsAndKeepsTheTracedPort)
{
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	std::unique_ptr<MidiTracer> t (new MidiTracer);
	settle ();
	const std::string traced = track->input ()->midi (0)->name ();
	ASSERT_TRUE (t->trace_port (traced));
	auto listed = [&t] (std::string const& n) {
		std::vector<std::string> const& names = t->port_names ();
		return std::find (names.begin (), names.end (), n) != names.end ();
	};
	auto selected = [&t] () {
		const int row = t->port_combo ().get_active_row_number ();
		return row >= 0 && row < (int) t->port_names ().size () ? t->port_names ()[row] : std::string ();
	};

	std::shared_ptr<VELMOR::Port> probe = engine->register_input_port (VELMOR::DataType::MIDI, "tracer probe");
	ASSERT_TRUE (probe);
	const std::string probe_name = probe->name ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return listed (probe_name); }, 5000)) << "the new port is not listed";
	EXPECT_EQ (traced, t->traced_port ());
	EXPECT_EQ (traced, selected ());

	ASSERT_EQ (0, engine->unregister_port (probe));
	probe.reset ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !listed (probe_name); }, 5000)) << "the port gone is still listed";
	EXPECT_EQ (traced, t->traced_port ());
	EXPECT_EQ (traced, selected ());

	/* the traced port goes: the first row is traced */
	probe = engine->register_input_port (VELMOR::DataType::MIDI, "tracer probe");
	ASSERT_TRUE (program_fixture::wait_for ([&] { return listed (probe_name); }, 5000));
	ASSERT_TRUE (t->trace_port (probe_name));
	ASSERT_EQ (0, engine->unregister_port (probe));
	probe.reset ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !listed (probe_name); }, 5000));
	ASSERT_FALSE (t->port_names ().empty ());
	EXPECT_EQ (t->port_names ().front (), t->traced_port ());
	EXPECT_EQ (0, t->port_combo ().get_active_row_number ());
}

/* With "Auto-Scroll" on the list shows its newest line as lines come in;
 * off, it stays where the user left it. */
TEST_F (MidiTrackRowTest, TracerAutoScrollFollowsTheNewestLine)
{
	std::unique_ptr<MidiTracer> t (new MidiTracer);
	t->resize (500, 300);
	t->show ();
	settle ();
	ASSERT_TRUE (t->autoscroll_button ().get_active ()) << "on at first";
	Gtk::Adjustment* v = t->scroller ().get_vadjustment ();
	ASSERT_TRUE (v);
	Gtk::TextView* view = dynamic_cast<Gtk::TextView*> (t->scroller ().get_child ());
	ASSERT_TRUE (view);
	const uint8_t on[3] = { 0x90, 60, 100 };
	int64_t time = 0;
	auto lines_in = [&] (int n) {
		for (int i = 0; i < n; ++i) {
			t->feed ().trace (on, 3, time += 100);
		}
		t->drain ();
	};
	/* the list's last line is in view, the first not */
	auto at_bottom = [view] {
		Gdk::Rectangle shown, last;
		view->get_visible_rect (shown);
		Gtk::TextIter end = view->get_buffer ()->end ();
		end.backward_line ();
		view->get_iter_location (end, last);
		return shown.get_y () > 0 && last.get_y () >= shown.get_y () && last.get_y () + last.get_height () <= shown.get_y () + shown.get_height () + 1;
	};

	lines_in (200);
	EXPECT_TRUE (program_fixture::wait_for ([&] {
		lines_in (1);
		return at_bottom ();
	}, 5000)) << v->get_value () << " of " << v->get_upper ();

	/* off: the user scrolls to the top, more lines leave it there */
	t->autoscroll_button ().set_active (false);
	v->set_value (0);
	for (int i = 0; i < 5; ++i) {
		lines_in (20);
		settle ();
	}
	EXPECT_EQ (0.0, v->get_value ());
	EXPECT_FALSE (at_bottom ());

	/* on again: the next lines bring the newest into view */
	t->autoscroll_button ().set_active (true);
	EXPECT_TRUE (program_fixture::wait_for ([&] {
		lines_in (1);
		return at_bottom ();
	}, 5000)) << v->get_value () << " of " << v->get_upper ();
	t->hide ();
}

/* Showing all automation asks first; agreed, it shows the lane of every
 * controller the instrument names on the channels played, bank select
 * never. */
TEST_F (MidiTrackRowTest, ShowAllAutomationAsksAndShowsNamedControllers)
{
	MidnamFiles files;
	const std::string path = files.dir + "/show.midnam";
	FILE* f = fopen (path.c_str (), "w");
	ASSERT_TRUE (f);
	fputs (controls_doc ("Ctl Show", { std::make_tuple ("A", 0, 3), std::make_tuple ("B", 30, 33) }).c_str (), f);
	fclose (f);
	files.files.push_back (path);
	ASSERT_TRUE (MIDI::Name::MidiPatchManager::instance ().load_midnam_file (path));
	settle ();
	row->model_changed ("Ctl Show");
	ASSERT_EQ ("Ctl Show", track->instrument_info ().model ());
	track->set_playback_channel_mode (VELMOR::FilterChannels, 0x0001);

	auto shown = [this] (uint8_t c, int n) {
		std::shared_ptr<AutomationTimeAxisView> l = row->midi_automation_child (Noktal::Parameter (VELMOR::MidiCCAutomation, c, n));
		return l && l->marked_for_display ();
	};
	int asked = 0;
	MidiTimeAxisView::show_all_answer = [&asked] () { ++asked; return false; };
	row->show_all_automation ();
	EXPECT_EQ (1, asked);
	EXPECT_FALSE (shown (0, 1));

	MidiTimeAxisView::show_all_answer = [&asked] () { ++asked; return true; };
	row->show_all_automation ();
	EXPECT_EQ (2, asked);
	for (int n : { 1, 2, 3 }) {
		EXPECT_TRUE (shown (0, n)) << n;
	}
	EXPECT_FALSE (shown (0, 0)) << "bank select";
	EXPECT_FALSE (shown (1, 31)) << "a channel not played";
	MidiTimeAxisView::show_all_answer = nullptr;

	/* the lanes carry the instrument's names, and follow another one */
	std::shared_ptr<AutomationTimeAxisView> cc1 = row->midi_automation_child (Noktal::Parameter (VELMOR::MidiCCAutomation, 0, 1));
	ASSERT_TRUE (cc1);
	EXPECT_EQ ("C1 [1]", cc1->name_label.get_text ());
	row->model_changed ("");
	settle ();
	EXPECT_EQ ("Modulation [1]", cc1->name_label.get_text ());
	EXPECT_EQ ("Modulation [1]", cc1->name ());
	EXPECT_EQ ("Modulation [1]", std::string (cc1->controls_event_box ().get_tooltip_text ())) << "the tip follows the instrument's name";

	for (int n : { 1, 2, 3 }) {
		row->create_automation_child (Noktal::Parameter (VELMOR::MidiCCAutomation, 0, n), false);
	}
	row->hide_all_automation ();
	track->set_playback_channel_mode (VELMOR::AllChannels, 0xffff);
	MIDI::Name::MidiPatchManager::instance ().clear ();
	settle ();
	row->model_changed ("");
}

namespace {

/* a model whose two modes name controller 74 differently, channel 1 only */
const char* const knobs_doc = R"(<?xml version="1.0" encoding="UTF-8"?>
<MIDINameDocument><Author>T</Author><MasterDeviceNames>
  <Manufacturer>Knobmaker</Manufacturer><Model>Row Knobs</Model>
  <CustomDeviceMode Name="Soft"><ChannelNameSetAssignments><ChannelNameSetAssign Channel="1" NameSet="Soft Set"/></ChannelNameSetAssignments></CustomDeviceMode>
  <CustomDeviceMode Name="Hard"><ChannelNameSetAssignments><ChannelNameSetAssign Channel="1" NameSet="Hard Set"/></ChannelNameSetAssignments></CustomDeviceMode>
  <ChannelNameSet Name="Soft Set"><AvailableForChannels><AvailableChannel Channel="1" Available="true"/></AvailableForChannels>
    <UsesControlNameList Name="Soft Knobs"/>
    <PatchBank Name="B"><PatchNameList><Patch Number="1" Name="Soft Pad" ProgramChange="0"/></PatchNameList></PatchBank></ChannelNameSet>
  <ChannelNameSet Name="Hard Set"><AvailableForChannels><AvailableChannel Channel="1" Available="true"/></AvailableForChannels>
    <UsesControlNameList Name="Hard Knobs"/>
    <PatchBank Name="B"><PatchNameList><Patch Number="1" Name="Hard Lead" ProgramChange="0"/></PatchNameList></PatchBank></ChannelNameSet>
  <ControlNameList Name="Soft Knobs"><Control Type="7bit" Number="74" Name="Cutoff"/></ControlNameList>
  <ControlNameList Name="Hard Knobs"><Control Type="7bit" Number="74" Name="Brightness"/></ControlNameList>
</MasterDeviceNames></MIDINameDocument>
)";

} // namespace

/* A controller lane shown already takes the instrument's name for its
 * controller again whenever the names in effect change: another device
 * mode chosen in the MIDNAM window, the built-in names; its label, its
 * name and its tip alike, each lane by its own channel. */
TEST_F (MidiTrackRowTest, ControllerLanesFollowTheNamesOfTheModeChosen)
{
	MidnamFiles files;
	const std::string path = files.dir + "/knobs.midnam";
	FILE* f = fopen (path.c_str (), "w");
	ASSERT_TRUE (f);
	fputs (knobs_doc, f);
	fclose (f);
	files.files.push_back (path);
	ASSERT_TRUE (MIDI::Name::MidiPatchManager::instance ().load_midnam_file (path));
	settle ();
	VELMOR::InstrumentInfo& info = track->instrument_info ();
	row->setup_midnam_patches ();
	row->model_changed ("Row Knobs");
	settle ();
	ASSERT_EQ ("Row Knobs", info.model ());
	ASSERT_EQ ("Soft", info.mode ());

	const Noktal::Parameter first (VELMOR::MidiCCAutomation, 0, 74), third (VELMOR::MidiCCAutomation, 2, 74);
	std::shared_ptr<AutomationTimeAxisView> on_first = row->create_automation_child (first, true);
	std::shared_ptr<AutomationTimeAxisView> on_third = row->create_automation_child (third, true);
	ASSERT_TRUE (on_first);
	ASSERT_TRUE (on_third);
	settle ();
	auto names_of = [] (std::shared_ptr<AutomationTimeAxisView> const& l) {
		return std::vector<std::string> { l->name (), l->name_label.get_text (), l->controls_event_box ().get_tooltip_text () };
	};
	auto thrice = [] (std::string const& n) { return std::vector<std::string> { n, n, n }; };
	EXPECT_EQ (thrice ("Cutoff [1]"), names_of (on_first));
	EXPECT_EQ (thrice ("Controller 74 [3]"), names_of (on_third)) << "the model names nothing on channel 3";

	struct Step {
		const char* mode;
		const char* first_name;
	};
	const Step steps[] = { { "Hard", "Brightness [1]" }, { "Soft", "Cutoff [1]" }, { "Hard", "Brightness [1]" } };
	for (Step const& st : steps) {
		SCOPED_TRACE (st.mode);
		Gtk::MenuItem* item = nullptr;
		for (Gtk::MenuItem& i : row->midnam_mode_selector ().menu ().items ()) {
			if (i.get_label () == st.mode) {
				item = &i;
			}
		}
		ASSERT_TRUE (item);
		item->activate ();
		settle ();
		ASSERT_EQ (st.mode, info.mode ());
		EXPECT_EQ (thrice (st.first_name), names_of (on_first));
		EXPECT_EQ (thrice ("Controller 74 [3]"), names_of (on_third));
	}

	/* the built-in names, which name every channel */
	row->model_changed ("");
	settle ();
	ASSERT_EQ ("Generic", info.model ());
	const std::string generic_first = info.get_controller_name (0, 74) + " [1]";
	const std::string generic_third = info.get_controller_name (2, 74) + " [3]";
	ASSERT_NE ("Brightness [1]", generic_first);
	EXPECT_EQ (thrice (generic_first), names_of (on_first));
	EXPECT_EQ (thrice (generic_third), names_of (on_third));

	row->create_automation_child (first, false);
	row->create_automation_child (third, false);
	MIDI::Name::MidiPatchManager::instance ().clear ();
	settle ();
	row->model_changed ("");
}

/* ---- the keyboard, the inactive look, the program's own MIDNAM files */

/* The keyboard beside the note lane shows from 130 pixels of height with
 * the layers overlaid, and hides below that or with the layers stacked. */
/* The note commands follow the pointer over a MIDI row in note editing:
 * on when it comes onto the row, off when it leaves for another row or
 * the canvas's edge; outside note editing the row leaves them off. */
TEST_F (MidiTrackRowTest, NoteKeysFollowThePointerOverTheRow)
{
	Glib::RefPtr<Gtk::ActionGroup> notes = editor ()->notes_action_group ();
	ASSERT_TRUE (notes);
	RouteTimeAxisView* other = nullptr;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && rtv != row) {
			other = rtv;
			break;
		}
	}
	const Editing::MouseMode mode_was = editor ()->current_mouse_mode ();
	editor ()->set_entered_track (0);
	editor ()->set_mouse_mode (Editing::MouseContent, true);
	editor ()->disable_midi_bindings ();

	editor ()->set_entered_track (row);
	EXPECT_TRUE (notes->get_sensitive ()) << "onto the row";
	editor ()->set_entered_track (0);
	EXPECT_FALSE (notes->get_sensitive ()) << "off the canvas";
	if (other) {
		editor ()->set_entered_track (row);
		editor ()->set_entered_track (other);
		EXPECT_FALSE (notes->get_sensitive ()) << "onto another row";
	}
	/* a lane of the row is not the row: its own keys take over */
	editor ()->set_entered_track (row);
	std::shared_ptr<AutomationTimeAxisView> vel = row->velocity_lane ();
	ASSERT_TRUE (vel);
	editor ()->set_entered_track (vel.get ());
	EXPECT_FALSE (notes->get_sensitive ()) << "onto the velocity lane";

	editor ()->set_entered_track (0);
	editor ()->set_mouse_mode (Editing::MouseObject, true);
	editor ()->set_entered_track (row);
	EXPECT_FALSE (notes->get_sensitive ()) << "the grab tool edits no notes";

	editor ()->set_entered_track (0);
	editor ()->set_mouse_mode (mode_was, true);
	settle ();
}

/* The panner's parameters are a MIDI row's own like gain and mute, whose
 * lanes are made where the route has a panner: a track playing MIDI out
 * (no instrument, no audio to pan) gets no pan lane for asking, and the
 * row does not take the request for an unknown parameter. */
TEST_F (MidiTrackRowTest, PannerParametersAreTheRowsOwn)
{
	ASSERT_TRUE (track->pan_azimuth_control ()) << "the track has a pannable";
	ASSERT_FALSE (track->panner ()) << "a MIDI track without an instrument pans nothing";
	for (VELMOR::AutomationType t : { VELMOR::PanAzimuthAutomation, VELMOR::PanWidthAutomation }) {
		SCOPED_TRACE ((int) t);
		test_support::Messages said;
		EXPECT_FALSE (row->create_automation_child (Noktal::Parameter (t), true));
		EXPECT_FALSE (said.any_warning_contains ("unknown automation child")) << "a panner's parameter is known";
	}
	/* the parameters the row knows nothing of are still told */
	test_support::Messages said;
	EXPECT_FALSE (row->create_automation_child (Noktal::Parameter (VELMOR::BusSendLevel), true));
	EXPECT_TRUE (said.any_warning_contains ("MidiTimeAxisView: unknown automation child "));
}

TEST_F (MidiTrackRowTest, KeyboardShowsFrom130PixelsWithOverlaidLayers)
{
	ASSERT_TRUE (row->piano_roll_header ());
	struct Case {
		uint32_t height;
		bool stacked;
		bool shown;
	};
	const Case cases[] = { { 200, false, true }, { 129, false, false }, { 130, false, true }, { 200, true, false }, { 130, true, false }, { 131, false, true } };
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.height) + (c.stacked ? " stacked" : " overlaid"));
		row->set_layer_display (c.stacked ? StreamView::Stacked : StreamView::Overlaid);
		row->set_height (c.height);
		settle ();
		EXPECT_EQ (c.shown, row->piano_roll_header ()->get_visible ());
	}
	row->set_layer_display (StreamView::Overlaid);
	row->set_height (TimeAxisView::preset_height (TimeAxisView::HeightNormal));
}

/* However the row is made taller or shorter, the lane's note rows fill
 * it and the keyboard beside it shows its white and black keys. */
TEST_F (MidiTrackRowTest, NoteRowsAndKeysFollowTheRowsHeight)
{
	PianoRollHeaderWidget* keyboard = row->piano_roll_header ();
	ASSERT_TRUE (keyboard);
	UIConfiguration& ui (UIConfiguration::instance ());
	const uint32_t white = ui.color ("piano key white") >> 8;
	const uint32_t black = ui.color ("piano key black") >> 8;
	row->set_layer_display (StreamView::Overlaid);
	for (uint32_t h : { 200u, 320u, 160u, 260u }) {
		SCOPED_TRACE (h);
		row->set_height (h);
		settle ();

		std::vector<int> numbers;
		std::vector<double> tops, heights;
		lane->get_note_positions (numbers, tops, heights);
		ASSERT_FALSE (numbers.empty ()) << "no note rows";
		double bottom = 0;
		for (size_t i = 0; i < tops.size (); ++i) {
			bottom = std::max (bottom, tops[i] + heights[i]);
		}
		EXPECT_NEAR ((double) lane->contents_height (), bottom, lane->note_height () + 1);

		/* the keys as drawn on the screen, down the middle of their column */
		ASSERT_TRUE (keyboard->get_visible ());
		ASSERT_TRUE (program_fixture::wait_for ([&] { return keyboard->get_allocation ().get_height () >= (int) h - 10; }, 5000))
		        << keyboard->get_allocation ().get_height ();
		Cairo::RefPtr<Cairo::ImageSurface> img = editor_test::on_screen (*keyboard);
		const int x = (int) (keyboard->scroomer_size () + 10 * ui.get_ui_scale ());
		ASSERT_LT (x, img->get_width ());
		int whites = 0, blacks = 0, changes = 0;
		uint32_t last = 0;
		for (int y = 0; y < img->get_height (); ++y) {
			const uint32_t c = editor_test::rgb_at (img, x, y);
			whites += c == white;
			blacks += c == black;
			changes += y > 0 && c != last;
			last = c;
		}
		EXPECT_GT (whites, 0) << "no white keys";
		EXPECT_GT (blacks, 0) << "no black keys";
		/* a key per note row, each edge a change of colour */
		EXPECT_GE (changes, (int) numbers.size () / 2);
	}
	row->set_height (TimeAxisView::preset_height (TimeAxisView::HeightNormal));
}

/* A note above or below the lane's range is hidden but follows a zoom as
 * the shown notes do: the velocity lane draws its lollipop where it is. */
TEST_F (MidiTrackRowTest, NotesOutsideTheLanesRangeFollowTheZoom)
{
	using midi_test::NoteSpec;
	/* pairs that start together, one of each inside the range set below */
	const std::vector<NoteSpec> notes = { { 0, Beats (1, 0), Beats (1, 0), 60, 90 }, { 0, Beats (1, 0), Beats (1, 0), 110, 90 },
		                              { 0, Beats (3, 0), Beats (1, 0), 64, 90 }, { 0, Beats (3, 0), Beats (1, 0), 20, 90 } };
	std::shared_ptr<VELMOR::MidiRegion> a = midi_test::add_notes_region (*session, *track, notes, 0, Beats (8, 0), Beats (), "a");
	ASSERT_TRUE (program_fixture::wait_for ([&] { return view_of (a) != nullptr; }, 5000));
	row->set_height (200);
	settle ();
	lane->apply_note_range (55, 70, true);
	settle ();
	MidiRegionView* va = view_of (a);
	const samplecnt_t zoom = editor ()->get_current_zoom ();
	for (samplecnt_t z : { zoom / 4, zoom * 2, zoom }) {
		SCOPED_TRACE (z);
		editor ()->temporal_zoom (std::max<samplecnt_t> (z, 1));
		settle ();
		std::map<int64_t, std::vector<double>> starts;
		int hidden = 0;
		auto lock = a->model ()->read_lock ();
		for (MidiView::NotePtr const& n : a->model ()->notes ()) {
			NoteBase* nb = va->find_canvas_note (n);
			ASSERT_TRUE (nb) << (int) n->note ();
			hidden += !nb->item ()->visible ();
			starts[n->time ().to_ticks ()].push_back (nb->x0 ());
		}
		EXPECT_EQ (2, hidden) << "the notes outside the range are hidden";
		for (auto const& s : starts) {
			ASSERT_EQ (2u, s.second.size ());
			EXPECT_DOUBLE_EQ (s.second[0], s.second[1]) << "at tick " << s.first;
		}
	}
	row->set_height (TimeAxisView::preset_height (TimeAxisView::HeightNormal));
}

/* An inactive route's row takes the inactive style names and hides its
 * lanes; active again, it takes the active names and leaves the lanes
 * hidden. */
TEST_F (MidiTrackRowTest, InactiveRouteRowTakesTheInactiveLookAndHidesItsLanes)
{
	std::shared_ptr<AutomationTimeAxisView> vel = row->velocity_lane ();
	ASSERT_TRUE (vel);
	row->create_velocity_automation_child (Noktal::Parameter (VELMOR::MidiVelocityAutomation, 0, 0), true);
	settle ();
	ASSERT_TRUE (vel->marked_for_display ());
	EXPECT_EQ ("MidiTrackControlsBaseUnselected", row->header_style_name (false));
	EXPECT_EQ ("MidiTrackControlsBaseSelected", row->header_style_name (true));

	track->set_active (false, this);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return row->header_style_name (false) == "MidiTrackControlsBaseInactiveUnselected"; }, 5000));
	EXPECT_EQ ("MidiTrackControlsBaseInactiveSelected", row->header_style_name (true));
	EXPECT_FALSE (vel->marked_for_display ());
	EXPECT_TRUE (row->inactive_panel ().get_visible ());
	EXPECT_FALSE (row->header_controls ().get_visible ());

	track->set_active (true, this);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return row->header_style_name (false) == "MidiTrackControlsBaseUnselected"; }, 5000));
	EXPECT_FALSE (vel->marked_for_display ());
	EXPECT_FALSE (row->inactive_panel ().get_visible ());
	EXPECT_TRUE (row->header_controls ().get_visible ());
}

/* The program's own instrument names ship on the data folders' "midnam"
 * path: the row offers them under their maker, and a model chosen names
 * the track's patches and notes. */
TEST_F (MidiTrackRowTest, ShippedMidnamModelsAreOfferedAndNameTheInstrument)
{
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	for (auto m : { "Praxel Drum Machine", "Praxel Analog Synth", "Praxel Electric Piano" }) {
		EXPECT_TRUE (pm.master_device_by_model (m)) << m << " not found on the midnam path";
	}
	row->setup_midnam_patches ();
	EXPECT_EQ ((std::vector<std::string> { "Praxel Analog Synth", "Praxel Drum Machine", "Praxel Electric Piano" }),
	           submenu_labels (row->midnam_model_selector (), "Praxel"));

	VELMOR::InstrumentInfo& info = track->instrument_info ();
	row->model_changed ("Praxel Drum Machine");
	settle ();
	EXPECT_EQ ("Praxel Drum Machine", info.model ());
	EXPECT_EQ ("Snare", info.get_note_name (0, 0, 9, 38));
	row->model_changed ("Praxel Analog Synth");
	settle ();
	EXPECT_EQ ("Cutoff", info.get_controller_name (0, 74));
	EXPECT_EQ ("Square Lead", info.get_patch_name_without (0, 1, 0));
	row->model_changed ("Generic");
	settle ();
}

namespace {

/* an instrument plug-in that names its own patches */
class NamingInstrument : public VELMOR::Plugin
{
public:
	NamingInstrument (VELMOR::Session& s, bool names) : VELMOR::Plugin (s, std::shared_ptr<VELMOR::PluginInfo const> ()), _names (names) {}
	std::string unique_id () const override { return "row-naming-instrument"; }
	std::string name () const override { return "Naming Instrument"; }
	std::string maker () const override { return "Testers"; }
	VELMOR::PluginType type () const override { return VELMOR::LV2; }
	std::shared_ptr<VELMOR::Plugin> clone () const override { return std::shared_ptr<VELMOR::Plugin> (); }
	uint32_t parameter_count () const override { return 0; }
	bool parameter_is_control (uint32_t) const override { return false; }
	bool parameter_is_audio (uint32_t) const override { return false; }
	bool parameter_is_input (uint32_t) const override { return false; }
	std::string parameter_name (uint32_t) const override { return ""; }
	int get_parameter_descriptor (uint32_t, VELMOR::ParameterDescriptor&) const override { return -1; }
	VELMOR::ChanCount input_streams () const override { return VELMOR::ChanCount (VELMOR::DataType::MIDI, 1); }
	VELMOR::ChanCount output_streams () const override { return VELMOR::ChanCount (VELMOR::DataType::AUDIO, 2); }
	uint32_t pin_port (VELMOR::DataType, bool, uint32_t) const override { return 0; }
	void activate () override {}
	void deactivate () override {}
	bool run_pins (VELMOR::PluginCycle const&, float* const*, float* const*, VELMOR::MidiBuffer* const*, VELMOR::MidiBuffer* const*, VELMOR::pframes_t) override
	{
		return true;
	}
	std::string state_node_name () const override { return "naming"; }
	bool midnam (std::string& model, std::string& document) const override
	{
		if (!_names) {
			return false;
		}
		model = "Row Inner Synth";
		document = R"(<?xml version="1.0" encoding="UTF-8"?>
<MIDINameDocument><MasterDeviceNames><Manufacturer>Testers</Manufacturer><Model>Row Inner Synth</Model>
<CustomDeviceMode Name="Default"><ChannelNameSetAssignments><ChannelNameSetAssign Channel="1" NameSet="S"/></ChannelNameSetAssignments></CustomDeviceMode>
<ChannelNameSet Name="S"><AvailableForChannels><AvailableChannel Channel="1" Available="true"/></AvailableForChannels>
<PatchBank Name="B"><PatchNameList><Patch Number="1" Name="Inner Pad" ProgramChange="0"/></PatchNameList></PatchBank></ChannelNameSet>
</MasterDeviceNames></MIDINameDocument>)";
		return true;
	}

private:
	bool _names;
};

} // namespace

/* An instrument that names its own patches puts "Plugin Provided" first
 * among the models; chosen, the row keeps no model of its own and the
 * instrument's names apply. */
TEST_F (MidiTrackRowTest, PluginProvidedComesFirstForAnInstrumentWithNamesOfItsOwn)
{
	VELMOR::InstrumentInfo& info = track->instrument_info ();
	row->model_changed ("Praxel Electric Piano");
	settle ();
	info.set_internal_instrument (std::shared_ptr<VELMOR::Plugin> (new NamingInstrument (*session, true)));
	ASSERT_TRUE (info.have_custom_plugin_info ());
	row->setup_midnam_patches ();
	std::vector<std::string> const items = row->midnam_model_selector ().item_texts ();
	ASSERT_FALSE (items.empty ());
	EXPECT_EQ ("Plugin Provided", items.front ());
	row->midnam_model_selector ().menu ().items ()[0].activate ();
	settle ();
	EXPECT_EQ ("Plugin Provided", row->midnam_model_selector ().get_text ());
	EXPECT_EQ ("", row->gui_property ("midnam-model-name"));
	EXPECT_EQ ("Row Inner Synth", info.model ());
	EXPECT_EQ ("Inner Pad", info.get_patch_name_without (0, 0, 0));

	/* an instrument without names of its own: no such entry */
	info.set_internal_instrument (std::shared_ptr<VELMOR::Plugin> (new NamingInstrument (*session, false)));
	ASSERT_FALSE (info.have_custom_plugin_info ());
	row->setup_midnam_patches ();
	std::vector<std::string> const after = row->midnam_model_selector ().item_texts ();
	EXPECT_TRUE (after.empty () || after.front () != "Plugin Provided");
	row->model_changed ("Generic");
	settle ();
}

/* The automation button's menu of a MIDI track starts with what every
 * row's holds: fader, trim and mute, and the panner's "Pan" and "Width"
 * where the track has a panner (an instrument sounding into stereo outs),
 * then its velocity and MIDI data. A track that pans nothing offers no pan
 * entries; the pan entry shows the track's pan lane. */
TEST_F (MidiTrackRowTest, AutomationMenuOffersThePannersLanesOfATrackThatPans)
{
	auto labels_of = [] (MidiTimeAxisView* r) {
		r->build_automation_action_menu (false);
		std::vector<std::string> labels;
		if (r->automation_menu ()) {
			for (Gtk::MenuItem& i : r->automation_menu ()->items ()) {
				labels.push_back (i.get_label ());
			}
		}
		return labels;
	};
	auto has = [] (std::vector<std::string> const& labels, std::string const& l) { return std::find (labels.begin (), labels.end (), l) != labels.end (); };

	/* the suite's track plays MIDI out: nothing to pan */
	ASSERT_FALSE (track->panner ());
	{
		std::vector<std::string> const labels = labels_of (row);
		for (const char* l : { "Show All Automation", "Fader", "Trim", "Mute", "Velocity", "Bender", "Controllers" }) {
			EXPECT_TRUE (has (labels, l)) << l;
		}
		for (const char* l : { "Pan", "Width" }) {
			EXPECT_FALSE (has (labels, l)) << l << " on a track without a panner";
		}
	}

	/* a track with stereo outs and an instrument that sounds into them */
	VELMOR::MidiTrackList tl = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::AUDIO, 2), false,
	                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Panned Keys",
	                                                    VELMOR::PresentationInfo::max_order, VELMOR::Normal, false);
	ASSERT_EQ (1u, tl.size ());
	std::shared_ptr<VELMOR::MidiTrack> synth = tl.front ();
	ASSERT_EQ (0, synth->add_processor (std::shared_ptr<VELMOR::Processor> (new VELMOR::PluginInsert (*session, std::shared_ptr<VELMOR::Plugin> (new NamingInstrument (*session, false)))), VELMOR::PreFader));
	const std::string name = synth->name ();
	ASSERT_TRUE (program_fixture::wait_for ([&name] { return midi_test::midi_row_of (name) != nullptr; }, 5000));
	ASSERT_TRUE (program_fixture::wait_for ([&synth] { return (bool) synth->panner (); }, 5000)) << "the instrument's stereo is panned";
	MidiTimeAxisView* synth_row = midi_test::midi_row_of (name);
	settle ();

	std::vector<std::string> const labels = labels_of (synth_row);
	auto at = [&labels] (std::string const& l) { return std::find (labels.begin (), labels.end (), l) - labels.begin (); };
	for (const char* l : { "Fader", "Trim", "Mute", "Pan", "Width", "Velocity", "Bender" }) {
		EXPECT_TRUE (has (labels, l)) << l;
	}
	/* the row's own lanes first, the MIDI ones after them */
	EXPECT_LT (at ("Mute"), at ("Pan"));
	EXPECT_LT (at ("Pan"), at ("Width"));
	EXPECT_LT (at ("Width"), at ("Velocity"));

	std::shared_ptr<VELMOR::AutomationControl> az = synth->pan_azimuth_control ();
	ASSERT_TRUE (az);
	std::shared_ptr<AutomationTimeAxisView> before = synth_row->automation_child (az->id ());
	ASSERT_TRUE (!before || !before->marked_for_display ()) << "the pan lane starts hidden";
	Gtk::CheckMenuItem* pan = dynamic_cast<Gtk::CheckMenuItem*> (editor_test::menu_item (*synth_row->automation_menu (), "Pan"));
	ASSERT_TRUE (pan);
	EXPECT_FALSE (pan->get_active ());
	pan->activate ();
	settle ();
	std::shared_ptr<AutomationTimeAxisView> lane = synth_row->automation_child (az->id ());
	ASSERT_TRUE (lane) << "the pan entry makes the lane";
	EXPECT_TRUE (lane->marked_for_display ());
	EXPECT_EQ (az, lane->control ());
	/* the next menu shows it checked; unchecking hides it */
	labels_of (synth_row);
	pan = dynamic_cast<Gtk::CheckMenuItem*> (editor_test::menu_item (*synth_row->automation_menu (), "Pan"));
	ASSERT_TRUE (pan);
	EXPECT_TRUE (pan->get_active ());
	pan->activate ();
	settle ();
	EXPECT_FALSE (lane->marked_for_display ());

	session->remove_route (synth);
	settle ();
}

/* The display menu's "Note Mode" acts on every selected MIDI track row;
 * a row that is not selected keeps its mode. */
TEST_F (MidiTrackRowTest, NoteModeFromTheMenuActsOnTheSelectedRows)
{
	std::vector<std::shared_ptr<VELMOR::MidiTrack>> others;
	std::vector<MidiTimeAxisView*> rows;
	for (auto name : { "Mode Two", "Mode Three" }) {
		VELMOR::MidiTrackList tl = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), false,
		                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, name,
		                                                    VELMOR::PresentationInfo::max_order, VELMOR::Normal, false);
		ASSERT_EQ (1u, tl.size ());
		others.push_back (tl.front ());
		const std::string n = tl.front ()->name ();
		ASSERT_TRUE (program_fixture::wait_for ([&n] { return midi_test::midi_row_of (n) != nullptr; }, 5000));
		rows.push_back (midi_test::midi_row_of (n));
	}
	row->set_note_mode (VELMOR::Sustained);
	rows[0]->set_note_mode (VELMOR::Sustained);
	rows[1]->set_note_mode (VELMOR::Sustained);
	editor ()->get_selection ().set (row);
	editor ()->get_selection ().add (rows[0]);

	struct Case {
		const char* item;
		VELMOR::NoteMode mode;
	};
	const Case cases[] = { { "Percussive", VELMOR::Percussive }, { "Sustained", VELMOR::Sustained } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.item);
		row->build_display_menu ();
		Gtk::MenuItem* modes = editor_test::menu_item (*row->display_menu_widget (), "Note Mode");
		ASSERT_TRUE (modes && modes->get_submenu ());
		Gtk::MenuItem* it = editor_test::menu_item (*modes->get_submenu (), c.item);
		ASSERT_TRUE (it);
		it->activate ();
		settle ();
		EXPECT_EQ (c.mode, track->note_mode ());
		EXPECT_EQ (c.mode, others[0]->note_mode ()) << "the other selected row";
		EXPECT_EQ (VELMOR::Sustained, others[1]->note_mode ()) << "a row not selected";
	}
	editor ()->get_selection ().clear_tracks ();
	for (auto const& t : others) {
		session->remove_route (t);
	}
	settle ();
}

/* A transport master's MIDI input is listed among the tracer's ports and
 * traced through that port: what the hardware sends it shows. */
TEST_F (MidiTrackRowTest, TracerTracesATransportMastersInput)
{
	VELMOR::DummyBackend* dummy = dynamic_cast<VELMOR::DummyBackend*> (VELMOR::AudioEngine::instance ()->current_backend ().get ());
	ASSERT_TRUE (dummy);
	VELMOR::TransportMasterManager& tm (VELMOR::TransportMasterManager::instance ());
	ASSERT_EQ (0, tm.add (VELMOR::MIDIClock, "Traced Clock"));
	std::shared_ptr<VELMOR::TransportMaster> master = tm.master_by_name ("Traced Clock");
	ASSERT_TRUE (master && master->port ());
	const std::string name = master->port ()->name ();
	settle ();
	std::unique_ptr<MidiTracer> t (new MidiTracer);
	settle ();
	std::vector<std::string> const& names = t->port_names ();
	ASSERT_NE (names.end (), std::find (names.begin (), names.end (), name)) << name;
	ASSERT_EQ (0, master->port ()->connect ("system:midi_capture_1"));
	ASSERT_TRUE (t->trace_port (name));
	t->show ();
	const uint8_t on[3] = { 0x90, 64, 80 };
	dummy->inject_midi (0, on, 3);
	EXPECT_TRUE (program_fixture::wait_for ([&t] {
		t->drain ();
		return t->text ().find ("NoteOn") != std::string::npos;
	}, 5000)) << t->text ();
	t->hide ();
	t.reset ();
	master->port ()->disconnect_all ();
	tm.remove ("Traced Clock");
	settle ();
}

/* ---- what the row keeps and how it lines up with the other rows */

/* The controller, bender and pressure lanes of a row come back with the
 * session, shown or hidden as they were when it was saved. */
TEST_F (MidiTrackRowTest, MidiLanesComeBackWithTheSession)
{
	struct Case {
		Noktal::Parameter parameter;
		bool shown;
	};
	const Case cases[] = {
		{ Noktal::Parameter (VELMOR::MidiCCAutomation, 0, 7), true },
		{ Noktal::Parameter (VELMOR::MidiCCAutomation, 3, 74), true },
		{ Noktal::Parameter (VELMOR::MidiPitchBenderAutomation, 0, 0), true },
		{ Noktal::Parameter (VELMOR::MidiChannelPressureAutomation, 0, 0), true },
		{ Noktal::Parameter (VELMOR::MidiCCAutomation, 0, 11), false },
	};
	for (Case const& c : cases) {
		/* a hidden lane was shown once: it has state of its own */
		ASSERT_TRUE (row->create_automation_child (c.parameter, true));
		row->create_automation_child (c.parameter, c.shown);
	}
	ASSERT_NO_FATAL_FAILURE (save_close_and_reopen ());
	MidiTimeAxisView* again = row;
	for (Case const& c : cases) {
		SCOPED_TRACE (again->parameter_label (c.parameter));
		std::shared_ptr<AutomationTimeAxisView> l = again->midi_automation_child (c.parameter);
		ASSERT_TRUE (l);
		EXPECT_EQ (c.shown, l->marked_for_display ());
		if (c.shown) {
			EXPECT_TRUE (program_fixture::wait_for ([l] { return !l->hidden (); }, 5000));
		}
	}
	/* in the order they were first shown */
	std::vector<Noktal::Parameter> order, want;
	for (std::shared_ptr<TimeAxisView> const& c : again->get_child_list ()) {
		std::shared_ptr<AutomationTimeAxisView> a = std::dynamic_pointer_cast<AutomationTimeAxisView> (c);
		if (a && a->automation_view () && a->parameter ().type () != VELMOR::MidiVelocityAutomation) {
			order.push_back (a->parameter ());
		}
	}
	for (Case const& c : cases) {
		want.push_back (c.parameter);
	}
	EXPECT_TRUE (order == want) << order.size () << " MIDI lanes";
	/* a parameter never shown has no lane */
	EXPECT_FALSE (again->midi_automation_child (Noktal::Parameter (VELMOR::MidiCCAutomation, 0, 1)));
}

/* The MIDNAM channel items are the word "Channel " and the number, as the
 * row stores the choice; a channel an earlier session stored with one
 * blank comes back as that channel's item. */
TEST_F (MidiTrackRowTest, MidnamChannelTextsAndAnOlderSessionsChannel)
{
	std::vector<std::string> want;
	for (int c = 1; c <= 16; ++c) {
		want.push_back ("Channel  " + std::to_string (c));
	}
	EXPECT_EQ (want, row->midnam_channel_selector ().item_texts ());
	test_support::choose_item (row->midnam_channel_selector (), 4);
	EXPECT_EQ ("Channel  5", row->gui_property ("midnam-channel"));

	/* as a session of an earlier build kept it */
	row->set_gui_property ("midnam-channel", std::string ("Channel 7"));
	ASSERT_NO_FATAL_FAILURE (save_close_and_reopen ());
	MidiTimeAxisView* again = row;
	EXPECT_EQ ("Channel  7", again->gui_property ("midnam-channel"));
	EXPECT_EQ ("Channel  7", again->midnam_channel_selector ().get_text ());
	again->midnam_channel_selector ().show ();
	editor ()->set_draw_channel (-1);
	EXPECT_EQ (6, again->get_preferred_midi_channel ());
	test_support::choose_item (again->midnam_channel_selector (), 0);
	EXPECT_EQ ("Channel  1", again->gui_property ("midnam-channel"));
}

/* The row keeps its colour and note modes by name; a row saved with the
 * names comes back in those modes, and so does one that an earlier build
 * saved with the modes' numbers. The track itself stays sustained, so the
 * lane's percussive mode is the row's own. */
TEST_F (MidiTrackRowTest, ColourAndNoteModesAreSavedByNameAndOldNumbersStillLoad)
{
	row->set_color_mode (VELMOR::TrackColor, true);
	row->set_note_mode (VELMOR::Percussive);
	EXPECT_EQ ("TrackColor", row->gui_property ("color-mode"));
	EXPECT_EQ ("Percussive", row->gui_property ("note-mode"));
	row->set_note_mode (VELMOR::Sustained);
	EXPECT_EQ ("Sustained", row->gui_property ("note-mode"));

	struct Case {
		const char* what;
		const char* color_mode;
		const char* note_mode;
		VELMOR::ColorMode want_color;
		VELMOR::NoteMode want_note;
	};
	const Case cases[] = {
		{ "by name", "ChannelColors", "Percussive", VELMOR::ChannelColors, VELMOR::Percussive },
		{ "by an earlier build's numbers", "3", "1", VELMOR::PitchColors, VELMOR::Percussive },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		row->set_color_mode (VELMOR::MeterColors, true);
		row->set_note_mode (VELMOR::Sustained);
		ASSERT_EQ (VELMOR::Sustained, track->note_mode ());
		row->set_gui_property ("color-mode", std::string (c.color_mode));
		row->set_gui_property ("note-mode", std::string (c.note_mode));
		ASSERT_NO_FATAL_FAILURE (save_close_and_reopen ());
		EXPECT_EQ (c.want_color, row->color_mode ());
		EXPECT_EQ (c.want_color, lane->color_mode ());
		EXPECT_EQ (c.want_note, lane->note_mode ());
		EXPECT_EQ (VELMOR::Sustained, track->note_mode ()) << "the track's own mode is not the row's";
	}
	row->set_color_mode (VELMOR::MeterColors, true);
	row->set_note_mode (VELMOR::Sustained);
}

/* An open channel window shows the notes' channel colours exactly while
 * the row is in channel colour mode. */
TEST_F (MidiTrackRowTest, ColorModeRecoloursTheOpenChannelWindow)
{
	row->set_color_mode (VELMOR::MeterColors, true);
	row->toggle_channel_selector ();
	settle ();
	MidiChannelSelectorWindow* w = row->channel_selector_window ();
	ASSERT_TRUE (w);
	auto coloured = [w] (size_t channel) {
		Gtk::ToggleButton* b = w->playback_channel_buttons ()[channel];
		return (b->get_modifier_style ()->get_color_flags (Gtk::STATE_ACTIVE) & Gtk::RC_BG) != 0;
	};
	struct Case {
		VELMOR::ColorMode mode;
		bool coloured;
	};
	const Case cases[] = { { VELMOR::ChannelColors, true }, { VELMOR::TrackColor, false }, { VELMOR::ChannelColors, true }, { VELMOR::PitchColors, false } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.mode);
		row->set_color_mode (c.mode);
		for (size_t ch : { (size_t) 0, (size_t) 9, (size_t) 15 }) {
			EXPECT_EQ (c.coloured, coloured (ch)) << "channel " << ch + 1;
		}
		if (c.coloured) {
			const uint32_t rgba = NoteBase::midi_channel_colors[9];
			const Gdk::Color shown = w->playback_channel_buttons ()[9]->get_modifier_style ()->get_bg (Gtk::STATE_ACTIVE);
			EXPECT_EQ ((int) ((rgba >> 24) & 0xff), shown.get_red () >> 8);
			EXPECT_EQ ((int) ((rgba >> 8) & 0xff), shown.get_blue () >> 8);
		}
	}
	w->hide ();
	row->set_color_mode (VELMOR::MeterColors);
}

/* The keyboard's column is as wide as every other row's placeholder, so
 * the header controls of a MIDI row and an audio row line up, with the
 * keyboard shown or hidden. */
TEST_F (MidiTrackRowTest, KeyboardColumnLinesUpWithTheOtherRows)
{
	ASSERT_TRUE (row->keyboard_column ());
	ASSERT_TRUE (TimeAxisView::midi_scroomer_size_group);
	EXPECT_EQ (row->keyboard_column (), row->piano_roll_header ()->get_parent ()->get_parent ());

	if (!editor_test::row_of ("Drums")) {
		session->new_audio_track (1, 2, nullptr, 1, "Drums", VELMOR::PresentationInfo::max_order, VELMOR::Normal, true);
	}
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor_test::row_of ("Drums") != nullptr; }, 5000));
	RouteTimeAxisView* audio = editor_test::row_of ("Drums");
	for (uint32_t h : { 200u, 100u }) {
		SCOPED_TRACE (h);
		row->set_height (h);
		audio->set_height (h);
		settle ();
		ASSERT_EQ (h >= 130, row->piano_roll_header ()->get_visible ());
		ASSERT_TRUE (program_fixture::wait_for ([&] {
			return row->get_controls_table ().get_allocation ().get_width () > 1
			       && row->get_controls_table ().get_allocation ().get_width () == audio->get_controls_table ().get_allocation ().get_width ();
		}, 5000)) << "MIDI row " << row->get_controls_table ().get_allocation ().get_width () << " px, audio row "
		          << audio->get_controls_table ().get_allocation ().get_width () << " px";
		if (h >= 130) {
			EXPECT_GE (row->keyboard_column ()->get_allocation ().get_width (), 20);
		}
	}
	row->set_height (TimeAxisView::preset_height (TimeAxisView::HeightNormal));
}

/* The keyboard beside the lane: its tooltip; its width, 20 pixels of keys
 * beside the scroll-zoom strip (60 pixels where note names show, else 20),
 * at the interface's scale; the lane's note range bounded to every note
 * however it was bounded; and a change of the track's instrument, which
 * tells the editor to lay its rows out again. */
TEST_F (MidiTrackRowTest, KeyboardHeaderTooltipWidthsAndInstrumentChange)
{
	PianoRollHeaderWidget* keyboard = row->piano_roll_header ();
	ASSERT_TRUE (keyboard);
	EXPECT_EQ (ZELT::string_compose ("Left-button to play a note, left-button-drag to play a series of notes\n"
	                                 "%1-left-button to select or extend selection to all notes with this pitch\n",
	                                 Zedor2ezu::Keyboard::tertiary_modifier_name ()),
	           keyboard->get_tooltip_text ());

	UIConfiguration& ui (UIConfiguration::instance ());
	const int32_t scale_was = ui.get_font_scale ();
	const Editing::NoteNameDisplay names_were = ui.get_note_name_display ();
	const Editing::MouseMode mode_was = editor ()->current_mouse_mode ();
	editor ()->set_mouse_mode (Editing::MouseDraw, true);
	struct Case {
		double scale;
		Editing::NoteNameDisplay names;
		int width;
	};
	const Case cases[] = {
		{ 1.0, Editing::Always, 80 }, { 1.0, Editing::Never, 40 }, { 1.5, Editing::Always, 120 }, { 1.5, Editing::Never, 60 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.scale) + (c.names == Editing::Never ? " without names" : " with names"));
		ui.set_font_scale ((int32_t) (102400 * c.scale));
		ui.set_note_name_display (c.names);
		EXPECT_EQ (c.width, keyboard->size_request ().width);
	}
	ui.set_font_scale (scale_was);
	ui.set_note_name_display (names_were);
	editor ()->set_mouse_mode (mode_was, true);
	settle ();

	/* a new keyboard over the lane bounds its note range to 0..127 */
	Gtk::Adjustment& range = lane->note_range_adjustment ();
	range.set_lower (20);
	range.set_upper (100);
	{
		PianoRollHeaderWidget other (*lane);
		EXPECT_EQ (0.0, range.get_lower ());
		EXPECT_EQ (127.0, range.get_upper ());
	}

	/* the instrument changes: the track says "visible_tracks" (from no
	 * one), and the editor lays its rows out again */
	std::vector<std::pair<std::string, void*>> said;
	ZELT::ScopedConnection c;
	track->gui_changed.connect_same_thread (c, [&] (std::string what, void* src) { said.emplace_back (what, src); });
	editor ()->vertical_adjustment.set_upper (1);
	track->instrument_info ().Changed ();
	settle ();
	ASSERT_FALSE (said.empty ());
	EXPECT_EQ ("visible_tracks", said.back ().first);
	EXPECT_EQ (nullptr, said.back ().second);
	EXPECT_GT (editor ()->vertical_adjustment.get_upper (), row->current_height ()) << "the rows were not laid out again";
}

/* A pitch selection is one selection step: undoing it brings back the
 * notes selected before, redoing selects the pitch again. */
TEST_F (MidiTrackRowTest, UndoingAPitchSelectionBringsTheNotesBack)
{
	using midi_test::NoteSpec;
	const std::vector<NoteSpec> notes = { { 0, Beats (0, 0), Beats (1, 0), 60, 90 }, { 1, Beats (1, 0), Beats (1, 0), 60, 90 },
		                              { 0, Beats (2, 0), Beats (1, 0), 62, 90 } };
	std::shared_ptr<VELMOR::MidiRegion> a = midi_test::add_notes_region (*session, *track, notes, 0, Beats (4, 0), Beats (), "a");
	ASSERT_TRUE (program_fixture::wait_for ([&] { return view_of (a) != nullptr; }, 5000));
	MidiRegionView* va = view_of (a);
	editor ()->get_selection ().clear ();
	settle ();

	auto pitches = [va] {
		std::multiset<int> p;
		for (NoteBase* n : va->selection ()) {
			p.insert (n->note ()->note ());
		}
		return p;
	};
	row->select_notes_of_pitch (60, MidiTimeAxisView::PitchSet);
	ASSERT_EQ ((std::multiset<int> { 60, 60 }), pitches ());
	row->select_notes_of_pitch (62, MidiTimeAxisView::PitchSet);
	ASSERT_EQ ((std::multiset<int> { 62 }), pitches ());

	/* the saved selection names the region and its notes */
	{
		std::unique_ptr<XMLNode> state (&editor ()->get_selection ().get_state ());
		XMLNode const* n = state->child ("MIDINotes");
		ASSERT_TRUE (n);
		std::string id;
		ASSERT_TRUE (n->get_property ("region-id", id));
		EXPECT_EQ (a->id ().to_s (), id);
		EXPECT_EQ (1u, n->children ().size ());
	}

	struct Step {
		const char* action;
		std::multiset<int> selected;
	};
	const Step steps[] = {
		{ "Editor/undo-last-selection-op", { 60, 60 } },
		{ "Editor/redo-last-selection-op", { 62 } },
		{ "Editor/undo-last-selection-op", { 60, 60 } },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.action);
		Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (s.action, false);
		ASSERT_TRUE (act);
		act->activate ();
		settle ();
		EXPECT_EQ (s.selected, pitches ());
	}

	/* a note selection for a region not shown yet waits for its view */
	XMLNode sel ("Selection");
	XMLNode* mn = sel.add_child ("MIDINotes");
	mn->set_property ("region-id", std::string ("123456789"));
	mn->add_child ("note")->set_property ("note-id", std::string ("7"));
	mn->add_child ("note")->set_property ("note-id", std::string ("x"));
	mn->add_child ("note")->set_property ("note-id", std::string ("9"));
	editor ()->get_selection ().set_state (sel, 0);
	ASSERT_EQ (1u, editor ()->get_selection ().pending_midi_note_selection.size ());
	EXPECT_EQ ((std::list<Noktal::event_id_t> { 7, 9 }), editor ()->get_selection ().pending_midi_note_selection.front ().second);
	EXPECT_TRUE (pitches ().empty ()) << "the notes selected before are not in the saved selection";
	editor ()->get_selection ().clear ();
	EXPECT_TRUE (editor ()->get_selection ().pending_midi_note_selection.empty ());
}

/* A new region made by the row (drawn, or for step entry) is opaque as
 * the session's "draw-opaque-midi-regions" says. */
TEST_F (MidiTrackRowTest, NewRegionsTakeTheSessionsOpacity)
{
	const bool was = session->config.get_draw_opaque_midi_regions ();
	for (bool opaque : { false, true, false }) {
		SCOPED_TRACE (opaque);
		session->config.set_draw_opaque_midi_regions (opaque);
		std::shared_ptr<VELMOR::MidiRegion> r = row->add_region (timepos_t (Beats (4, 0)), timecnt_t (Beats (4, 0)), true);
		ASSERT_TRUE (r);
		EXPECT_EQ (opaque, r->opaque ());
		EXPECT_EQ (Beats (4, 0), r->length ().beats ());
	}
	session->config.set_draw_opaque_midi_regions (was);
}
