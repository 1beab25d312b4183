/* The cue page with a session on the dummy backend: one strip of sixteen
 * slots per cue track, slots driven with synthetic clicks, clearing as one
 * undo step, drops that never pass the last slot, and the clip picker's
 * folders and files. */

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/action.h>
#include <gtkmm/actiongroup.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/colorselection.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/separatormenuitem.h>
#include <gtest/gtest.h>

#include "../common/program_fixture.h"
#include "../common/dropdown_items.h"
#include "../common/test_support.h"
#include "../common/widget_events.h"
#include "../common/wav_bytes.h"
#include "../common/x_pointer.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/window_title.h"

#include "noktal/smf.h"

#include "velmor/util/velmor.h"
#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/cues/midi_trigger.h"
#include "velmor/cues/trigger.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/auditioner.h"
#include "velmor/media/src_file_source.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/directory_names.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"

#include "app/ui/velmor_ui.h"
#include "canvas/polygon.h"
#include "text/cue_slot_names.h"
#include "shared_widgets/fitted_canvas_widget.h"
#include "config/ui_config.h"
#include "zedor2ezu/colors.h"
#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "editing/properties/route_properties_box.h"
#include "editing/rows/time_axis_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "editing/regions/region_view.h"
#include "dialogs/colors/velmor_color_dialog.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "pages/cues/cue_master.h"
#include "pages/cues/slot_properties_box.h"
#include "pages/cues/trigger_clip_picker.h"
#include "pages/cues/trigger_box_ui.h"
#include "pages/cues/trigger_box_widget.h"
#include "pages/cues/trigger_entry.h"
#include "pages/cues/trigger_jump_dialog.h"
#include "app_hooks/gui_shell.h"
#include "pages/cues/trigger_master.h"
#include "pages/cues/trigger_strip.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "mixer/sections/praxel_strip_panner.h"
#include "plugins/processors/processor_box.h"
#include "routing/io_button.h"
#include "strips/console/praxel_spill_slate.h"
#include "widgets/misc_widgets.h"
#include "widgets/velmor_button.h"
#include "midi/audio_clip_editor.h"
#include "midi/cue_box_ui.h"
#include "midi/pianoroll.h"
#include "pages/audio_trigger_properties_box.h"
#include "pages/recorder_ui.h"
#include "pages/track_record_axis.h"
#include "pages/trigger_page.h"

namespace {

VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;
std::string tmpdir;

/* a WAV of `n` samples at one level, float, of `channels` channels at `rate` */
std::string
wav (std::string const& name, size_t n, float level = 0.25f, uint32_t rate = 48000, uint16_t channels = 1)
{
	const std::string path = tmpdir + "/" + name;
	test_support::write_file (path, test_support::float_wav_bytes (std::vector<float> (n * channels, level), channels, rate));
	return path;
}

/* a button event on a widget, at a point of it (at a time, in ms) */
void
click (Gtk::Widget& w, GdkEventType type, double x, double y, guint button = 1, guint state = 0, guint32 time = GDK_CURRENT_TIME)
{
	test_support::send_button_at (w, type, x, y, button, state, time);
}

/* a button event on a cue slot (a canvas item), at a point of it */
void
click (TriggerEntry& e, GdkEventType type, double x, double y, guint button = 1, guint state = 0, guint32 time = GDK_CURRENT_TIME)
{
	VelmorCanvas::Duple const w = e.item_to_window (VelmorCanvas::Duple (x, y), false);
	click (*e.canvas_widget (), type, w.x, w.y, button, state, time);
}

/* the pixels a press may move before the toolkit starts a drag, on the
 * widget a cue slot is drawn on */
int
drag_threshold (TriggerEntry& e)
{
	int threshold = 0;
	g_object_get (gtk_widget_get_settings (e.canvas_widget ()->gobj ()), "gtk-dnd-drag-threshold", &threshold, nullptr);
	return threshold;
}

/* a press on one slot and its release on another (or the same), at points
 * of each, with the events it starts taken in */
void
press_and_release (TriggerEntry& pressed, double px, double py, TriggerEntry& released, double rx, double ry, guint button, guint state)
{
	click (pressed, GDK_BUTTON_PRESS, px, py, button, state);
	click (released, GDK_BUTTON_RELEASE, rx, ry, button, state);
	program_fixture::iterate_for (20);
}

/* what a release did to slots b and c: a menu it opened, the slot it
 * selected, a slot it cleared (of those filled before it) */
std::string
release_outcome (VELMOR::Session& s, Selection& sel, TriggerEntry& b, TriggerEntry& c, bool b_filled, bool c_filled)
{
	std::string o;
	for (TriggerEntry* e : { &b, &c }) {
		const std::string n = e == &b ? "b" : "c";
		if (e->menu () && e->menu ()->get_visible ()) {
			o += " menu " + n;
			e->menu ()->popdown ();
		}
		if (sel.first_trigger (s) == e->trigger ()) {
			o += " selects " + n;
		}
		if ((e == &b ? b_filled : c_filled) && !e->trigger ()->has_data ()) {
			o += " clears " + n;
		}
	}
	return o.empty () ? std::string ("nothing") : o.substr (1);
}

void
activate (std::string const& name)
{
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::get_action_group ("Cues");
	ASSERT_TRUE (g);
	Glib::RefPtr<Gtk::Action> a = g->get_action (name);
	ASSERT_TRUE (a) << name;
	a->activate ();
}

/* the same in a slot's follow dropdown ("Jump" holds the jumps) */
bool
choose_follow (SlotPropertiesBox& p, int side, std::vector<std::string> const& path)
{
	return test_support::choose_item (p.follow_dropdown (side), path);
}

class CuePage : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-cue-page", "praxel-cue-page-test", tmpdir, app, session));
		program_fixture::iterate_for (100);
	}

	static void TearDownTestSuite ()
	{
		program_fixture::unload_and_remove_home (app, tmpdir);
	}

protected:
	TriggerPage* page () const { return dynamic_cast<TriggerPage*> (app->tabbable_by_name ("trigger")); }

	std::shared_ptr<VELMOR::AudioTrack> cue_track (std::string const& name, bool on_cue_page = true)
	{
		VELMOR::AudioTrackList tl = session->new_audio_track (1, 2, nullptr, 1, name, VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, on_cue_page);
		EXPECT_EQ (tl.size (), 1u);
		program_fixture::iterate_for (50);
		return tl.front ();
	}

	TriggerStrip* strip_of (std::shared_ptr<VELMOR::Route> r) const
	{
		for (TriggerStrip* s : page ()->shown_strips ()) {
			if (s->route () == r) {
				return s;
			}
		}
		return nullptr;
	}

	/* shows the cue page, so that its widgets are realised and drawn */
	void show_page ()
	{
		app->show_tabbable (page ());
		program_fixture::wait_for ([&] { return page ()->contents ().get_mapped (); }, 3000);
		program_fixture::iterate_for (50);
	}
};

} // namespace

namespace {

/* the views of tracks that no longer belong to the session, or whose track is
 * gone: cue strips, mixer strips, recording page rows, editor rows */
std::string
stale_views ()
{
	std::shared_ptr<VELMOR::RouteList const> routes = session->get_routes ();
	auto stale = [&] (std::shared_ptr<VELMOR::Route> r) {
		return !r || std::find (routes->begin (), routes->end (), r) == routes->end ();
	};
	std::string out;
	if (VelmorWidgets::Tabbable* t = app->page_by_name ("trigger", false)) {
		for (TriggerStrip* s : dynamic_cast<TriggerPage*> (t)->shown_strips ()) {
			out += stale (s->route ()) ? "cue strip; " : "";
		}
	}
	for (MixerStrip* s : Mixer_UI::instance ()->strips ()) {
		out += stale (s->route ()) ? "mixer strip; " : "";
	}
	if (VelmorWidgets::Tabbable* t = app->page_by_name ("recorder", false)) {
		for (TrackRecordAxis* a : dynamic_cast<RecorderUI*> (t)->recorders ()) {
			out += stale (a->route ()) ? "recorder row; " : "";
		}
	}
	for (TimeAxisView* v : PublicEditor::instance ()->get_track_views ()) {
		if (RouteUI* ru = dynamic_cast<RouteUI*> (v)) {
			out += stale (ru->route ()) ? "editor row; " : "";
		}
	}
	return out;
}

} // namespace

/* A removed track takes its views with it, whichever of them exist: the cue
 * page not made yet, made but never shown, and shown; the mixer's strips made
 * on its first showing, and the recording page's rows. No view keeps the
 * track, so it goes as the last view lets it go, and the views after that
 * still hear that it went. */
TEST_F (CuePage, RemovedTracksLeaveEveryView)
{
	const bool page_made_at_start = app->page_by_name ("trigger", false) != nullptr;
	struct Step {
		const char* what;
		bool make_page, show_page, show_mixer, make_recorder;
	} const steps[] = {
		{ "before the cue page is made", false, false, false, false },
		{ "the cue page made, not shown", true, false, false, false },
		{ "the mixer's strips made", true, false, true, false },
		{ "the recording page made", true, false, true, true },
		{ "the cue page shown", true, true, true, true },
	};
	for (Step const& st : steps) {
		if (st.make_page) {
			ASSERT_NE (page (), nullptr) << st.what;
		}
		if (st.show_mixer) {
			app->show_tabbable (app->tabbable_by_name ("mixer"));
			ASSERT_TRUE (program_fixture::wait_for ([&] { return app->tabbable_by_name ("mixer")->contents ().get_mapped (); }, 3000)) << st.what;
		}
		if (st.make_recorder) {
			ASSERT_NE (app->page_by_name ("recorder", true), nullptr) << st.what;
		}
		if (st.show_page) {
			show_page ();
		}
		std::shared_ptr<VELMOR::AudioTrack> gone = cue_track (std::string ("gone ") + std::to_string (&st - steps));
		std::shared_ptr<VELMOR::AudioTrack> stays = cue_track (std::string ("stays ") + std::to_string (&st - steps));
		ASSERT_TRUE (program_fixture::wait_for ([&] {
			return !st.make_page || (strip_of (gone) && strip_of (stays));
		}, 3000)) << st.what;
		if (st.show_mixer) {
			ASSERT_TRUE (program_fixture::wait_for ([&] { return Mixer_UI::instance ()->strip_by_route (gone) != nullptr; }, 3000)) << st.what;
		}
		session->remove_route (gone);
		std::weak_ptr<VELMOR::Route> wgone (gone);
		gone.reset ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return stale_views ().empty () && wgone.expired (); }, 5000))
		        << st.what << ": " << stale_views () << (wgone.expired () ? "" : "the track is kept");
		if (st.make_page || !page_made_at_start) {
			ASSERT_NE (page (), nullptr);
			EXPECT_NE (strip_of (stays), nullptr) << st.what;
			EXPECT_EQ (stale_views (), "") << st.what;
		}
		if (st.show_page) {
			TriggerStrip* s = strip_of (stays);
			ASSERT_NE (s, nullptr);
			EXPECT_TRUE (s->get_mapped ()) << st.what;
		}
		session->remove_route (stays);
	}
	EXPECT_TRUE (program_fixture::wait_for ([&] { return stale_views ().empty (); }, 5000)) << stale_views ();
}

/* A strip per cue track, sixteen slots each; a track off the cue page has none. */
TEST_F (CuePage, StripsForCueTracksOnly)
{
	ASSERT_NE (page (), nullptr);
	std::shared_ptr<VELMOR::AudioTrack> a = cue_track ("strips-a");
	std::shared_ptr<VELMOR::AudioTrack> hidden = cue_track ("strips-off", false);
	std::shared_ptr<VELMOR::AudioTrack> b = cue_track ("strips-b");
	TriggerStrip* sa = strip_of (a);
	TriggerStrip* sb = strip_of (b);
	ASSERT_NE (sa, nullptr);
	ASSERT_NE (sb, nullptr);
	EXPECT_EQ (strip_of (hidden), nullptr);
	EXPECT_EQ (sa->entries ().size (), 16u);
	ASSERT_NE (page ()->cue_box ().cue_box (), nullptr);
	EXPECT_EQ (page ()->cue_box ().cue_box ()->entries ().size (), 16u);
	/* in presentation order */
	std::vector<TriggerStrip*> shown = page ()->shown_strips ();
	auto ia = std::find (shown.begin (), shown.end (), sa), ib = std::find (shown.begin (), shown.end (), sb);
	EXPECT_LT (ia, ib);

	/* taking a track off the cue page takes its strip away, and back */
	a->presentation_info ().set_trigger_track (false);
	program_fixture::iterate_for (50);
	EXPECT_EQ (strip_of (a), nullptr);
	a->presentation_info ().set_trigger_track (true);
	program_fixture::iterate_for (50);
	EXPECT_NE (strip_of (a), nullptr);
	auto before = [&] (TriggerStrip* x, TriggerStrip* y) {
		std::vector<TriggerStrip*> v = page ()->shown_strips ();
		return std::find (v.begin (), v.end (), x) < std::find (v.begin (), v.end (), y);
	};
	EXPECT_TRUE (before (strip_of (a), strip_of (b))) << "back at its place, left of the tracks after it";

	/* a hidden track's strip goes and comes back at its place */
	a->presentation_info ().set_hidden (true);
	program_fixture::iterate_for (50);
	EXPECT_EQ (strip_of (a), nullptr);
	a->presentation_info ().set_hidden (false);
	program_fixture::iterate_for (50);
	ASSERT_NE (strip_of (a), nullptr);
	EXPECT_TRUE (before (strip_of (a), strip_of (b)));

	/* the strips follow a new order of the tracks */
	const VELMOR::PresentationInfo::order_t oa = a->presentation_info ().order (), ob = b->presentation_info ().order ();
	a->presentation_info ().set_order (ob);
	b->presentation_info ().set_order (oa);
	program_fixture::iterate_for (50);
	EXPECT_TRUE (before (strip_of (b), strip_of (a)));

	/* a bus has no slots: no strip */
	VELMOR::RouteList busses = session->new_audio_route (2, 2, nullptr, 1, "strips-bus", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (busses.size (), 1u);
	program_fixture::iterate_for (50);
	EXPECT_EQ (strip_of (busses.front ()), nullptr);
	session->remove_route (busses.front ());
	session->remove_route (a);
	session->remove_route (b);
	session->remove_route (hidden);
}

/* Clicks on a slot: the launch button bangs it (a double click at each of
 * its presses and at the double press), a click on its name selects it,
 * and "Clear Selected Slot" empties it as one undo step. */
TEST_F (CuePage, ClicksBangSelectAndClear)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("clicks");
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, wav ("clicks.wav", 48000)), 0);
	VELMOR::TriggerPtr tr = t->triggerbox ()->trigger (0);
	TriggerEntry& e = *s->entries ()[0];
	ASSERT_TRUE (e.canvas_widget () && e.canvas_widget ()->get_window ());

	/* toggle: a bang starts waiting for the roll, a second one stops that */
	tr->set_launch_style (VELMOR::Trigger::Toggle);
	const Gdk::Rectangle lr = e.launch_rect ();
	const double lx = lr.get_x () + lr.get_width () / 2.0, ly = lr.get_y () + lr.get_height () / 2.0;
	click (e, GDK_BUTTON_PRESS, lx, ly, 1, 0, 1000);
	click (e, GDK_BUTTON_RELEASE, lx, ly, 1, 0, 1050);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return tr->state () == VELMOR::Trigger::WaitingToStart; }, 3000)) << tr->state () << " " << e.get ().width () << "x" << e.get ().height () << " at " << lx << "," << ly << " same " << (e.trigger () == tr);
	/* a double click, as the toolkit reports it: press, release, press,
	 * double press, release. Each press and the double press bang the
	 * slot, so a toggled slot starts and stops with each of them */
	tr->stop_immediately ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return tr->state () == VELMOR::Trigger::Stopped; }, 3000)) << tr->state ();
	struct Step {
		GdkEventType type;
		guint32 time;
		VELMOR::Trigger::State after;
	} const steps[] = {
		{ GDK_BUTTON_PRESS, 5000, VELMOR::Trigger::WaitingToStart },
		{ GDK_BUTTON_RELEASE, 5050, VELMOR::Trigger::WaitingToStart },
		{ GDK_BUTTON_PRESS, 5150, VELMOR::Trigger::Stopped },
		{ GDK_2BUTTON_PRESS, 5150, VELMOR::Trigger::WaitingToStart },
		{ GDK_BUTTON_RELEASE, 5200, VELMOR::Trigger::WaitingToStart },
	};
	int n = 0;
	for (Step const& st : steps) {
		SCOPED_TRACE (++n);
		click (e, st.type, lx, ly, 1, 0, st.time);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return tr->state () == st.after; }, 3000)) << tr->state ();
		program_fixture::iterate_for (30);
		EXPECT_EQ (tr->state (), st.after);
	}
	tr->stop_immediately ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return tr->state () == VELMOR::Trigger::Stopped; }, 3000));

	/* a click on the name selects the slot, at its release (the press may
	 * yet become a drag of the clip) */
	PublicEditor::instance ()->get_selection ().clear_triggers ();
	program_fixture::iterate_for (20);
	ASSERT_FALSE (e.selected ());
	click (e, GDK_BUTTON_PRESS, e.get ().width () / 2.0, ly);
	program_fixture::iterate_for (20);
	EXPECT_FALSE (e.selected ()) << "selected at the press";
	EXPECT_EQ (PublicEditor::instance ()->get_selection ().first_trigger (*session), nullptr);
	click (e, GDK_BUTTON_RELEASE, e.get ().width () / 2.0, ly);
	program_fixture::iterate_for (20);
	EXPECT_EQ (PublicEditor::instance ()->get_selection ().first_trigger (*session), tr);
	EXPECT_TRUE (e.selected ());

	const size_t undo_before = session->undo_depth ();
	activate ("clear-trigger-slot");
	EXPECT_FALSE (tr->has_data ());
	EXPECT_EQ (session->undo_depth (), undo_before + 1);
	session->undo (1);
	EXPECT_TRUE (tr->has_data ());
	EXPECT_EQ (tr->name (), "clicks");
	EXPECT_EQ (tr->data_length (), 48000);
	session->redo (1);
	EXPECT_FALSE (tr->has_data ());
}

/* A launch that lasts while the button is held ("Gate", "Repeat") keeps
 * the pointer from its press: letting go, even over another slot, ends it.
 * The other styles act at the press only: their release ends nothing, even
 * when the slot has become a held one meanwhile. */
TEST_F (CuePage, OnlyAHeldLaunchEndsAtTheRelease)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("held");
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, wav ("held.wav", 48000)), 0);
	VELMOR::TriggerPtr tr = t->triggerbox ()->trigger (0);
	TriggerEntry& e = *s->entries ()[0];
	TriggerEntry& other = *s->entries ()[3];
	ASSERT_TRUE (e.canvas_widget () && e.canvas_widget ()->get_window () && e.canvas ());
	const Gdk::Rectangle lr = e.launch_rect ();
	const double lx = lr.get_x () + lr.get_width () / 2.0, ly = lr.get_y () + lr.get_height () / 2.0;
	/* the release's place, in the slot's coordinates: over another slot's name */
	const VelmorCanvas::Duple away = e.window_to_item (other.item_to_window (VelmorCanvas::Duple (other.get ().width () / 2.0, ly), false));

	struct Case {
		VELMOR::Trigger::LaunchStyle style;
		bool held;
		VELMOR::Trigger::State after_release;
	} const cases[] = {
		{ VELMOR::Trigger::Gate, true, VELMOR::Trigger::Stopped },
		{ VELMOR::Trigger::Repeat, true, VELMOR::Trigger::Stopped },
		{ VELMOR::Trigger::OneShot, false, VELMOR::Trigger::WaitingToStart },
		{ VELMOR::Trigger::ReTrigger, false, VELMOR::Trigger::WaitingToStart },
		{ VELMOR::Trigger::Toggle, false, VELMOR::Trigger::WaitingToStart },
	};
	guint32 time = 1000;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.style);
		tr->set_launch_style (c.style);
		click (e, GDK_BUTTON_PRESS, lx, ly, 1, 0, time);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return tr->state () == VELMOR::Trigger::WaitingToStart; }, 3000)) << tr->state ();
		EXPECT_EQ (e.canvas ()->grabbed_item () == &e, c.held) << "the pointer kept by the slot";
		if (!c.held) {
			/* held from now on: this press's release still ends nothing */
			tr->set_launch_style (VELMOR::Trigger::Gate);
		}
		click (e, GDK_BUTTON_RELEASE, away.x, away.y, 1, 0, time + 50);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return tr->state () == c.after_release; }, 3000)) << tr->state ();
		program_fixture::iterate_for (50);
		EXPECT_EQ (tr->state (), c.after_release);
		EXPECT_EQ (e.canvas ()->grabbed_item (), nullptr);
		tr->stop_immediately ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return tr->state () == VELMOR::Trigger::Stopped; }, 3000));
		time += 5000;
	}
	session->remove_route (t);
}

/* A click on an empty slot's play button, with the track not recording
 * into its slots, stops the track's other clips (at once with the primary
 * modifier) and then bangs the empty slot: a clip that reaches that slot
 * before the engine next looks is launched by that bang. The engine is held
 * still meanwhile, so that both requests meet it in one cycle. */
TEST_F (CuePage, AClickOnAnEmptySlotStopsTheOthersAndBangsIt)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("empty click");
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	ASSERT_TRUE (engine && engine->running ());
	ASSERT_EQ (t->triggerbox ()->record_enabled (), VELMOR::TriggerBox::Disabled);
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, wav ("playing.wav", 48000)), 0);
	VELMOR::TriggerPtr playing = t->triggerbox ()->trigger (0);
	VELMOR::TriggerPtr empty = t->triggerbox ()->trigger (2);
	TriggerEntry& e = *s->entries ()[2];
	ASSERT_TRUE (e.canvas_widget () && e.canvas_widget ()->get_window ());
	const Gdk::Rectangle lr = e.launch_rect ();
	const double lx = lr.get_x () + lr.get_width () / 2.0, ly = lr.get_y () + lr.get_height () / 2.0;

	struct Case {
		const char* what;
		guint state;
		guint32 time;
	} const cases[] = {
		{ "a plain click", 0, 20000 },
		{ "a primary-modifier click", Zedor2ezu::Keyboard::PrimaryModifier, 40000 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		/* the transport is still: a banged clip waits for it */
		playing->set_launch_style (VELMOR::Trigger::OneShot);
		empty->set_launch_style (VELMOR::Trigger::OneShot);
		playing->bang ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return playing->state () == VELMOR::Trigger::WaitingToStart; }, 3000)) << playing->state ();
		ASSERT_FALSE (empty->has_data ());

		ASSERT_EQ (engine->stop (), 0);
		click (e, GDK_BUTTON_PRESS, lx, ly, 1, c.state, c.time);
		click (e, GDK_BUTTON_RELEASE, lx, ly, 1, c.state, c.time + 50);
		const int filled = t->triggerbox ()->set_from_path (2, wav ("arrives.wav", 24000));
		ASSERT_EQ (engine->start (), 0);
		ASSERT_EQ (filled, 0);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return engine->running (); }, 5000));

		EXPECT_TRUE (program_fixture::wait_for ([&] { return empty->has_data () && empty->state () == VELMOR::Trigger::WaitingToStart; }, 3000))
		        << "the slot's bang launches what it holds now: " << empty->state ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return playing->state () == VELMOR::Trigger::Stopped; }, 3000)) << playing->state ();

		/* the next round starts from an empty slot */
		empty->stop_immediately ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return empty->state () == VELMOR::Trigger::Stopped; }, 3000));
		empty->clear ();
		program_fixture::iterate_for (50);
	}
	session->remove_route (t);
}

/* "Clear All..." of a track's stop button empties its slots; one undo brings
 * them all back. */
TEST_F (CuePage, ClearAllIsOneUndoStep)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("clear-all");
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	for (uint32_t i : { 0u, 3u, 15u }) {
		ASSERT_EQ (t->triggerbox ()->set_from_path (i, wav ("all" + std::to_string (i) + ".wav", 1000 + i)), 0);
	}
	const size_t undo_before = session->undo_depth ();
	s->stop_button ().clear_all ();
	for (uint32_t i = 0; i < 16; ++i) {
		EXPECT_FALSE (t->triggerbox ()->trigger (i)->has_data ()) << i;
	}
	EXPECT_EQ (session->undo_depth (), undo_before + 1);
	session->undo (1);
	for (uint32_t i : { 0u, 3u, 15u }) {
		EXPECT_EQ (t->triggerbox ()->trigger (i)->data_length (), 1000 + i) << i;
	}
	EXPECT_FALSE (t->triggerbox ()->trigger (1)->has_data ());
}

/* Files dropped on a slot fill it and the slots below; on the last slot,
 * three files fill that slot alone. */
TEST_F (CuePage, DroppedFilesNeverPassTheLastSlot)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("drops");
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	const std::vector<std::string> files = { wav ("d1.wav", 100), wav ("d2.wav", 200), wav ("d3.wav", 300) };
	struct Case {
		uint32_t slot;
		int loaded;
	} cases[] = { { 15, 1 }, { 14, 2 }, { 4, 3 } };
	for (auto const& c : cases) {
		SCOPED_TRACE (c.slot);
		t->triggerbox ()->clear_all_triggers ();
		EXPECT_EQ (s->entries ()[c.slot]->load_files (files), c.loaded);
		for (uint32_t i = 0; i < 16; ++i) {
			const bool filled = i >= c.slot && (int) (i - c.slot) < c.loaded;
			EXPECT_EQ (t->triggerbox ()->trigger (i)->has_data (), filled) << i;
			if (filled) {
				EXPECT_EQ (t->triggerbox ()->trigger (i)->data_length (), 100 * (1 + (samplecnt_t) (i - c.slot))) << i;
			}
		}
	}
	/* nothing loadable: nothing loaded, the slot as it was */
	t->triggerbox ()->clear_all_triggers ();
	EXPECT_EQ (s->entries ()[2]->load_files ({ tmpdir + "/missing.wav" }), 0);
	EXPECT_FALSE (t->triggerbox ()->trigger (2)->has_data ());
}

/* The name a clip folder shows, from its ".daw-meta.xml" or its own name;
 * the English title is preferred only while the GUI runs translated. */
TEST_F (CuePage, ClipFolderNames)
{
	const std::string titles = "<DAWDirectory><title lang=\"de\">Trommeln</title><title lang=\"en_US\">Drums</title></DAWDirectory>";
	struct Case {
		char const* what;
		std::string meta; /* empty: no file */
		bool translated;
		std::string shown;
	} cases[] = {
		{ "no file", "", true, "lib" },
		{ "bundled", "<DAWDirectory type=\"bundled\"/>", true, "Praxel Bundled Content" },
		{ "bundled, untranslated", "<DAWDirectory type=\"bundled\"/>", false, "Praxel Bundled Content" },
		{ "a title", "<DAWDirectory><title>Drums</title></DAWDirectory>", true, "Drums" },
		{ "the English title", titles, true, "Drums" },
		{ "the first title, untranslated", titles, false, "Trommeln" },
		{ "no English title", "<DAWDirectory><title lang=\"de\">Trommeln</title><title lang=\"fr\">Tambours</title></DAWDirectory>", true, "Trommeln" },
		{ "another root", "<Other><title>Drums</title></Other>", true, "lib" },
		{ "not XML", "<<<", true, "lib" },
		{ "an external entity", "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><DAWDirectory><title>&x;</title></DAWDirectory>", true, "lib" },
		{ "10 MB", "<DAWDirectory><title>Big</title>" + std::string (10 * 1024 * 1024, ' ') + "</DAWDirectory>", true, "lib" },
	};
	const bool was = VELMOR::translations_are_enabled ();
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (VELMOR::set_translations_enabled (c.translated));
		const std::string dir = tmpdir + "/names-" + std::to_string (&c - cases) + "/lib";
		ASSERT_EQ (g_mkdir_with_parents (dir.c_str (), 0755), 0);
		if (!c.meta.empty ()) {
			test_support::write_file (dir + "/.daw-meta.xml", c.meta);
		}
		EXPECT_EQ (TriggerClipPicker::folder_display_name (dir), c.shown);
	}
	VELMOR::set_translations_enabled (was);
}

/* The user's clip folders come joined with ':' ("sample-lib-path"): a
 * folder with ':' in its name stays one folder, in the folder chooser too. */
TEST_F (CuePage, ClipFoldersWithColonsInTheirNames)
{
	struct Case {
		const char* value;
		std::vector<std::string> folders;
	} const cases[] = {
		{ "", {} },
		{ "/a/b", { "/a/b" } },
		{ "/a/b:/c/d", { "/a/b", "/c/d" } },
		{ "/a/take:1:/c", { "/a/take:1", "/c" } },
		{ "/a/x:y:z", { "/a/x:y:z" } },
		{ "::/a::/b:", { "/a", "/b" } },
		{ "~/clips:/c", { "~/clips", "/c" } },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (TriggerClipPicker::split_library_path (c.value), c.folders) << c.value;
	}
	const std::string odd = tmpdir + "/lib:one";
	const std::string plain = tmpdir + "/lib-two";
	ASSERT_EQ (g_mkdir_with_parents (odd.c_str (), 0755), 0);
	ASSERT_EQ (g_mkdir_with_parents (plain.c_str (), 0755), 0);
	const std::string was = VELMOR::Config->get_sample_lib_path ();
	VELMOR::Config->set_sample_lib_path (odd + ":" + plain);
	TriggerClipPicker& picker = page ()->clip_picker ();
	picker.refill ();
	const std::vector<std::string> kept = TriggerClipPicker::sample_lib_folders ();
	EXPECT_NE (std::find (kept.begin (), kept.end (), odd), kept.end ());
	EXPECT_NE (std::find (kept.begin (), kept.end (), plain), kept.end ());
	EXPECT_EQ (picker.root_paths ().count (odd), 1u);
	EXPECT_EQ (picker.root_paths ().count (plain), 1u);
	VELMOR::Config->set_sample_lib_path (was);
	picker.refill ();
}

/* "autoplay-clips" changed elsewhere (the preferences) shows in the
 * picker's box, which changes it back. */
TEST_F (CuePage, PickersAutoPlayFollowsTheOption)
{
	TriggerClipPicker& picker = page ()->clip_picker ();
	const bool was = UIConfiguration::instance ().get_autoplay_clips ();
	for (bool yn : { !was, was, !was }) {
		UIConfiguration::instance ().set_autoplay_clips (yn);
		EXPECT_EQ (picker.autoplay_check ().get_active (), yn);
	}
	picker.autoplay_check ().set_active (was);
	EXPECT_EQ (UIConfiguration::instance ().get_autoplay_clips (), was);
}

/* The picker lists a folder's sound and MIDI files, in natural order. */
TEST_F (CuePage, PickerListsClipsInNaturalOrder)
{
	const std::string dir = tmpdir + "/clips";
	ASSERT_EQ (g_mkdir_with_parents (dir.c_str (), 0755), 0);
	for (auto n : { "clip10.wav", "clip2.wav", "notes.mid", "readme.txt", ".hidden.wav" }) {
		test_support::write_file (dir + "/" + n, "x");
	}
	TriggerClipPicker& p = page ()->clip_picker ();
	p.list_folder (dir);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !p.listing (); }, 10000));
	const std::vector<std::string> expect = { dir + "/clip2.wav", dir + "/clip10.wav", dir + "/notes.mid" };
	EXPECT_EQ (p.listed_files (), expect);
}

/* The selected slot's properties: a slot selected shows them; each control
 * writes its value into the trigger, and the trigger's values show again. */
TEST_F (CuePage, SlotPropertiesWriteAndShowTheTrigger)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("props");
	ASSERT_EQ (t->triggerbox ()->set_from_path (2, wav ("props.wav", 4800)), 0);
	VELMOR::TriggerPtr tr = t->triggerbox ()->trigger (2);
	/* (the bottom area shows the selection while it is on screen) */
	show_page ();
	PublicEditor::instance ()->get_selection ().set (tr);
	program_fixture::iterate_for (50);
	SlotPropertiesBox& p = page ()->slot_properties ();
	ASSERT_TRUE (p.get_visible ());
	EXPECT_EQ (p.trigger (), tr);
	EXPECT_EQ (p.name_label ().get_text (), "props");
	EXPECT_EQ (p.gain_label ().get_text (), "Gain (dB):");

	/* the follow controls are greyed while the first action is "None" */
	for (Gtk::Widget* w : p.follow_controls ()) {
		EXPECT_FALSE (w->get_sensitive ());
	}
	/* the first dropdown's items, then its "Jump" sub-menu */
	std::vector<std::string> items;
	Gtk::Menu* jumps = nullptr;
	for (Gtk::MenuItem& i : p.follow_dropdown (0).menu ().items ()) {
		items.push_back (i.get_label ());
		if (i.get_label () == "Jump") {
			jumps = i.get_submenu ();
		}
	}
	EXPECT_EQ (items, (std::vector<std::string> { "None", "Stop", "Again", "Reverse", "Forward", "Jump" }));
	ASSERT_NE (jumps, nullptr);
	ASSERT_EQ (jumps->items ().size (), 17u);
	EXPECT_EQ (jumps->items ()[0].get_label (), "Multi...");
	EXPECT_EQ (jumps->items ()[1].get_label (), VELMOR::cue_marker_name (0));
	EXPECT_EQ (jumps->items ()[16].get_label (), VELMOR::cue_marker_name (15));
	ASSERT_TRUE (choose_follow (p, 0, { "Stop" }));
	EXPECT_EQ (tr->follow_action0 ().type, VELMOR::FollowAction::Stop);
	program_fixture::iterate_for (50);
	for (Gtk::Widget* w : p.follow_controls ()) {
		EXPECT_TRUE (w->get_sensitive ());
	}
	/* a jump to cue C from the second dropdown */
	ASSERT_TRUE (choose_follow (p, 1, { "Jump", "C" }));
	EXPECT_EQ (tr->follow_action1 (), VELMOR::FollowAction::jump_to (2));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return p.follow_dropdown (1).get_text () == "Jump to: C"; }, 3000)) << p.follow_dropdown (1).get_text ();

	/* written into the trigger */
	p.follow_length_adjustment ().set_value (6);
	EXPECT_EQ (tr->follow_length (), Temporal::BBT_Offset (1, 2, 0));
	EXPECT_TRUE (tr->use_follow_length ());
	p.gain_adjustment ().set_value (-20);
	EXPECT_NEAR (tr->gain (), 0.1f, 1e-6);
	ASSERT_TRUE (test_support::choose_item (p.launch_style_dropdown (), { "Toggle" }));
	EXPECT_EQ (tr->launch_style (), VELMOR::Trigger::Toggle);
	ASSERT_TRUE (test_support::choose_item (p.quantize_dropdown (), { "1/4" }));
	EXPECT_EQ (tr->quantization (), Temporal::BBT_Offset (0, 1, 0));
	click (p.legato_button (), GDK_BUTTON_PRESS, 2, 2);
	click (p.legato_button (), GDK_BUTTON_RELEASE, 2, 2);
	EXPECT_TRUE (tr->legato ());
	click (p.isolate_button (), GDK_BUTTON_PRESS, 2, 2);
	click (p.isolate_button (), GDK_BUTTON_RELEASE, 2, 2);
	EXPECT_TRUE (tr->cue_isolated ());
	p.follow_count_adjustment ().set_value (3);
	EXPECT_EQ (tr->follow_count (), 3u);
	p.velocity_adjustment ().set_value (0.5);
	EXPECT_FLOAT_EQ (tr->velocity_effect (), 0.5f);

	/* shown from the trigger */
	tr->set_follow_action_probability (70);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return p.right_probability_label ().get_text () == "70% Right"; }, 3000));
	EXPECT_EQ (p.left_probability_label ().get_text (), "30% Left");
	EXPECT_EQ (p.probability_adjustment ().get_value (), 70);
	/* the name, Load, the colour and the follow count in one height */
	Gtk::Widget* name_frame = p.name_label ().get_parent () ? p.name_label ().get_parent ()->get_parent () : nullptr;
	ASSERT_NE (name_frame, nullptr);
	const int row_h = p.load_button ().size_request ().height;
	EXPECT_EQ (name_frame->size_request ().height, row_h);
	EXPECT_EQ (p.color_button ().size_request ().height, row_h);
	EXPECT_EQ (p.follow_controls ()[1]->size_request ().height, row_h);
	/* the two labels keep their widths whatever the share, so that the
	 * slider below them stays put */
	const int left_w = p.left_probability_label ().size_request ().width, right_w = p.right_probability_label ().size_request ().width;
	tr->set_follow_action_probability (0);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return p.right_probability_label ().get_text () == "0% Right"; }, 3000));
	EXPECT_EQ (p.left_probability_label ().get_text (), "100% Left");
	EXPECT_EQ (p.left_probability_label ().size_request ().width, left_w);
	EXPECT_EQ (p.right_probability_label ().size_request ().width, right_w);
	tr->set_follow_action_probability (100);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return p.right_probability_label ().get_text () == "100% Right"; }, 3000));
	EXPECT_EQ (p.left_probability_label ().size_request ().width, left_w);
	EXPECT_EQ (p.right_probability_label ().size_request ().width, right_w);
	tr->set_follow_action_probability (70);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return p.right_probability_label ().get_text () == "70% Right"; }, 3000));
	tr->set_gain (1.0f);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return p.gain_adjustment ().get_value () == 0.0; }, 3000));
	tr->set_name ("renamed");
	ASSERT_TRUE (program_fixture::wait_for ([&] { return p.name_label ().get_text () == "renamed"; }, 3000));

	/* no slot selected: no properties */
	PublicEditor::instance ()->get_selection ().clear_triggers ();
	program_fixture::iterate_for (50);
	EXPECT_FALSE (p.get_visible ());
}

/* The slot's launch style and quantisation are dropdowns of their names,
 * reading as the trigger holds them; its lamps (Legato, Isolate, the
 * follow length's) flip their setting once a press, the double and triple
 * presses of a fast click flipping nothing, and show what the trigger
 * holds. The controls wear the slot controls' look ("FollowAction") in
 * three dark frames ("EditorDark"). */
TEST_F (CuePage, SlotPropertiesDropdownsAndLamps)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("lamps");
	ASSERT_EQ (t->triggerbox ()->set_from_path (1, wav ("lamps.wav", 4800)), 0);
	VELMOR::TriggerPtr tr = t->triggerbox ()->trigger (1);
	show_page ();
	PublicEditor::instance ()->get_selection ().set (tr);
	program_fixture::iterate_for (50);
	SlotPropertiesBox& p = page ()->slot_properties ();
	ASSERT_EQ (p.trigger (), tr);

	EXPECT_EQ (p.launch_style_dropdown ().item_texts (), (std::vector<std::string> { "Trigger", "Retrigger", "Gate", "Toggle", "Repeat" }));
	EXPECT_EQ (p.quantize_dropdown ().item_texts (), (std::vector<std::string> { "4 Bars", "2 Bars", "1 Bar", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "None" }));
	tr->set_launch_style (VELMOR::Trigger::Repeat);
	tr->set_quantization (Temporal::BBT_Offset (0, 0, 480));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return p.launch_style_dropdown ().get_text () == "Repeat" && p.quantize_dropdown ().get_text () == "1/16"; }, 3000))
	        << p.launch_style_dropdown ().get_text () << " " << p.quantize_dropdown ().get_text ();
	ASSERT_TRUE (test_support::choose_item (p.launch_style_dropdown (), { "Gate" }));
	EXPECT_EQ (tr->launch_style (), VELMOR::Trigger::Gate);
	ASSERT_TRUE (test_support::choose_item (p.quantize_dropdown (), { "None" }));
	EXPECT_EQ (tr->quantization (), Temporal::BBT_Offset (-1, 0, 0));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return p.launch_style_dropdown ().get_text () == "Gate" && p.quantize_dropdown ().get_text () == "None"; }, 3000));

	/* (the follow length's lamp is greyed while nothing follows) */
	tr->set_follow_action0 (VELMOR::FollowAction (VELMOR::FollowAction::Stop));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return p.follow_length_button ().get_sensitive (); }, 3000));
	struct Lamp {
		const char* what;
		VelmorWidgets::VelmorButton& button;
		std::function<bool ()> on;
	} const lamps[] = {
		{ "Legato", p.legato_button (), [&] { return tr->legato (); } },
		{ "Isolate", p.isolate_button (), [&] { return tr->cue_isolated (); } },
		{ "follow length", p.follow_length_button (), [&] { return tr->use_follow_length (); } },
	};
	for (Lamp const& l : lamps) {
		SCOPED_TRACE (l.what);
		const bool before = l.on ();
		/* a fast double click as the toolkit reports it: press, release,
		 * press, double press, release */
		click (l.button, GDK_BUTTON_PRESS, 2, 2);
		click (l.button, GDK_BUTTON_RELEASE, 2, 2);
		EXPECT_EQ (l.on (), !before);
		click (l.button, GDK_BUTTON_PRESS, 2, 2);
		EXPECT_EQ (l.on (), before);
		click (l.button, GDK_2BUTTON_PRESS, 2, 2);
		click (l.button, GDK_BUTTON_RELEASE, 2, 2);
		EXPECT_EQ (l.on (), before) << "the double press flips nothing";
		/* a triple click: press, release, press, double press, release,
		 * press, triple press, release: three presses, three flips */
		for (GdkEventType e : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_PRESS, GDK_3BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
			click (l.button, e, 2, 2);
		}
		ASSERT_EQ (l.on (), !before);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return l.button.get_active () == !before; }, 3000)) << "the lamp shows the setting";
	}

	std::vector<std::string> looks;
	for (Gtk::Widget* w : test_support::find_descendants<Gtk::Widget> (p)) {
		if (w->get_name () == "FollowAction") {
			looks.push_back (G_OBJECT_TYPE_NAME (w->gobj ()));
		}
	}
	EXPECT_EQ (looks.size (), 10u) << "two sliders, four dropdowns, Load, the colour, both patch buttons";
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &p.launch_style_dropdown (), &p.quantize_dropdown (), &p.follow_dropdown (0), &p.follow_dropdown (1), &p.load_button (),
	                                                           &p.color_button (), &p.patches_button (), &p.send_patches_button () }) {
		EXPECT_EQ (w->get_name (), "FollowAction");
	}
	std::vector<std::string> frames;
	for (VelmorWidgets::Frame* f : test_support::find_descendants<VelmorWidgets::Frame> (p)) {
		EXPECT_EQ (f->get_name (), "EditorDark") << f->get_label ();
		frames.push_back (f->get_label ());
	}
	std::sort (frames.begin (), frames.end ());
	EXPECT_EQ (frames, (std::vector<std::string> { "Clip Properties", "Follow Options", "Launch Options" }));
	PublicEditor::instance ()->get_selection ().clear_triggers ();
	session->remove_route (t);
}

/* The slot properties' name renames the clip in place: a double click on it
 * shows an entry holding the name, with the focus; Return, the release of
 * Tab or a click outside name the clip, Escape keeps its name; a single
 * click renames nothing. */
TEST_F (CuePage, SlotPropertiesNameIsRenamedInPlace)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("named");
	ASSERT_EQ (t->triggerbox ()->set_from_path (1, wav ("named.wav", 4800)), 0);
	VELMOR::TriggerPtr tr = t->triggerbox ()->trigger (1);
	show_page ();
	PublicEditor::instance ()->get_selection ().set (tr);
	program_fixture::iterate_for (50);
	SlotPropertiesBox& p = page ()->slot_properties ();
	ASSERT_TRUE (p.name_box ().get_mapped ());
	auto key = [&] (GdkEventType type, guint keyval) {
		GdkEventKey ev = {};
		ev.type = type;
		ev.window = p.name_entry ().get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.keyval = keyval;
		ev.time = GDK_CURRENT_TIME;
		gtk_widget_event (GTK_WIDGET (p.name_entry ().gobj ()), (GdkEvent*) &ev);
	};
	struct Case {
		const char* what;
		std::string typed;
		std::function<void ()> end;
		std::string name_after;
	} const cases[] = {
		{ "Return", "first", [&] { p.name_entry ().activate (); }, "first" },
		{ "Escape", "ignored", [&] { key (GDK_KEY_PRESS, GDK_KEY_Escape); key (GDK_KEY_RELEASE, GDK_KEY_Escape); }, "first" },
		{ "Tab", "second", [&] { key (GDK_KEY_PRESS, GDK_KEY_Tab); key (GDK_KEY_RELEASE, GDK_KEY_Tab); }, "second" },
		{ "a click outside", "third", [&] { click (p.name_entry (), GDK_BUTTON_PRESS, -500, -500); }, "third" },
		{ "emptied", "", [&] { p.name_entry ().activate (); }, "" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		/* one click: nothing */
		click (p.name_box (), GDK_BUTTON_PRESS, 4, 4);
		EXPECT_FALSE (p.renaming ());
		click (p.name_box (), GDK_2BUTTON_PRESS, 4, 4);
		ASSERT_TRUE (p.renaming ());
		EXPECT_EQ (p.name_entry ().get_text (), tr->name ());
		EXPECT_TRUE (p.name_entry ().has_focus ());
		EXPECT_EQ (p.name_entry ().get_parent (), &p.name_box ());
		p.name_entry ().set_text (c.typed);
		c.end ();
		program_fixture::iterate_for (30);
		EXPECT_FALSE (p.renaming ());
		EXPECT_EQ (p.name_label ().get_parent (), &p.name_box ());
		EXPECT_EQ (tr->name (), c.name_after);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return p.name_label ().get_text () == c.name_after; }, 3000));
	}
	PublicEditor::instance ()->get_selection ().clear_triggers ();
	session->remove_route (t);
}

/* A slot widget hears when the box puts a new clip into its slot (the name
 * alone), and nothing of another slot's. */
TEST_F (CuePage, SlotWidgetsHearOfANewClipInTheirSlotOnly)
{
	struct Heard : public TriggerUI {
		std::vector<ZELT::PropertyChange> changes;
		void on_trigger_changed (ZELT::PropertyChange const& pc) override { changes.push_back (pc); }
	};
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("swaps");
	std::shared_ptr<VELMOR::TriggerBox> box = t->triggerbox ();
	Heard h;
	h.set_trigger (VELMOR::TriggerReference (box, 3));
	ASSERT_EQ (h.changes.size (), 1u);
	h.changes.clear ();
	ZELT::PropertyChange const name_only (VELMOR::Properties::name);
	auto heard_name_only = [&] { return std::find (h.changes.begin (), h.changes.end (), name_only) != h.changes.end (); };

	ASSERT_EQ (box->set_from_path (4, wav ("swap-4.wav", 2000)), 0);
	program_fixture::iterate_for (50);
	EXPECT_TRUE (h.changes.empty ());
	ASSERT_EQ (box->set_from_path (3, wav ("swap-3.wav", 2000)), 0);
	ASSERT_TRUE (program_fixture::wait_for (heard_name_only, 3000));
	/* still following the slot's trigger */
	h.changes.clear ();
	box->trigger (3)->set_legato (true);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !h.changes.empty (); }, 3000));
	EXPECT_FALSE (heard_name_only ());
	session->remove_route (t);
}

/* The jump target dialog of a slot's second follow action: a lamp button
 * per cue, lit exactly for the targets; each click flips one target and
 * makes the action a jump; the first action is untouched. The program
 * closing its dialogs (a session closing) closes and deletes it. */
TEST_F (CuePage, JumpTargetsFlipOneCueEach)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("jumps");
	VELMOR::TriggerPtr tr = t->triggerbox ()->trigger (0);
	tr->set_follow_action0 (VELMOR::FollowAction (VELMOR::FollowAction::Stop));
	VELMOR::FollowAction again (VELMOR::FollowAction::Again);
	again.targets.set (5);
	tr->set_follow_action1 (again);
	TriggerJumpDialog* d = TriggerEntry::edit_jump (VELMOR::TriggerReference (t->triggerbox (), 0), true);
	ASSERT_EQ (d->cue_buttons ().size (), 16u);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return d->cue_buttons ()[3]->get_mapped (); }, 3000));
	auto lit = [d] () {
		std::vector<int> on;
		for (size_t i = 0; i < d->cue_buttons ().size (); ++i) {
			EXPECT_TRUE (d->cue_buttons ()[i]->elements () & VelmorWidgets::VelmorButton::Indicator) << "a lamp on cue " << i;
			if (d->cue_buttons ()[i]->get_active ()) {
				on.push_back ((int) i);
			}
		}
		return on;
	};
	auto press = [d] (int cue) {
		click (*d->cue_buttons ()[cue], GDK_BUTTON_PRESS, 2, 2);
		click (*d->cue_buttons ()[cue], GDK_BUTTON_RELEASE, 2, 2);
	};
	EXPECT_EQ (lit (), (std::vector<int> { 5 })) << "the targets of an action that is no jump";
	press (3);
	EXPECT_EQ (tr->follow_action1 ().type, VELMOR::FollowAction::JumpTrigger);
	EXPECT_TRUE (tr->follow_action1 ().targets.test (3) && tr->follow_action1 ().targets.test (5));
	EXPECT_EQ (tr->follow_action0 ().type, VELMOR::FollowAction::Stop);
	EXPECT_EQ (lit (), (std::vector<int> { 3, 5 }));
	press (9);
	EXPECT_EQ (lit (), (std::vector<int> { 3, 5, 9 }));
	press (3);
	press (9);
	press (5);
	/* no targets left: still a jump */
	EXPECT_EQ (tr->follow_action1 ().type, VELMOR::FollowAction::JumpTrigger);
	EXPECT_TRUE (tr->follow_action1 ().targets.none ());
	EXPECT_TRUE (lit ().empty ());
	tr->set_name ("renamed");
	ASSERT_TRUE (program_fixture::wait_for ([&] { return d->get_title () == "Jump Target for: renamed"; }, 3000));

	auto dialogs = [] () {
		size_t n = 0;
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			n += dynamic_cast<TriggerJumpDialog*> (w) != nullptr;
		}
		return n;
	};
	ASSERT_EQ (dialogs (), 1u);
	GUIShell::CloseAllDialogs ();
	EXPECT_FALSE (d->get_visible ());
	EXPECT_TRUE (program_fixture::wait_for ([&] { return dialogs () == 0; }, 3000)) << "deleted once closed";
}

/* A jump dialog answered more than once before the GUI idles (the program
 * closing its dialogs twice in one turn, or after the user closed it) goes
 * once: it is deleted a single time and the program goes on. */
TEST_F (CuePage, AJumpDialogAnsweredTwiceInOneTurnGoesOnce)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("jump twice");
	auto dialogs = [] () {
		size_t n = 0;
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			n += dynamic_cast<TriggerJumpDialog*> (w) != nullptr;
		}
		return n;
	};
	struct Case {
		const char* what;
		std::function<void (TriggerJumpDialog&)> answer;
	} const cases[] = {
		{ "the program closes its dialogs twice", [] (TriggerJumpDialog&) {
			 GUIShell::CloseAllDialogs ();
			 GUIShell::CloseAllDialogs ();
		 } },
		{ "the user closes it, then the program closes its dialogs", [] (TriggerJumpDialog& d) {
			 d.response (Gtk::RESPONSE_DELETE_EVENT);
			 GUIShell::CloseAllDialogs ();
		 } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_EQ (dialogs (), 0u);
		TriggerJumpDialog* d = TriggerEntry::edit_jump (VELMOR::TriggerReference (t->triggerbox (), 2), false);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return d->get_mapped (); }, 3000));
		c.answer (*d);
		EXPECT_FALSE (d->get_visible ());
		EXPECT_TRUE (program_fixture::wait_for ([&] { return dialogs () == 0; }, 3000)) << "deleted once answered";
		/* the idles a second delete would have run */
		program_fixture::iterate_for (50);
		/* and it no longer hears the program close its dialogs */
		GUIShell::CloseAllDialogs ();
		program_fixture::iterate_for (20);
	}
	session->remove_route (t);
}

/* A click on a strip's name selects its track alone; with the primary
 * modifier it adds the track, and takes a selected one out. */
TEST_F (CuePage, StripNameClicksSelectTracks)
{
	std::shared_ptr<VELMOR::AudioTrack> a = cue_track ("sel-a");
	std::shared_ptr<VELMOR::AudioTrack> b = cue_track ("sel-b");
	show_page ();
	TriggerStrip* sa = strip_of (a);
	TriggerStrip* sb = strip_of (b);
	ASSERT_TRUE (sa && sb);
	ASSERT_TRUE (sa->get_window ());
	const guint primary = Zedor2ezu::Keyboard::PrimaryModifier;
	struct Step {
		TriggerStrip* strip;
		guint state;
		bool a_selected, b_selected;
	} steps[] = {
		{ sa, 0, true, false },
		{ sb, 0, false, true },
		{ sa, primary, true, true },
		{ sb, primary, true, false },
	};
	for (auto const& st : steps) {
		/* (a release on the slate goes on to the strip, as here) */
		click (*st.strip, GDK_BUTTON_PRESS, 10, 10, 1, st.state);
		click (*st.strip, GDK_BUTTON_RELEASE, 10, 10, 1, st.state);
		program_fixture::iterate_for (20);
		EXPECT_EQ (a->is_selected (), st.a_selected) << (&st - steps);
		EXPECT_EQ (b->is_selected (), st.b_selected) << (&st - steps);
		/* the page's strip selection and the strips' look follow */
		ASSERT_TRUE (program_fixture::wait_for ([&] { return page ()->strip_selection ().selected (sa) == st.a_selected && sa->selected () == st.a_selected; }, 3000))
		        << (&st - steps);
		EXPECT_EQ (page ()->strip_selection ().selected (sb), st.b_selected) << (&st - steps);
		EXPECT_EQ (sb->selected (), st.b_selected) << (&st - steps);
	}
	/* a selection made elsewhere (the editor, the mixer) reaches the strips */
	session->selection ().select_stripable_and_maybe_group (b, VELMOR::SelectionSet);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return page ()->strip_selection ().selected (sb) && !page ()->strip_selection ().selected (sa); }, 3000));
	EXPECT_TRUE (sb->selected ());
	EXPECT_FALSE (sa->selected ());
	/* a selected track removed: its strip leaves the selection */
	session->remove_route (b);
	b.reset ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !strip_of (session->route_by_name ("sel-b")) && page ()->strip_selection ().axes ().empty (); }, 5000));
	session->selection ().select_stripable_and_maybe_group (a, VELMOR::SelectionSet);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return page ()->strip_selection ().selected (sa); }, 3000));
	EXPECT_EQ (1u, page ()->strip_selection ().axes ().size ());
}

namespace {

/* the labels of a menu's items, separators as "-" */
std::vector<std::string>
menu_labels (Gtk::Menu* m)
{
	std::vector<std::string> v;
	for (Gtk::Widget* w : m->get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		if (!i) {
			continue;
		}
		if (dynamic_cast<Gtk::SeparatorMenuItem*> (i)) {
			v.push_back ("-");
		} else if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (i->get_child ())) {
			v.push_back (l->get_text () + (i->is_sensitive () ? "" : " (off)"));
		}
	}
	return v;
}

} // namespace

/* A cue strip is a track's console column under its slots: the processor
 * list, the input button, the monitoring buttons, the cue-record toggle,
 * the panner, slate and small fader sections; a right click on a section
 * gives the track's operations. */
TEST_F (CuePage, StripHasTheTracksControlsAndOperations)
{
	std::shared_ptr<VELMOR::AudioTrack> a = cue_track ("console-audio");
	VELMOR::MidiTrackList ml = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), false,
	                                                     std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "console-midi",
	                                                     VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, true);
	ASSERT_EQ (ml.size (), 1u);
	std::shared_ptr<VELMOR::MidiTrack> m = ml.front ();
	show_page ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return strip_of (a) && strip_of (m); }, 3000));
	TriggerStrip* s = strip_of (a);
	EXPECT_EQ (s->state_id (), "trigger " + a->id ().to_s ());
	EXPECT_EQ (s->monitor_input ().get_text (), "In");
	EXPECT_EQ (s->monitor_disk ().get_text (), "Disk");
	EXPECT_EQ (s->cue_record_button ().get_tooltip_text (), "Switch controls from cue launching to cue recording");

	/* top to bottom: slots, stop button, processors, input, buttons, panner, slate, fader */
	std::vector<Gtk::Widget*> const order = { &s->slot_box (), &s->stop_button_canvas (), &s->processor_box (), &s->input_button (),
		                                      &s->cue_record_button (), &s->panner (), &s->slate (), &s->fader () };
	int y = -1;
	for (Gtk::Widget* w : order) {
		if (!w->get_mapped ()) {
			continue;
		}
		int wx = 0, wy = 0;
		ASSERT_TRUE (w->translate_coordinates (*s, 0, 0, wx, wy));
		EXPECT_GT (wy, y) << w->get_name ();
		y = wy;
	}
	/* what the page's height leaves out goes in that order: processors
	 * first, the fader last; slots, stop button and slate always stay */
	s->sync_rui_visibility ();
	std::vector<Gtk::Widget*> const going = { &s->processor_box (), &s->input_button (), s->cue_record_button ().get_parent (), &s->panner (), &s->fader () };
	bool shown_before = false;
	for (Gtk::Widget* w : going) {
		EXPECT_TRUE (!shown_before || w->get_visible ()) << w->get_name () << " hidden after a part that is shown";
		shown_before = shown_before || w->get_visible ();
	}
	EXPECT_TRUE (s->slate ().get_visible ());
	EXPECT_TRUE (s->stop_button_canvas ().get_visible ());

	/* the cue-record toggle flips the box's recording, whatever the button;
	 * while the track itself records it cannot be pressed */
	ASSERT_EQ (a->triggerbox ()->record_enabled (), VELMOR::TriggerBox::Disabled);
	for (guint button : { 1u, 3u }) {
		const bool was = a->triggerbox ()->record_enabled () != VELMOR::TriggerBox::Disabled;
		click (s->cue_record_button (), GDK_BUTTON_PRESS, 5, 5, button);
		click (s->cue_record_button (), GDK_BUTTON_RELEASE, 5, 5, button);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return (a->triggerbox ()->record_enabled () != VELMOR::TriggerBox::Disabled) == !was; }, 3000)) << button;
		ASSERT_TRUE (program_fixture::wait_for ([&] { return (s->cue_record_button ().active_state () != Zedor2ezu::Off) == !was; }, 3000)) << button;
	}
	a->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !s->cue_record_button ().is_sensitive (); }, 3000));

	/* the operations: a right click on the slate; "Rename..." is off while
	 * the track records; opening them selects the track's editor row */
	click (s->slate (), GDK_BUTTON_PRESS, 10, 5, 3);
	ASSERT_NE (s->route_ops_menu (), nullptr);
	program_fixture::iterate_for (20);
	EXPECT_TRUE (s->route_ops_menu ()->get_visible ());
	EXPECT_EQ (menu_labels (s->route_ops_menu ()),
	           (std::vector<std::string> { "Rename... (off)", "Color...", "Comments...", "Inputs...", "Outputs...", "-", "Active", "-",
	                                       "Protect Against Denormals", "-", "Duplicate...", "-", "Remove" }));
	s->route_ops_menu ()->popdown ();
	TimeAxisView* row = PublicEditor::instance ()->time_axis_view_from_stripable (a);
	ASSERT_NE (row, nullptr);
	EXPECT_TRUE (PublicEditor::instance ()->get_selection ().selected (row));
	a->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return s->cue_record_button ().is_sensitive (); }, 3000));

	/* a MIDI track offers its patches; the message to open the operations
	 * reaches only its own strip */
	TriggerStrip* sm = strip_of (m);
	PraxelMessageReflector::MMRSignalReflector (m->id (), PraxelMessageReflector::RouteOpsMenu, std::string ());
	ASSERT_NE (sm->route_ops_menu (), nullptr);
	std::vector<std::string> const ml_items = menu_labels (sm->route_ops_menu ());
	EXPECT_NE (std::find (ml_items.begin (), ml_items.end (), "Patch Selector..."), ml_items.end ());
	EXPECT_EQ (std::find (ml_items.begin (), ml_items.end (), "Pin Connections..."), ml_items.end ());
	sm->route_ops_menu ()->popdown ();

	/* a double click on a section renames the track (the dialog is
	 * answered from the loop it runs) */
	bool asked = false;
	sigc::connection answer = Glib::signal_timeout ().connect ([&] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
			if (d && d->get_visible () && d->get_title () == "Rename Track") {
				asked = true;
				d->response (Gtk::RESPONSE_CANCEL);
				return false;
			}
		}
		return true;
	}, 20);
	click (s->fader (), GDK_2BUTTON_PRESS, 10, 10, 1);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return asked; }, 3000));
	answer.disconnect ();
	EXPECT_EQ (a->name (), "console-audio");
	session->remove_route (a);
	session->remove_route (m);
}

/* The console faders of a track's cue strip and mixer strip hold their
 * peaks as long as the "meter-hold" option says, and follow it when it
 * changes (the cue strip's once listened for the session's options, which
 * have no such option, and kept the value it was made with). */
TEST_F (CuePage, ConsoleFadersPeakHoldFollowsTheMeterHoldOption)
{
	std::shared_ptr<VELMOR::AudioTrack> a = cue_track ("hold");
	show_page ();
	TriggerStrip* cue = strip_of (a);
	ASSERT_NE (cue, nullptr);
	MixerStrip* mix = Mixer_UI::instance ()->strip_by_route (a);
	ASSERT_NE (mix, nullptr);
	UIConfiguration& ui = UIConfiguration::instance ();
	float const was = ui.get_meter_hold ();
	struct Case {
		float option;
		int hold;
	} const cases[] = { { 40.f, 40 }, { 250.5f, 250 }, { 0.f, 0 }, { 100.f, 100 } };
	for (Case const& c : cases) {
		/* read before the meter timer counts the hold down */
		ui.set_meter_hold (c.option);
		EXPECT_EQ (cue->fader ().fader ()->hold_count (), c.hold) << "cue strip at " << c.option;
		EXPECT_EQ (mix->fader_canvas ()->fader ()->hold_count (), c.hold) << "mixer strip at " << c.option;
	}
	ui.set_meter_hold (was);
	session->remove_route (a);
}

namespace {

/* activates the item at `path` of a menu ("Set All Quantizations...",
 * "1 Bar"); false when there is none */
bool
activate_item (Gtk::Menu* m, std::vector<std::string> const& path)
{
	for (size_t n = 0; m && n < path.size (); ++n) {
		Gtk::MenuItem* found = nullptr;
		for (Gtk::Widget* w : m->get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
			if (l && l->get_text () == path[n]) {
				found = i;
			}
		}
		if (!found) {
			return false;
		}
		if (n + 1 == path.size ()) {
			found->activate ();
			return true;
		}
		m = found->get_submenu ();
	}
	return false;
}

/* what every slot of the boxes holds: its clip's length and the settings
 * the set-alls change */
std::string
slots_state (std::vector<std::shared_ptr<VELMOR::TriggerBox>> const& boxes)
{
	std::string s;
	for (auto const& b : boxes) {
		for (uint32_t i = 0; i < b->count (); ++i) {
			VELMOR::TriggerPtr t = b->trigger (i);
			Temporal::BBT_Offset const q = t->quantization ();
			for (long long v : { (long long) i, t->has_data () ? (long long) t->data_length () : -1LL, (long long) t->follow_action0 ().type,
			                     (long long) t->follow_action_probability (), (long long) t->launch_style (), (long long) q.bars, (long long) q.beats, (long long) q.ticks }) {
				s += std::to_string (v) + " ";
			}
			s += ";";
		}
	}
	return s;
}

} // namespace

/* The grid's stop button, a track's stop button and a cue row's menu set a
 * property of their slots, or empty them, each in one step that one undo
 * takes back. A track's follow action also sets its slots' probabilities
 * to 0; the grid's leaves them. */
TEST_F (CuePage, SetAllsOfTheGridATrackAndARowAreOneUndoStepEach)
{
	std::shared_ptr<VELMOR::AudioTrack> a = cue_track ("setall-a");
	std::shared_ptr<VELMOR::AudioTrack> b = cue_track ("setall-b");
	show_page ();
	TriggerStrip* sa = strip_of (a);
	ASSERT_NE (sa, nullptr);
	std::vector<std::shared_ptr<VELMOR::TriggerBox>> const boxes = { a->triggerbox (), b->triggerbox () };
	CueMaster& grid = page ()->cue_master ();
	CueBoxUI* rows = page ()->cue_box ().cue_box ();
	ASSERT_NE (rows, nullptr);
	CueBoxUI::clear_answer = [] (std::string const&) { return true; };
	using VELMOR::FollowAction;
	using VELMOR::TriggerPtr;
	auto every = [&] (std::function<bool (TriggerPtr const&)> f) {
		for (auto const& bx : boxes) {
			for (uint32_t i = 0; i < bx->count (); ++i) {
				if (!f (bx->trigger (i))) {
					return false;
				}
			}
		}
		return true;
	};
	struct Case {
		const char* what;
		std::function<bool ()> act;
		std::function<bool ()> done;
	} const cases[] = {
		{ "the grid's follow action",
		  [&] { return activate_item (grid.build_menu (), { "Set All Follow Actions...", "Stop" }); },
		  [&] { return every ([] (TriggerPtr const& t) { return t->follow_action0 ().type == FollowAction::Stop; }) && a->triggerbox ()->trigger (2)->follow_action_probability () == 50; } },
		{ "the grid's quantization",
		  [&] { return activate_item (grid.build_menu (), { "Set All Quantizations...", "1/16" }); },
		  [&] { return every ([] (TriggerPtr const& t) { return t->quantization () == Temporal::BBT_Offset (0, 0, 480); }); } },
		{ "the track's follow action",
		  [&] { return activate_item (sa->stop_button ().build_menu (), { "Set All Follow Actions...", "Again" }); },
		  [&] {
			  return a->triggerbox ()->trigger (2)->follow_action0 ().type == FollowAction::Again && a->triggerbox ()->trigger (2)->follow_action_probability () == 0
			         && b->triggerbox ()->trigger (2)->follow_action0 ().type != FollowAction::Again;
		  } },
		{ "the track's quantization",
		  [&] { return activate_item (sa->stop_button ().build_menu (), { "Set All Quantizations...", "None" }); },
		  [&] { return a->triggerbox ()->trigger (5)->quantization () == Temporal::BBT_Offset (-1, 0, 0) && b->triggerbox ()->trigger (5)->quantization () != Temporal::BBT_Offset (-1, 0, 0); } },
		{ "a row's launch style",
		  [&] { rows->set_all_launch_style (VELMOR::Trigger::Toggle, 3); return true; },
		  [&] { return a->triggerbox ()->trigger (3)->launch_style () == VELMOR::Trigger::Toggle && b->triggerbox ()->trigger (3)->launch_style () == VELMOR::Trigger::Toggle && a->triggerbox ()->trigger (4)->launch_style () != VELMOR::Trigger::Toggle; } },
		{ "a row's quantization",
		  [&] { rows->set_all_quantization (Temporal::BBT_Offset (0, 1, 0), 3); return true; },
		  [&] { return b->triggerbox ()->trigger (3)->quantization () == Temporal::BBT_Offset (0, 1, 0) && b->triggerbox ()->trigger (2)->quantization () != Temporal::BBT_Offset (0, 1, 0); } },
		{ "a row cleared",
		  [&] { rows->clear_all_triggers (0); return true; },
		  [&] { return !a->triggerbox ()->trigger (0)->has_data () && !b->triggerbox ()->trigger (0)->has_data () && a->triggerbox ()->trigger (3)->has_data (); } },
		{ "the grid cleared",
		  [&] { return activate_item (grid.build_menu (), { "Clear All..." }); },
		  [&] { return every ([] (TriggerPtr const& t) { return !t->has_data (); }); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		/* clips in both tracks, one slot with a probability of its own */
		for (uint32_t i : { 0u, 3u }) {
			ASSERT_EQ (a->triggerbox ()->set_from_path (i, wav ("setall-a" + std::to_string (i) + ".wav", 1000 + i)), 0);
			ASSERT_EQ (b->triggerbox ()->set_from_path (i, wav ("setall-b" + std::to_string (i) + ".wav", 2000 + i)), 0);
		}
		a->triggerbox ()->trigger (2)->set_follow_action_probability (50);
		const std::string before = slots_state (boxes);
		const size_t depth = session->undo_depth ();
		ASSERT_TRUE (c.act ());
		EXPECT_TRUE (c.done ());
		EXPECT_EQ (session->undo_depth (), depth + 1);
		session->undo (1);
		EXPECT_EQ (slots_state (boxes), before);
	}
	/* the grid's menu: no colours */
	std::vector<std::string> const items = menu_labels (grid.build_menu ());
	EXPECT_EQ (items, (std::vector<std::string> { "Set All Follow Actions...", "Set All Quantizations...", "-", "Clear All..." }));
	CueBoxUI::clear_answer = nullptr;
	session->remove_route (a);
	session->remove_route (b);
}

/* The undo and redo keys, pressed on the cue page (the main window's
 * current tab), undo and redo its set-alls there: Ctrl+Z, Ctrl+Shift+Z and
 * Ctrl+R as in the editor; the page stays the one shown. */
TEST_F (CuePage, UndoAndRedoKeysWorkOnThePage)
{
	std::shared_ptr<VELMOR::AudioTrack> a = cue_track ("keys-a");
	show_page ();
	TriggerStrip* sa = strip_of (a);
	ASSERT_NE (sa, nullptr);
	Gtk::Window& main = app->main_window_ref ();
	ASSERT_TRUE (main.get_window ());
	auto press = [&] (guint keyval, guint state) {
		GdkEventKey ev = {};
		ev.type = GDK_KEY_PRESS;
		ev.window = main.get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.time = GDK_CURRENT_TIME;
		ev.state = state;
		ev.keyval = keyval;
		gtk_widget_event (GTK_WIDGET (main.gobj ()), (GdkEvent*) &ev);
		program_fixture::iterate_for (20);
	};
	auto quarter = [&] { return a->triggerbox ()->trigger (7)->quantization () == Temporal::BBT_Offset (0, 1, 0); };
	ASSERT_FALSE (quarter ());
	ASSERT_TRUE (activate_item (sa->stop_button ().build_menu (), { "Set All Quantizations...", "1/4" }));
	ASSERT_TRUE (quarter ());
	struct Key {
		const char* what;
		guint keyval;
		guint state;
		bool quarter_after;
	} const keys[] = {
		{ "Ctrl+Z", GDK_KEY_z, GDK_CONTROL_MASK, false },
		{ "Ctrl+Shift+Z", GDK_KEY_Z, GDK_CONTROL_MASK | GDK_SHIFT_MASK, true },
		{ "Ctrl+Z again", GDK_KEY_z, GDK_CONTROL_MASK, false },
		{ "Ctrl+R", GDK_KEY_r, GDK_CONTROL_MASK, true },
	};
	for (Key const& k : keys) {
		SCOPED_TRACE (k.what);
		press (k.keyval, k.state);
		EXPECT_EQ (quarter (), k.quarter_after);
		EXPECT_TRUE (page ()->contents ().get_mapped ());
	}
	session->undo (1);
	session->remove_route (a);
}

namespace {

/* a MIDI file of one note of `beats` quarters */
std::string
midi_file (std::string const& name, int beats)
{
	const std::string path = tmpdir + "/" + name;
	Noktal::SMF smf;
	if (smf.create (path, 1, 1920) != 0) {
		return std::string ();
	}
	smf.begin_write ();
	const uint8_t on[3] = { 0x90, 60, 100 }, off[3] = { 0x80, 60, 0 };
	smf.append_event_delta (0, 3, on);
	smf.append_event_delta (1920 * beats, 3, off);
	return smf.end_write (path) == 0 ? path : std::string ();
}

} // namespace

/* The tab reads "Cues"; the sidebar's four pages are chosen with either
 * selector, both showing the page shown; the page and the selectors are
 * kept in the page's state and come back from it. */
TEST_F (CuePage, TabAndSidebarPagesAndTheirState)
{
	TriggerPage* p = page ();
	show_page ();
	Gtk::Notebook* tabs = dynamic_cast<Gtk::Notebook*> (p->contents ().get_parent ());
	ASSERT_NE (tabs, nullptr);
	EXPECT_EQ (tabs->get_tab_label_text (p->contents ()), "Cues");

	Gtk::Notebook& nb = p->sidebar_notebook ();
	ASSERT_EQ (nb.get_n_pages (), 4);
	EXPECT_FALSE (nb.get_show_tabs ());
	const char* labels[] = { "Clips", "Tracks & Busses", "Sources", "Regions" };
	for (int i = 0; i < 4; ++i) {
		EXPECT_EQ (nb.get_tab_label_text (*nb.get_nth_page (i)), labels[i]);
	}
	EXPECT_EQ (nb.get_nth_page (1), &p->route_list ().widget ());
	EXPECT_EQ (nb.get_nth_page (2), &p->source_list ().widget ());
	EXPECT_EQ (nb.get_nth_page (3), &p->region_list ().widget ());

	struct Case {
		int pager;
		uint32_t item;
		char const* shown;
	} const cases[] = { { 2, 2, "Sources" }, { 1, 3, "Regions" }, { 1, 1, "Tracks & Busses" }, { 2, 0, "Clips" } };
	for (auto const& c : cases) {
		SCOPED_TRACE (c.shown);
		p->sidebar_pager (c.pager).set_index (c.item);
		program_fixture::iterate_for (10);
		EXPECT_EQ (nb.get_current_page (), (int) c.item);
		EXPECT_EQ (p->sidebar_pager (1).get_text (), c.shown);
		EXPECT_EQ (p->sidebar_pager (2).get_text (), c.shown);
	}

	p->sidebar_pager (1).set_index (2);
	XMLNode& saved = p->get_state ();
	int32_t page_no = -1;
	uint32_t btn = 9;
	EXPECT_TRUE (saved.get_property ("triggerpage-sidebar-page", page_no));
	EXPECT_EQ (page_no, 2);
	EXPECT_TRUE (saved.get_property ("triggerpage-sidebar-btn1", btn));
	EXPECT_EQ (btn, 2u);
	EXPECT_NE (saved.child ("MIDICueEditor"), nullptr);
	EXPECT_NE (saved.child ("AudioClipEditor"), nullptr);
	p->sidebar_pager (1).set_index (0);
	p->set_page_state (saved, 0);
	EXPECT_EQ (nb.get_current_page (), 2);
	EXPECT_EQ (p->sidebar_pager (1).get_text (), "Sources");
	EXPECT_EQ (p->sidebar_pager (2).get_text (), "Sources");
	/* a page alone: both selectors show it */
	XMLNode only ("TriggerPage");
	only.set_property ("triggerpage-sidebar-page", 3);
	p->set_page_state (only, 0);
	EXPECT_EQ (nb.get_current_page (), 3);
	EXPECT_EQ (p->sidebar_pager (1).get_text (), "Regions");
	EXPECT_EQ (p->sidebar_pager (2).get_text (), "Regions");
	/* a page that does not exist leaves the page shown */
	only.set_property ("triggerpage-sidebar-page", 7);
	p->set_page_state (only, 0);
	EXPECT_EQ (nb.get_current_page (), 3);
	/* the two side areas come back as saved, and a state that does not
	 * name them shows both */
	Glib::RefPtr<Gtk::ToggleAction> list = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (p->actions ()->get_action ("ToggleTriggerList"));
	Glib::RefPtr<Gtk::ToggleAction> props = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (p->actions ()->get_action ("ToggleTriggerProps"));
	ASSERT_TRUE (list && props);
	XMLNode areas ("TriggerPage");
	areas.set_property ("show-trigger-list", false);
	areas.set_property ("show-trigger-properties", false);
	p->set_page_state (areas, 0);
	EXPECT_FALSE (list->get_active ());
	EXPECT_FALSE (props->get_active ());
	EXPECT_FALSE (p->att_right_visible ());
	p->set_page_state (XMLNode ("TriggerPage"), 0);
	EXPECT_TRUE (list->get_active ());
	EXPECT_TRUE (props->get_active ());
	EXPECT_TRUE (p->att_right_visible ());
	delete &saved;
}

/* The side lists: a region on a track's playlist is in "Regions", its file
 * in "Sources", its track in "Tracks" whose "C" cell takes the strip off
 * the page and brings it back. */
TEST_F (CuePage, SideListsShowRegionsSourcesAndTracks)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("listed");
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, wav ("listed.wav", 9600)), 0);
	std::shared_ptr<VELMOR::Region> clip = t->triggerbox ()->trigger (0)->region ();
	ASSERT_TRUE (clip);
	/* the file as the session's source (its whole-file region), and a region of it on the track */
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::start, Temporal::timepos_t ((samplepos_t) 0));
	plist.add (VELMOR::Properties::length, clip->source (0)->length ());
	plist.add (VELMOR::Properties::name, std::string ("listed"));
	plist.add (VELMOR::Properties::whole_file, true);
	std::shared_ptr<VELMOR::Region> whole = VELMOR::RegionFactory::create (clip->source (0), plist, true);
	ASSERT_TRUE (whole);
	std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (std::shared_ptr<VELMOR::Region const> (clip), true);
	t->playlist ()->add_region (r, Temporal::timepos_t ((samplepos_t) 48000));
	program_fixture::iterate_for (100);

	TriggerPage* p = page ();
	EXPECT_TRUE (p->region_list ().row_of (r)) << "the track's region is listed";
	bool source_listed = false;
	for (auto const& row : p->source_list ().model ()->children ()) {
		std::shared_ptr<VELMOR::Region> sr = row[p->source_list ().columns ().region];
		source_listed = source_listed || (sr && sr->source (0) == r->source (0));
	}
	EXPECT_TRUE (source_listed) << "its file is a source";

	RouteListBase& routes = p->route_list ();
	std::string path;
	for (auto const& row : routes.store ()->children ()) {
		std::shared_ptr<VELMOR::Stripable> s = row[routes.columns ().stripable_ref];
		if (s == t) {
			path = routes.store ()->get_path (row).to_string ();
			EXPECT_TRUE (row[routes.columns ().on_cue_page]);
		}
	}
	ASSERT_FALSE (path.empty ()) << "the track is in the Tracks list";
	ASSERT_NE (strip_of (t), nullptr);
	routes.on_tv_trigger_changed (path);
	program_fixture::iterate_for (50);
	EXPECT_EQ (strip_of (t), nullptr);
	routes.on_tv_trigger_changed (path);
	program_fixture::iterate_for (50);
	EXPECT_NE (strip_of (t), nullptr);
}

/* Selecting a slot shows its clip below the grid in the editor of its kind,
 * in the clip's tempo map; another slot takes its place, none selected
 * shows none. A trim in the audio clip editor is what the slot plays, and
 * undoing it there gives the slot the whole clip again. */
TEST_F (CuePage, SelectedSlotsClipInItsEditorBelowTheGrid)
{
	std::shared_ptr<VELMOR::AudioTrack> a = cue_track ("edit-audio");
	VELMOR::MidiTrackList ml = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), false,
	                                                     std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "edit-midi",
	                                                     VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, true);
	ASSERT_EQ (ml.size (), 1u);
	std::shared_ptr<VELMOR::MidiTrack> m = ml.front ();
	show_page ();
	ASSERT_EQ (a->triggerbox ()->set_from_path (1, wav ("edit.wav", 96000)), 0);
	const std::string mid = midi_file ("edit.mid", 8);
	ASSERT_FALSE (mid.empty ());
	ASSERT_EQ (m->triggerbox ()->set_from_path (2, mid), 0);
	VELMOR::TriggerPtr at = a->triggerbox ()->trigger (1), mt = m->triggerbox ()->trigger (2);
	TriggerPage* p = page ();
	Selection& sel = PublicEditor::instance ()->get_selection ();

	sel.set (at);
	program_fixture::iterate_for (50);
	ASSERT_EQ (p->shown_editor (), (CueEditor*) &p->audio_editor ());
	EXPECT_EQ (p->audio_editor ().contents ().get_parent (), &p->clip_editor_box ());
	EXPECT_TRUE (p->audio_editor ().contents ().get_mapped ());
	EXPECT_EQ (p->audio_editor ().region (), at->region ());
	EXPECT_EQ (p->audio_editor ().track (), a);
	ASSERT_TRUE (p->audio_editor ().local_tempo_map ());
	EXPECT_DOUBLE_EQ (p->audio_editor ().local_tempo_map ()->tempo_at (Temporal::superclock_t (0)).quarter_notes_per_minute (), at->segment_tempo ());
	EXPECT_TRUE (p->audio_trigger_box ().get_visible ());
	EXPECT_FALSE (p->midi_trigger_box ().get_visible ());

	/* trimmed in the editor: the slot plays the rest; undone there: all of it */
	p->audio_editor ().set_start (24000);
	EXPECT_EQ (at->data_length (), 72000);
	p->audio_editor ().undo (1);
	EXPECT_EQ (at->data_length (), 96000);

	sel.set (mt);
	program_fixture::iterate_for (50);
	ASSERT_EQ (p->shown_editor (), (CueEditor*) &p->midi_editor ());
	EXPECT_EQ (p->audio_editor ().contents ().get_parent (), nullptr);
	ASSERT_TRUE (p->midi_editor ().midi_region ());
	EXPECT_EQ (std::shared_ptr<VELMOR::Region> (p->midi_editor ().midi_region ()), mt->region ());
	EXPECT_EQ (p->midi_editor ().midi_region ()->length ().beats (), Temporal::Beats (8, 0));
	EXPECT_EQ (p->midi_editor ().track (), m);
	EXPECT_TRUE (p->midi_trigger_box ().get_visible ());
	EXPECT_FALSE (p->audio_trigger_box ().get_visible ());

	sel.clear_triggers ();
	program_fixture::iterate_for (50);
	EXPECT_EQ (p->shown_editor (), nullptr);
	EXPECT_FALSE (p->midi_trigger_box ().get_visible ());
	EXPECT_FALSE (p->audio_trigger_box ().get_visible ());
}

/* The audio clip's properties: the tempo and its length in beats and bars,
 * halved and doubled; stretching on and off, the stretch widgets greyed
 * while stretching is off. */
TEST_F (CuePage, AudioClipPropertiesShowAndSetTheStretch)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("stretchy");
	/* two seconds: four beats at 120 */
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, wav ("stretchy.wav", 96000)), 0);
	VELMOR::TriggerPtr tr = t->triggerbox ()->trigger (0);
	AudioTriggerPropertiesBox& b = page ()->audio_trigger_box ();
	b.set_trigger (VELMOR::TriggerReference (t->triggerbox (), 0));
	program_fixture::iterate_for (20);
	EXPECT_EQ (b.tempo_button ().get_text (), "120.00");
	EXPECT_EQ (b.beats_spinner ().get_value (), 4);
	EXPECT_EQ (b.bars_label ().get_text (), "1.00(4/4) - 1.33(3/4)");
	EXPECT_EQ (b.stretch_selector ().get_text (), "Crisp");

	struct Step {
		VelmorWidgets::VelmorButton* button;
		double tempo;
		char const* shown;
	} const steps[] = { { &b.half_button (), 60, "60.00" }, { &b.double_button (), 120, "120.00" }, { &b.double_button (), 240, "240.00" } };
	for (auto const& st : steps) {
		st.button->signal_clicked ();
		program_fixture::iterate_for (20);
		EXPECT_DOUBLE_EQ (tr->segment_tempo (), st.tempo);
		EXPECT_EQ (b.tempo_button ().get_text (), st.shown);
	}
	/* 7.5 beats show as 8 */
	tr->set_segment_beatcnt (7.5);
	program_fixture::iterate_for (20);
	EXPECT_EQ (b.beats_spinner ().get_value (), 8);
	EXPECT_EQ (b.bars_label ().get_text (), "2.00(4/4) - 2.67(3/4)");
	EXPECT_DOUBLE_EQ (tr->segment_beatcnt (), 7.5) << "showing it wrote nothing back";

	/* off: only the toggle takes input; on: all of them */
	EXPECT_TRUE (b.stretch_toggle ().get_sensitive ());
	EXPECT_FALSE (b.stretch_selector ().get_sensitive ());
	EXPECT_FALSE (b.beats_spinner ().get_sensitive ());
	b.stretch_toggle ().signal_clicked ();
	program_fixture::iterate_for (20);
	EXPECT_TRUE (tr->stretchable ());
	EXPECT_TRUE (b.stretch_toggle ().get_active ());
	EXPECT_TRUE (b.stretch_selector ().get_sensitive ());
	EXPECT_TRUE (b.half_button ().get_sensitive ());
	/* the beats set by hand set the tempo */
	b.beats_spinner ().set_value (4);
	program_fixture::iterate_for (20);
	EXPECT_DOUBLE_EQ (tr->segment_tempo (), 120.0);
	b.set_stretch_mode (VELMOR::Trigger::Smooth);
	program_fixture::iterate_for (20);
	EXPECT_EQ (b.stretch_selector ().get_text (), "Smooth");
	b.stretch_toggle ().signal_clicked ();
	program_fixture::iterate_for (20);
	EXPECT_FALSE (tr->stretchable ());
	EXPECT_FALSE (b.half_button ().get_sensitive ());
}

/* Clips auditioned from the picker: the play button while "Auto-play" is
 * off, the audition's start and end on the buttons and the slider, the
 * auditioned clip marked; a clip at another rate through a converting
 * source; a MIDI file's facts shown when it is chosen; a file gone since it
 * was listed plays nothing. */
TEST_F (CuePage, ClipAuditionFromThePicker)
{
	const std::string dir = tmpdir + "/audition";
	ASSERT_EQ (g_mkdir_with_parents (dir.c_str (), 0755), 0);
	const std::string at_rate = wav ("audition/long.wav", 48000 * 20);
	ASSERT_FALSE (midi_file ("audition/notes.mid", 2).empty ());
	TriggerClipPicker& p = page ()->clip_picker ();
	p.autoplay_check ().set_active (false);
	p.list_folder (dir);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !p.listing (); }, 10000));
	ASSERT_EQ (p.listed_files ().size (), 2u);
	Glib::RefPtr<Gtk::TreeSelection> sel = p.view ().get_selection ();
	/* (the files come after "..") */
	const int first = (int) (p.listed_names ().size () - p.listed_files ().size ());

	/* the WAV chosen: it can be played */
	sel->unselect_all ();
	sel->select (Gtk::TreeModel::Path (std::to_string (first)));
	program_fixture::iterate_for (10);
	EXPECT_TRUE (p.play_button ().get_sensitive ());
	EXPECT_FALSE (p.midi_table ().get_visible ());
	p.play_button ().signal_clicked ();
	std::shared_ptr<VELMOR::Auditioner> a = session->the_auditioner ();
	ASSERT_TRUE (a);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return a->auditioning () && p.stop_button ().get_sensitive (); }, 5000));
	EXPECT_FALSE (p.play_button ().get_sensitive ());
	EXPECT_TRUE (p.auditioned (at_rate));
	EXPECT_EQ (a->region ()->length ().samples (), 48000 * 20);
	/* a drag out of the tree ends: the clip (of 20 s) is no longer heard */
	GdkDragContext* drag = gdk_drag_context_new ();
	g_signal_emit_by_name (p.view ().gobj (), "drag-end", drag);
	g_object_unref (drag);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !a->auditioning () && !p.stop_button ().get_sensitive (); }, 5000));
	p.play_button ().signal_clicked ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return a->auditioning () && p.stop_button ().get_sensitive (); }, 5000));
	/* a seek: the slider waits for the next report */
	p.seek_slider ().set_value (500);
	p.seek_to_slider ();
	EXPECT_FALSE (p.seek_slider ().get_sensitive ());
	ASSERT_TRUE (program_fixture::wait_for ([&] { return p.seek_slider ().get_sensitive (); }, 5000));
	EXPECT_GE (p.seek_slider ().get_value (), 450);
	p.stop_button ().signal_clicked ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !p.stop_button ().get_sensitive (); }, 5000));
	EXPECT_EQ (p.seek_slider ().get_value (), 0);
	EXPECT_TRUE (p.play_button ().get_sensitive ());

	/* the MIDI file chosen: what it holds */
	sel->unselect_all ();
	sel->select (Gtk::TreeModel::Path (std::to_string (first + 1)));
	program_fixture::iterate_for (10);
	EXPECT_TRUE (p.midi_table ().get_visible ());
	EXPECT_EQ (p.midi_format_label ().get_text (), "MIDI Type 0");
	EXPECT_EQ (p.midi_notes_label ().get_text (), "1 notes on channel: 1 ");

	/* at the session's rate the file itself is played; at another through a converter */
	std::shared_ptr<VELMOR::AudioRegion> direct = std::dynamic_pointer_cast<VELMOR::AudioRegion> (p.audition_region_for (at_rate));
	ASSERT_TRUE (direct);
	EXPECT_FALSE (std::dynamic_pointer_cast<VELMOR::SrcFileSource> (direct->source (0)));
	const std::string other = wav ("audition-44k.wav", 44100, 0.25f, 44100, 2);
	std::shared_ptr<VELMOR::AudioRegion> converted = std::dynamic_pointer_cast<VELMOR::AudioRegion> (p.audition_region_for (other));
	ASSERT_TRUE (converted);
	EXPECT_EQ (converted->n_channels (), 2u);
	EXPECT_TRUE (std::dynamic_pointer_cast<VELMOR::SrcFileSource> (converted->source (0)));
	EXPECT_TRUE (std::dynamic_pointer_cast<VELMOR::SrcFileSource> (converted->source (1)));

	/* a file gone: nothing plays */
	std::remove (at_rate.c_str ());
	EXPECT_FALSE (p.audition_region_for (at_rate));
	p.audition (at_rate);
	program_fixture::iterate_for (50);
	EXPECT_FALSE (a->auditioning ());
	/* a clip's row whose file went since it was listed: played, it says
	 * so, plays nothing, and is marked as heard all the same */
	const std::string gone = wav ("audition/gone.wav", 4800);
	p.list_folder (dir);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !p.listing (); }, 10000));
	std::vector<std::string> names = p.listed_names ();
	const auto at = std::find (names.begin (), names.end (), "gone.wav");
	ASSERT_NE (at, names.end ());
	EXPECT_FALSE (p.auditioned (gone));
	std::remove (gone.c_str ());
	p.view ().row_activated (Gtk::TreeModel::Path (std::to_string (at - names.begin ())), *p.view ().get_column (0));
	program_fixture::iterate_for (50);
	EXPECT_TRUE (p.auditioned (gone));
	EXPECT_FALSE (a->auditioning ());
	p.autoplay_check ().set_active (true);
}

/* Arming a slot to record selects it, and so shows it below the grid;
 * disarming selects it too. */
TEST_F (CuePage, ArmingASlotSelectsIt)
{
	/* (the page follows the slots once it is made: the first time it is needed) */
	ASSERT_NE (page (), nullptr);
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("arming");
	VELMOR::TriggerPtr tr = t->triggerbox ()->trigger (4);
	Selection& sel = PublicEditor::instance ()->get_selection ();
	sel.clear_triggers ();
	program_fixture::iterate_for (20);
	tr->arm ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return sel.first_trigger (*session) == tr; }, 3000));
	EXPECT_EQ (page ()->shown_editor (), (CueEditor*) &page ()->audio_editor ());
	sel.clear_triggers ();
	program_fixture::iterate_for (20);
	tr->disarm ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return sel.first_trigger (*session) == tr; }, 3000));
}

/* Recording into the selected slot from its clip editor: the length chosen
 * is the slot's capture duration; a left click on the record button arms
 * the slot (a right click does not), which greys the launch and length
 * controls; with the box record-enabled and the transport rolling, the
 * beats left show over the canvas and the button blinks until the slot
 * records, then stays lit. */
TEST_F (CuePage, RecordingIntoTheSlotFromItsClipEditor)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("rec-slot");
	show_page ();
	std::shared_ptr<VELMOR::TriggerBox> box = t->triggerbox ();
	VELMOR::TriggerPtr tr = box->trigger (3);
	tr->set_capture_duration (Temporal::BBT_Offset (3, 2, 0));
	Selection& sel = PublicEditor::instance ()->get_selection ();
	sel.set (tr);
	program_fixture::iterate_for (50);
	AudioClipEditor& ed = page ()->audio_editor ();
	ASSERT_EQ (page ()->shown_editor (), (CueEditor*) &ed);
	EXPECT_TRUE (ed.record_box ().get_visible ());
	EXPECT_TRUE (ed.rec_button ().get_sensitive ());
	/* 3 bars and 2 beats: the 3 bars item */
	EXPECT_EQ (ed.length_selector ().get_text (), "3 Bars");

	struct Length {
		Temporal::BBT_Offset d;
		char const* shown;
	} const lengths[] = { { Temporal::BBT_Offset (4, 0, 0), "4 Bars" }, { Temporal::BBT_Offset (1, 0, 0), "1 Bar" }, { Temporal::BBT_Offset (), "Until Stopped" } };
	for (auto const& l : lengths) {
		ed.set_recording_length (l.d);
		EXPECT_EQ (ed.length_selector ().get_text (), l.shown);
		EXPECT_EQ (tr->capture_duration (), l.d);
	}
	ed.set_recording_length (Temporal::BBT_Offset (2, 0, 0));

	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.button = 3;
	ed.rec_button_press (&ev);
	EXPECT_FALSE (tr->armed ());
	ev.button = 1;
	ed.rec_button_press (&ev);
	EXPECT_TRUE (tr->armed ());
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !ed.length_selector ().get_sensitive () && !ed.play_button ().get_sensitive (); }, 3000));
	EXPECT_EQ (sel.first_trigger (*session), tr) << "arming kept the slot selected";

	/* record-enabled, rolled from the second beat before a bar: the count-in, the blinking button */
	box->set_record_enabled (true);
	session->request_locate (96000 * 4 + 48000, false, VELMOR::MustStop);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->transport_sample () == 96000 * 4 + 48000; }, 3000));
	session->request_roll ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return ed.overlay_text () == "1" || ed.overlay_text () == "2"; }, 3000)) << ed.overlay_text ();
	bool lit = false, dark = false;
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		lit = lit || ed.rec_button ().active_state () == Zedor2ezu::ExplicitActive;
		dark = dark || ed.rec_button ().active_state () == Zedor2ezu::Off;
		return (lit && dark) || box->record_enabled () == VELMOR::TriggerBox::Recording;
	}, 3000));
	/* recording: lit, no count-in */
	ASSERT_TRUE (program_fixture::wait_for ([&] { return box->record_enabled () == VELMOR::TriggerBox::Recording && ed.overlay_text ().empty (); }, 5000));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return ed.rec_button ().active_state () == Zedor2ezu::ExplicitActive; }, 3000));
	/* two bars recorded: the slot holds them and shows below the grid, the
	 * selection as it was; the editor can launch it again */
	sel.clear_triggers ();
	program_fixture::iterate_for (10);
	EXPECT_EQ (page ()->shown_editor (), nullptr);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !tr->armed (); }, 8000));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return page ()->shown_editor () == (CueEditor*) &ed; }, 3000));
	EXPECT_EQ (ed.trigger_reference ().trigger (), tr);
	EXPECT_FALSE (sel.first_trigger (*session));
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return ed.length_selector ().get_sensitive () && ed.play_button ().get_sensitive (); }, 3000));
	EXPECT_EQ (tr->data_length (), 2 * 96000);
	box->set_record_enabled (false);
	program_fixture::wait_for ([&] { return !session->transport_rolling (); }, 3000);
}

/* Drops on the empty area right of the strips: a sound file, or a region of
 * this program, makes a new cue track of its kind holding it in slot A; a
 * region the program does not know makes none and reports failure. */
TEST_F (CuePage, DropsOnTheEmptyAreaMakeATrackOfTheirKind)
{
	std::shared_ptr<VELMOR::AudioTrack> a = cue_track ("drop-audio");
	ASSERT_EQ (a->triggerbox ()->set_from_path (0, wav ("drop-region.wav", 4800)), 0);
	VELMOR::MidiTrackList ml = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), false,
	                                                     std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "drop-midi",
	                                                     VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, true);
	ASSERT_EQ (ml.size (), 1u);
	const std::string mid = midi_file ("drop.mid", 4);
	ASSERT_FALSE (mid.empty ());
	ASSERT_EQ (ml.front ()->triggerbox ()->set_from_path (0, mid), 0);
	std::shared_ptr<VELMOR::Region> audio_region = a->triggerbox ()->trigger (0)->region ();
	std::shared_ptr<VELMOR::Region> midi_region = ml.front ()->triggerbox ()->trigger (0)->region ();
	ASSERT_TRUE (audio_region && midi_region);
	show_page ();
	const std::string dropped = wav ("dropped.wav", 2400);
	struct Case {
		const char* what;
		std::function<bool ()> drop;
		bool ok;
		VELMOR::DataType type;
	} const cases[] = {
		{ "a sound file", [&] { return page ()->drop_paths ({ dropped }); }, true, VELMOR::DataType::AUDIO },
		{ "an audio region", [&] { return page ()->drop_region (audio_region->id ().to_s ()); }, true, VELMOR::DataType::AUDIO },
		{ "a MIDI region", [&] { return page ()->drop_region (midi_region->id ().to_s ()); }, true, VELMOR::DataType::MIDI },
		{ "a region not of this program", [&] { return page ()->drop_region ("987654321"); }, false, VELMOR::DataType::NIL },
		{ "no region", [&] { return page ()->drop_region (""); }, false, VELMOR::DataType::NIL },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<VELMOR::RouteList> before = session->get_tracks ();
		EXPECT_EQ (c.drop (), c.ok);
		program_fixture::iterate_for (20);
		std::shared_ptr<VELMOR::RouteList> after = session->get_tracks ();
		std::vector<std::shared_ptr<VELMOR::Track>> made;
		for (auto const& r : *after) {
			if (std::find (before->begin (), before->end (), r) == before->end ()) {
				made.push_back (std::dynamic_pointer_cast<VELMOR::Track> (r));
			}
		}
		ASSERT_EQ (made.size (), c.ok ? 1u : 0u);
		if (!c.ok) {
			continue;
		}
		std::shared_ptr<VELMOR::Track> t = made.front ();
		ASSERT_TRUE (t && t->triggerbox ());
		EXPECT_EQ (t->triggerbox ()->data_type (), c.type);
		EXPECT_TRUE (t->triggerbox ()->trigger (0)->has_data ());
		EXPECT_FALSE (t->triggerbox ()->trigger (1)->has_data ());
		ASSERT_TRUE (program_fixture::wait_for ([&] { return strip_of (t) != nullptr; }, 3000)) << "no strip for the new track";
		session->remove_route (t);
	}

	/* a file dropped there through the toolkit: imported once the drop
	 * is over, not while the drag source waits for its answer; a drop
	 * that names no file imports nothing */
	auto drop_text = [&] (std::string const& target, std::string const& text) {
		GdkDragContext* ctx = gdk_drag_context_new ();
		ctx->protocol = GDK_DRAG_PROTO_NONE;
		ctx->actions = GDK_ACTION_COPY;
		ctx->suggested_action = GDK_ACTION_COPY;
		GtkSelectionData sd = {};
		sd.selection = gdk_atom_intern ("XdndSelection", FALSE);
		sd.target = gdk_atom_intern (target.c_str (), FALSE);
		sd.display = gdk_display_get_default ();
		gtk_selection_data_set (&sd, sd.target, 8, (const guchar*) text.c_str (), (gint) text.size ());
		g_signal_emit_by_name (page ()->no_strips ().gobj (), "drag-data-received", ctx, 10, 10, &sd, 0u, 0u);
		g_free (sd.data);
		g_object_unref (ctx);
	};
	const size_t before = session->get_tracks ()->size ();
	/* (a file not imported yet: one imported before is asked about) */
	drop_text ("text/uri-list", Glib::filename_to_uri (wav ("dropped-late.wav", 2400)) + "\r\n");
	EXPECT_EQ (session->get_tracks ()->size (), before) << "imported inside the drop";
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->get_tracks ()->size () == before + 1; }, 10000));
	std::shared_ptr<VELMOR::Track> imported;
	std::shared_ptr<VELMOR::RouteList> now = session->get_tracks ();
	for (auto const& r : *now) {
		std::shared_ptr<VELMOR::Track> tr = std::dynamic_pointer_cast<VELMOR::Track> (r);
		if (tr && tr != a && tr != ml.front ()) {
			imported = tr;
		}
	}
	ASSERT_TRUE (imported && imported->triggerbox ());
	EXPECT_TRUE (imported->triggerbox ()->trigger (0)->has_data ());
	session->remove_route (imported);
	drop_text ("text/plain", "no file at all");
	program_fixture::iterate_for (50);
	EXPECT_EQ (session->get_tracks ()->size (), before);
	session->remove_route (a);
	session->remove_route (ml.front ());
}

/* While a track records into its slots, an empty slot's launch button arms
 * the slot and a second click disarms it, and its tooltip says so; with
 * recording off the button stops the track's clips and arms nothing. */
TEST_F (CuePage, EmptySlotsArmWhileTheTrackRecordsIntoItsSlots)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("arm-empty");
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	TriggerEntry* e = s->entries ()[2];
	std::shared_ptr<VELMOR::TriggerBox> box = t->triggerbox ();
	const Gdk::Rectangle lr = e->launch_rect ();
	auto press_launch = [&] {
		click (*e, GDK_BUTTON_PRESS, lr.get_x () + 2, lr.get_y () + 2);
		click (*e, GDK_BUTTON_RELEASE, lr.get_x () + 2, lr.get_y () + 2);
	};
	const std::string launching = "Stop other clips on this track.\nRight-click to select Launch Options for this clip";
	EXPECT_EQ (e->play_button_tooltip (), launching);
	press_launch ();
	program_fixture::iterate_for (20);
	EXPECT_FALSE (box->trigger (2)->armed ());

	box->set_record_enabled (true);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return box->record_enabled () != VELMOR::TriggerBox::Disabled; }, 3000));
	EXPECT_EQ (e->play_button_tooltip ().find ("Click to enable recording for the follow length\n"), 0u) << e->play_button_tooltip ();
	for (bool armed : { true, false }) {
		press_launch ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return box->trigger (2)->armed () == armed; }, 3000)) << armed;
	}
	box->set_record_enabled (false);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return box->record_enabled () == VELMOR::TriggerBox::Disabled; }, 3000));
	EXPECT_EQ (e->play_button_tooltip (), launching);
	session->remove_route (t);
}

/* A double click on an empty slot's launch button while the track records
 * into its slots, as the toolkit reports it (press, release, press, double
 * press, release): each press arms or disarms the slot, and the double
 * press bangs nothing. With recording off the same clicks bang it. A bang
 * is seen as in the test above: the slot is filled while the engine is held
 * still, and a bang that was asked for launches what it holds. */
TEST_F (CuePage, ADoubleClickOnAnEmptySlotWhileRecordingArmsAsItsPressesSayAndBangsNothing)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("double-arm");
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	ASSERT_TRUE (engine && engine->running ());
	std::shared_ptr<VELMOR::TriggerBox> box = t->triggerbox ();
	VELMOR::TriggerPtr empty = box->trigger (2);
	TriggerEntry& e = *s->entries ()[2];
	ASSERT_TRUE (e.canvas_widget () && e.canvas_widget ()->get_window ());
	const Gdk::Rectangle lr = e.launch_rect ();
	const double lx = lr.get_x () + lr.get_width () / 2.0, ly = lr.get_y () + lr.get_height () / 2.0;

	struct Case {
		const char* what;
		bool recording;
		bool armed_before;
		bool armed_after;
		bool banged;
	} const cases[] = {
		{ "recording, the slot not armed", true, false, false, false },
		{ "recording, the slot armed", true, true, true, false },
		{ "not recording", false, false, false, true },
	};
	guint32 time = 100000;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_FALSE (empty->has_data ());
		empty->set_launch_style (VELMOR::Trigger::OneShot);
		box->set_record_enabled (c.recording);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return (box->record_enabled () != VELMOR::TriggerBox::Disabled) == c.recording; }, 3000));
		if (c.armed_before) {
			empty->arm ();
		}
		ASSERT_EQ (empty->armed (), c.armed_before);

		ASSERT_EQ (engine->stop (), 0);
		std::vector<bool> armed;
		for (GdkEventType type : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
			click (e, type, lx, ly, 1, 0, time);
			time += type == GDK_BUTTON_PRESS ? 0 : 50;
			armed.push_back (empty->armed ());
		}
		if (c.recording) {
			/* the first press flips it, the second flips it back */
			const std::vector<bool> flips = { !c.armed_before, !c.armed_before, c.armed_before, c.armed_before, c.armed_before };
			EXPECT_EQ (armed, flips);
		}
		EXPECT_EQ (empty->armed (), c.armed_after);
		/* a slot filled by hand is no recording any more */
		empty->disarm ();
		const int filled = box->set_from_path (2, wav ("double-arm.wav", 24000));
		ASSERT_EQ (engine->start (), 0);
		ASSERT_EQ (filled, 0);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return engine->running (); }, 5000));
		ASSERT_TRUE (empty->has_data ());
		if (c.banged) {
			EXPECT_TRUE (program_fixture::wait_for ([&] { return empty->state () == VELMOR::Trigger::WaitingToStart; }, 3000)) << empty->state ();
		} else {
			/* a bang asked for before the start is taken in the first
			 * cycles: let a good many pass */
			const samplecnt_t from = engine->processed_samples ();
			ASSERT_TRUE (program_fixture::wait_for ([&] { return engine->processed_samples () > from + 16 * (samplecnt_t) session->get_block_size (); }, 5000));
			program_fixture::iterate_for (20);
			EXPECT_EQ (empty->state (), VELMOR::Trigger::Stopped);
		}

		/* the next round starts from an empty slot */
		empty->stop_immediately ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return empty->state () == VELMOR::Trigger::Stopped; }, 3000));
		empty->clear ();
		program_fixture::iterate_for (50);
		time += 5000;
	}
	box->set_record_enabled (false);
	session->remove_route (t);
}

/* The middle button with the primary modifier learns the slot, or ends a
 * learn under way, on its launch button alone: let go on the name or the
 * follow button it starts no learn and ends none. */
TEST_F (CuePage, OnlyTheLaunchButtonLearnsWithTheMiddleButton)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("learn-areas");
	ASSERT_EQ (t->triggerbox ()->set_from_path (1, wav ("learn-areas.wav", 4800)), 0);
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	TriggerEntry* e = s->entries ()[1];
	VELMOR::Trigger* slot = t->triggerbox ()->trigger (1).get ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return slot->has_data (); }, 3000));
	const double w = e->get ().width (), h = e->get ().height (), y = h / 2;
	ASSERT_GT (w, 3 * h);
	const guint primary = Zedor2ezu::Keyboard::PrimaryModifier;
	auto middle_click = [&] (double x) {
		click (*e, GDK_BUTTON_PRESS, x, y, 2, primary);
		click (*e, GDK_BUTTON_RELEASE, x, y, 2, primary);
		program_fixture::iterate_for (20);
	};
	struct Case {
		const char* what;
		double x;
		bool learns;
	} const cases[] = {
		{ "on the launch button", h / 2, true },
		{ "on the name", w / 2, false },
		{ "on the follow button", w - h / 2, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_EQ (VELMOR::TriggerBox::learning (), nullptr);
		middle_click (c.x);
		EXPECT_EQ (VELMOR::TriggerBox::learning (), c.learns ? slot : nullptr);
		EXPECT_EQ (e->learn_prompt () != nullptr, c.learns);
		/* a learn under way: ended by the same gesture, there alone */
		if (!VELMOR::TriggerBox::learning ()) {
			e->trigger_midi_learn ();
		}
		ASSERT_EQ (VELMOR::TriggerBox::learning (), slot);
		middle_click (c.x);
		EXPECT_EQ (VELMOR::TriggerBox::learning (), c.learns ? nullptr : slot);
		EXPECT_EQ (e->learn_prompt () == nullptr, c.learns);
		VELMOR::TriggerBox::stop_midi_learn ();
		e->trigger_learning_finished ();
	}
	session->remove_route (t);
}

/* "MIDI Learn" (and the middle button with the primary modifier) starts a
 * learn of the slot with a prompt at the pointer; the prompt goes when a
 * controller is learnt, or when the same gesture ends the learn. */
TEST_F (CuePage, SlotLearnShowsAPromptUntilLearnt)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("learn");
	ASSERT_EQ (t->triggerbox ()->set_from_path (1, wav ("learn.wav", 4800)), 0);
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	TriggerEntry* e = s->entries ()[1];
	const guint primary = Zedor2ezu::Keyboard::PrimaryModifier;
	/* the gesture is the launch button's */
	const Gdk::Rectangle lr = e->launch_rect ();
	const double lx = lr.get_x () + lr.get_width () / 2.0, ly = lr.get_y () + lr.get_height () / 2.0;
	struct Case {
		const char* what;
		std::function<void ()> start;
		std::function<void ()> finish;
	} const cases[] = {
		{ "from the menu, then learnt",
		  [&] { e->trigger_midi_learn (); },
		  [&] { VELMOR::TriggerBox::stop_midi_learn (); VELMOR::TriggerBox::TriggerMIDILearned (t->triggerbox ()->trigger (1).get ()); } },
		{ "with the middle button, ended with it",
		  [&] { click (*e, GDK_BUTTON_PRESS, lx, ly, 2, primary); click (*e, GDK_BUTTON_RELEASE, lx, ly, 2, primary); },
		  [&] { click (*e, GDK_BUTTON_PRESS, lx, ly, 2, primary); click (*e, GDK_BUTTON_RELEASE, lx, ly, 2, primary); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		c.start ();
		ASSERT_NE (e->learn_prompt (), nullptr);
		EXPECT_EQ (e->learn_prompt ()->get_text (), "operate controller now");
		EXPECT_TRUE (program_fixture::wait_for ([&] { return e->learn_prompt () && e->learn_prompt ()->get_visible (); }, 3000));
		EXPECT_EQ (VELMOR::TriggerBox::learning (), t->triggerbox ()->trigger (1).get ());
		c.finish ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return !e->learn_prompt (); }, 3000));
		EXPECT_EQ (VELMOR::TriggerBox::learning (), nullptr);
	}
	session->remove_route (t);
}

/* A click with the range modifier: with no other strip selected it selects
 * only the clicked one; otherwise the strips between the first two of the
 * clicked and the selected ones (left to right) are added with it. */
TEST_F (CuePage, RangeClicksOnStripsAddTheStripsBetween)
{
	std::vector<std::shared_ptr<VELMOR::AudioTrack>> tracks;
	for (int i = 1; i <= 6; ++i) {
		tracks.push_back (cue_track ("range-" + std::to_string (i)));
	}
	show_page ();
	std::vector<TriggerStrip*> strips;
	for (auto const& t : tracks) {
		strips.push_back (strip_of (t));
		ASSERT_NE (strips.back (), nullptr);
	}
	const guint range = Zedor2ezu::Keyboard::RangeSelectModifier;
	struct Case {
		std::vector<int> selected; /* 1 to 6, left to right */
		int clicked;
		std::vector<int> after;
	} const cases[] = {
		{ {}, 3, { 3 } },
		{ { 1, 3 }, 6, { 1, 2, 3, 6 } },
		{ { 5 }, 2, { 2, 3, 4, 5 } },
	};
	for (Case const& c : cases) {
		session->selection ().clear_stripables ();
		for (int n : c.selected) {
			session->selection ().select_stripable_and_maybe_group (tracks[n - 1], VELMOR::SelectionAdd);
		}
		ASSERT_TRUE (program_fixture::wait_for ([&] { return page ()->strip_selection ().axes ().size () == c.selected.size (); }, 3000)) << c.clicked;
		TriggerStrip* s = strips[c.clicked - 1];
		click (*s, GDK_BUTTON_PRESS, 10, 10, 1, range);
		click (*s, GDK_BUTTON_RELEASE, 10, 10, 1, range);
		std::vector<int> after;
		ASSERT_TRUE (program_fixture::wait_for ([&] {
			after.clear ();
			for (int n = 1; n <= 6; ++n) {
				if (tracks[n - 1]->is_selected ()) {
					after.push_back (n);
				}
			}
			return after == c.after;
		}, 3000)) << c.clicked << ": " << testing::PrintToString (after);
	}
	for (auto const& t : tracks) {
		session->remove_route (t);
	}
}

namespace {

/* what a slot's painter leaves in a square of `size` pixels: whether the
 * pixel at (x, y) differs from the slot's background */
struct Painted {
	Cairo::RefPtr<Cairo::ImageSurface> surface;
	uint32_t bg;
	bool drawn_at (int x, int y) const
	{
		unsigned char const* d = surface->get_data () + y * surface->get_stride () + x * 4;
		const int r = d[2], g = d[1], b = d[0];
		return std::abs (r - (int) ((bg >> 24) & 0xff)) > 24 || std::abs (g - (int) ((bg >> 16) & 0xff)) > 24 || std::abs (b - (int) ((bg >> 8) & 0xff)) > 24;
	}
	int drawn () const
	{
		int n = 0;
		for (int y = 0; y < surface->get_height (); ++y) {
			for (int x = 0; x < surface->get_width (); ++x) {
				n += drawn_at (x, y);
			}
		}
		return n;
	}
};

Painted
paint_icon (TriggerEntry const& e, bool follow, int size = 20)
{
	Painted p { Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, size, size), e.bg_color () };
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (p.surface);
	Zedor2ezu::set_source_rgba (cr, p.bg);
	cr->paint ();
	if (follow) {
		e.draw_follow_icon (cr, e.trigger ()->follow_action0 (), size, 1);
	} else {
		e.draw_launch_icon (cr, size, 1);
	}
	p.surface->flush ();
	return p;
}

} // namespace

/* The launch icon: a "Trigger" slot's triangle is outlined while stopped
 * and filled while playing; an empty slot shows a square while its track
 * does not record into its slots, and while it does, a circle that, armed,
 * blinks between filled and outlined (not with "no-strobe"). The follow
 * icon: a square for "Stop", "?" once the second action may be chosen, a
 * cue's name for a jump to it, spokes for several, nothing for "None". */
TEST_F (CuePage, SlotIconsShowLaunchStyleRecordStateAndFollowAction)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("icons");
	std::shared_ptr<VELMOR::TriggerBox> box = t->triggerbox ();
	ASSERT_EQ (box->set_from_path (0, wav ("icons.wav", 48000 * 4)), 0);
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	TriggerEntry& full = *s->entries ()[0];
	TriggerEntry& empty = *s->entries ()[3];
	VELMOR::TriggerPtr tr = box->trigger (0);

	/* stopped: an outline, its middle the background; playing: filled */
	tr->set_quantization (Temporal::BBT_Offset (-1, 0, 0));
	EXPECT_TRUE (paint_icon (full, false).drawn_at (4, 10));
	EXPECT_FALSE (paint_icon (full, false).drawn_at (8, 10));
	session->request_roll ();
	tr->bang ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (int) tr->state () >= VELMOR::Trigger::Running; }, 5000));
	EXPECT_TRUE (paint_icon (full, false).drawn_at (8, 10));
	tr->stop_immediately ();
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return tr->state () == VELMOR::Trigger::Stopped; }, 5000));

	/* the empty slot: a square, then the record circle */
	EXPECT_TRUE (paint_icon (empty, false).drawn_at (4, 10));
	EXPECT_FALSE (paint_icon (empty, false).drawn_at (10, 10));
	box->set_record_enabled (true);
	box->trigger (3)->arm ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return empty.blinking (); }, 3000));
	empty.blink_rec_enable (true);
	EXPECT_TRUE (paint_icon (empty, false).drawn_at (10, 10));
	empty.blink_rec_enable (false);
	EXPECT_FALSE (paint_icon (empty, false).drawn_at (10, 10));
	EXPECT_TRUE (paint_icon (empty, false).drawn_at (10, 4)) << "the circle's outline";
	box->trigger (3)->disarm ();
	box->set_record_enabled (false);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !empty.blinking (); }, 3000));
	UIConfiguration::instance ().set_no_strobe (true);
	box->set_record_enabled (true);
	box->trigger (3)->arm ();
	program_fixture::iterate_for (100);
	EXPECT_FALSE (empty.blinking ()) << "no-strobe";
	box->trigger (3)->disarm ();
	box->set_record_enabled (false);
	UIConfiguration::instance ().set_no_strobe (false);

	using VELMOR::FollowAction;
	FollowAction multi (FollowAction::JumpTrigger);
	multi.targets.set (0);
	multi.targets.set (3);
	struct Follow {
		const char* what;
		FollowAction fa;
		int probability;
		std::function<bool (Painted const&)> shows;
	} const follows[] = {
		{ "none", FollowAction (FollowAction::None), 0, [] (Painted const& p) { return p.drawn () == 0; } },
		{ "stop", FollowAction (FollowAction::Stop), 0, [] (Painted const& p) { return p.drawn_at (6, 10) && !p.drawn_at (10, 10); } },
		{ "stop, or the second action", FollowAction (FollowAction::Stop), 50, [] (Painted const& p) { return p.drawn () > 0 && !p.drawn_at (6, 12); } },
		{ "a jump to C", FollowAction::jump_to (2), 0, [] (Painted const& p) { return p.drawn () > 0 && !p.drawn_at (10, 3); } },
		{ "a jump to A and D", multi, 0, [] (Painted const& p) { return p.drawn_at (10, 4) && !p.drawn_at (10, 10); } },
	};
	for (Follow const& f : follows) {
		SCOPED_TRACE (f.what);
		tr->set_follow_action0 (f.fa);
		tr->set_follow_action_probability (f.probability);
		EXPECT_TRUE (f.shows (paint_icon (full, true)));
	}
	session->remove_route (t);
}

/* A filled slot is a drag source of its clip; the clip copied onto another
 * slot (as a drop of it does) keeps its settings, leaves its own slot full
 * and is one undo step; a slot of a MIDI track refuses it. */
TEST_F (CuePage, ClipsCopiedFromSlotToSlotKeepTheirSettings)
{
	std::shared_ptr<VELMOR::AudioTrack> a = cue_track ("copy-a");
	std::shared_ptr<VELMOR::AudioTrack> b = cue_track ("copy-b");
	ASSERT_EQ (a->triggerbox ()->set_from_path (1, wav ("copy.wav", 4800)), 0);
	show_page ();
	TriggerStrip* sa = strip_of (a);
	TriggerStrip* sb = strip_of (b);
	ASSERT_TRUE (sa && sb);
	VELMOR::TriggerPtr src = a->triggerbox ()->trigger (1);
	src->set_launch_style (VELMOR::Trigger::Gate);
	src->set_follow_action0 (VELMOR::FollowAction (VELMOR::FollowAction::Again));
	src->set_color (0x884422ff);
	program_fixture::iterate_for (50);
	/* a drop lands on the slot under the pointer, never past the last */
	TriggerBoxUI* col = sb->slot_box ().column ();
	ASSERT_NE (col, nullptr);
	const double sh = col->entries ()[0]->get ().height ();
	EXPECT_EQ (col->slot_at_y (sh), 0u);
	EXPECT_EQ (col->slot_at_y (sh + 1), 1u);
	EXPECT_EQ (col->slot_at_y (16 * sh + 2), 16u);
	/* a clip of an audio track is not taken by a MIDI track's slots while it is dragged */

	const size_t depth = session->undo_depth ();
	ASSERT_TRUE (sb->entries ()[4]->copy_from (src));
	VELMOR::TriggerPtr dst = b->triggerbox ()->trigger (4);
	EXPECT_TRUE (dst->has_data ());
	EXPECT_EQ (dst->launch_style (), VELMOR::Trigger::Gate);
	EXPECT_EQ (dst->follow_action0 ().type, VELMOR::FollowAction::Again);
	EXPECT_EQ (dst->color (), 0x884422ffu);
	EXPECT_TRUE (src->has_data ());
	EXPECT_EQ (session->undo_depth (), depth + 1);
	session->undo (1);
	EXPECT_FALSE (dst->has_data ());
	EXPECT_TRUE (src->has_data ());
	EXPECT_FALSE (sa->entries ()[1]->copy_from (src)) << "onto itself";

	std::shared_ptr<VELMOR::MidiTrack> m = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
	                                                                std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "copy-m", VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, true)
	                                       .front ();
	program_fixture::iterate_for (50);
	TriggerStrip* sm = strip_of (m);
	ASSERT_NE (sm, nullptr);
	EXPECT_FALSE (sm->entries ()[0]->copy_from (src)) << "an audio clip into a MIDI slot";
	PublicEditor::zeltid_dragged_dt = (int) VELMOR::DataType::AUDIO;
	EXPECT_FALSE (sm->entries ()[0]->accepts ("x-velmor/trigger.zeltid"));
	EXPECT_TRUE (sm->entries ()[0]->accepts ("text/uri-list"));
	EXPECT_TRUE (sb->entries ()[0]->accepts ("x-velmor/trigger.zeltid"));
	PublicEditor::zeltid_dragged_dt = (int) VELMOR::DataType::NIL;
	EXPECT_FALSE (m->triggerbox ()->trigger (0)->has_data ());
	session->remove_route (a);
	session->remove_route (b);
	session->remove_route (m);
}

/* The track's stop button is a canvas item: the theme's background darkened
 * by half, lit under the pointer and back when it leaves; a right click on
 * its canvas opens its menu, a click stops the track's clips; while a slot
 * plays it shows the cue's name, the pass of its follow count and the
 * progress circle, which moves in eighths. */
TEST_F (CuePage, TrackStopButtonIsACanvasItemShowingThePlayingCue)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("stopper");
	std::shared_ptr<VELMOR::TriggerBox> box = t->triggerbox ();
	ASSERT_EQ (box->set_from_path (0, wav ("stopper.wav", 48000 * 8)), 0);
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	TriggerMaster& m = s->stop_button ();
	FittedCanvasWidget& c = s->stop_button_canvas ();
	ASSERT_TRUE (c.get_mapped ());
	const uint32_t rest = Zedor2ezu::HSV (UIConfiguration::instance ().color ("theme:bg")).darker (0.5).color ();
	EXPECT_EQ (m.fill_color (), rest);
	GdkEventCrossing cross = {};
	cross.type = GDK_ENTER_NOTIFY;
	cross.detail = GDK_NOTIFY_ANCESTOR;
	m.event_handler ((GdkEvent*) &cross);
	EXPECT_EQ (m.fill_color (), Zedor2ezu::HSV (rest).lighter (0.15).color ());
	cross.type = GDK_LEAVE_NOTIFY;
	m.event_handler ((GdkEvent*) &cross);
	EXPECT_EQ (m.fill_color (), rest);

	click (c, GDK_BUTTON_PRESS, c.get_allocation ().get_width () / 2, c.get_allocation ().get_height () / 2, 3);
	ASSERT_NE (m.menu (), nullptr) << "no menu from a right click on the canvas";
	EXPECT_TRUE (m.menu ()->get_visible ());
	m.menu ()->popdown ();

	/* the eighths of the circle: a fraction in the eighth shown is not taken */
	struct Step {
		double f;
		double kept;
	} const steps[] = { { 0.12, 0 }, { 0.124, 0 }, { 0.125, 0.125 }, { 0.2, 0.125 }, { 0.9, 0.9 }, { 2.0, 1.0 }, { -1, 0 } };
	for (Step const& st : steps) {
		m.loopster ().set_fraction (st.f);
		EXPECT_DOUBLE_EQ (m.loopster ().fraction (), st.kept) << st.f;
	}

	/* a playing slot: its cue, its pass of four, the circle */
	VELMOR::TriggerPtr tr = box->trigger (0);
	tr->set_quantization (Temporal::BBT_Offset (-1, 0, 0));
	tr->set_follow_count (4);
	tr->set_follow_action0 (VELMOR::FollowAction (VELMOR::FollowAction::Again));
	session->request_roll ();
	tr->bang ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (int) tr->state () >= VELMOR::Trigger::Running; }, 5000));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return m.left_text () == "A"; }, 3000));
	EXPECT_EQ (m.right_text (), "1/4");
	EXPECT_TRUE (m.loopster ().visible ());
	/* a click stops the track's clips */
	click (c, GDK_BUTTON_PRESS, c.get_allocation ().get_width () / 2, c.get_allocation ().get_height () / 2, 1, Zedor2ezu::Keyboard::PrimaryModifier);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return tr->state () == VELMOR::Trigger::Stopped; }, 5000));
	session->request_stop ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return m.left_text ().empty () && !m.loopster ().visible (); }, 3000));
	session->remove_route (t);
}

/* The grid's stop button is a canvas item under the cue column: its stop
 * square spans 2 to 16 of a 20-unit button at scale 1, in the location
 * markers' colour, the foreground's under the pointer with the button lit;
 * a right click on its canvas opens its menu, a click stops every clip. */
TEST_F (CuePage, GridStopButtonIsACanvasItemWithAStopSquare)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("grid-stop");
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, wav ("grid-stop.wav", 48000 * 8)), 0);
	show_page ();
	CueMaster& m = page ()->cue_master ();
	FittedCanvasWidget& c = page ()->cue_master_canvas ();
	ASSERT_TRUE (c.get_mapped ());
	UIConfiguration& ui (UIConfiguration::instance ());
	if (ui.get_ui_scale () == 1.f) {
		EXPECT_EQ (m.get ().height (), 20);
		VelmorCanvas::Points const want = { { 2, 2 }, { 2, 16 }, { 16, 16 }, { 16, 2 } };
		EXPECT_EQ (m.stop_square ().get (), want);
	}
	const uint32_t rest = Zedor2ezu::HSV (ui.color ("theme:bg")).darker (0.5).color ();
	EXPECT_EQ (m.fill_color (), rest);
	EXPECT_EQ (m.stop_square ().fill_color (), ui.color ("location marker"));
	GdkEventCrossing cross = {};
	cross.type = GDK_ENTER_NOTIFY;
	cross.detail = GDK_NOTIFY_ANCESTOR;
	m.event_handler ((GdkEvent*) &cross);
	EXPECT_EQ (m.stop_square ().fill_color (), ui.color ("neutral:foreground"));
	EXPECT_EQ (m.fill_color (), Zedor2ezu::HSV (rest).lighter (0.25).color ());
	cross.type = GDK_LEAVE_NOTIFY;
	m.event_handler ((GdkEvent*) &cross);
	EXPECT_EQ (m.fill_color (), rest);
	EXPECT_EQ (m.stop_square ().fill_color (), ui.color ("location marker"));

	click (c, GDK_BUTTON_PRESS, 10, 10, 3);
	ASSERT_NE (m.menu (), nullptr);
	EXPECT_TRUE (m.menu ()->get_visible ());
	m.menu ()->popdown ();

	VELMOR::TriggerPtr tr = t->triggerbox ()->trigger (0);
	tr->set_quantization (Temporal::BBT_Offset (-1, 0, 0));
	session->request_roll ();
	tr->bang ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (int) tr->state () >= VELMOR::Trigger::Running; }, 5000));
	click (c, GDK_BUTTON_PRESS, 10, 10, 1, Zedor2ezu::Keyboard::PrimaryModifier);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return tr->state () == VELMOR::Trigger::Stopped; }, 5000));
	session->request_stop ();
	session->remove_route (t);
}

/* A double click on a filled slot's name renames its clip in place: an
 * entry over the name on the slot's canvas, holding the name; Return names
 * the clip, Escape keeps its name, and the entry goes; an empty slot
 * renames nothing. */
TEST_F (CuePage, SlotNameOnTheGridIsRenamedInPlace)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("grid-named");
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, wav ("grid-named.wav", 4800)), 0);
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	TriggerEntry& e = *s->entries ()[0];
	VELMOR::TriggerPtr tr = t->triggerbox ()->trigger (0);
	const double x = e.get ().width () / 2, y = e.get ().height () / 2;
	auto double_click = [&] (TriggerEntry& on) {
		click (on, GDK_BUTTON_PRESS, x, y);
		click (on, GDK_BUTTON_RELEASE, x, y);
		click (on, GDK_BUTTON_PRESS, x, y);
		click (on, GDK_2BUTTON_PRESS, x, y);
		click (on, GDK_BUTTON_RELEASE, x, y);
		program_fixture::iterate_for (20);
	};
	struct Case {
		const char* what;
		std::string typed;
		bool cancel;
		std::string name_after;
	} const cases[] = {
		{ "Return", "renamed", false, "renamed" },
		{ "Escape", "dropped", true, "renamed" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		double_click (e);
		ASSERT_TRUE (e.renaming ());
		EXPECT_EQ (e.name_entry ().get_text (), tr->name ());
		EXPECT_EQ (e.name_box ().get_parent (), e.canvas_widget ()) << "the entry is not over the slot";
		EXPECT_TRUE (e.name_entry ().has_focus ());
		e.name_entry ().set_text (c.typed);
		if (c.cancel) {
			GdkEventKey ev = {};
			ev.window = e.name_entry ().get_window ()->gobj ();
			ev.send_event = TRUE;
			ev.keyval = GDK_KEY_Escape;
			for (GdkEventType type : { GDK_KEY_PRESS, GDK_KEY_RELEASE }) {
				ev.type = type;
				gtk_widget_event (GTK_WIDGET (e.name_entry ().gobj ()), (GdkEvent*) &ev);
			}
		} else {
			e.name_entry ().activate ();
		}
		program_fixture::iterate_for (20);
		EXPECT_FALSE (e.renaming ());
		EXPECT_EQ (e.name_box ().get_parent (), nullptr);
		EXPECT_EQ (tr->name (), c.name_after);
	}
	TriggerEntry& empty = *s->entries ()[1];
	double_click (empty);
	EXPECT_FALSE (empty.renaming ());
	session->remove_route (t);
}

/* The cue-record toggle switches the slots' controls from launching to
 * recording and back: an empty slot's launch button then arms it, and its
 * tooltip and icon say so. */
TEST_F (CuePage, CueRecordToggleSwitchesTheSlotsControls)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("switch");
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	TriggerEntry& e = *s->entries ()[4];
	const std::string launching = "Stop other clips on this track.\nRight-click to select Launch Options for this clip";
	EXPECT_EQ (e.play_button_tooltip (), launching);
	EXPECT_TRUE (paint_icon (e, false).drawn_at (4, 4));
	for (bool recording : { true, false }) {
		SCOPED_TRACE (recording);
		click (s->cue_record_button (), GDK_BUTTON_PRESS, 5, 5);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return (t->triggerbox ()->record_enabled () != VELMOR::TriggerBox::Disabled) == recording; }, 3000));
		program_fixture::iterate_for (50);
		EXPECT_EQ (e.play_button_tooltip () == launching, !recording) << e.play_button_tooltip ();
		/* the record circle leaves the square's corner empty */
		EXPECT_TRUE (paint_icon (e, false).drawn_at (10, 4));
		EXPECT_EQ (paint_icon (e, false).drawn_at (4, 4), !recording);
	}
	session->remove_route (t);
}

namespace {

/* the pointer moved to a point of a cue slot */
void
move (TriggerEntry& e, double x, double y)
{
	VelmorCanvas::Duple const w = e.item_to_window (VelmorCanvas::Duple (x, y), false);
	GdkEventMotion ev = {};
	ev.type = GDK_MOTION_NOTIFY;
	ev.window = e.canvas_widget ()->get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.x = w.x;
	ev.y = w.y;
	ev.time = GDK_CURRENT_TIME;
	gtk_widget_event (e.canvas_widget ()->gobj (), (GdkEvent*) &ev);
}

/* the item of a menu with that label, or none */
Gtk::MenuItem*
menu_item (Gtk::Menu* m, std::string const& label)
{
	std::vector<Gtk::Widget*> children;
	if (m) {
		children = m->get_children ();
	}
	for (Gtk::Widget* w : children) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
		if (l && l->get_text () == label) {
			return i;
		}
	}
	return nullptr;
}

/* the labels of a menu's check and radio items that are on */
std::vector<std::string>
active_items (Gtk::Menu* m)
{
	std::vector<std::string> v;
	std::vector<Gtk::Widget*> children;
	if (m) {
		children = m->get_children ();
	}
	for (Gtk::Widget* w : children) {
		Gtk::CheckMenuItem* i = dynamic_cast<Gtk::CheckMenuItem*> (w);
		Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
		if (l && i->get_active ()) {
			v.push_back (l->get_text ());
		}
	}
	return v;
}

} // namespace

/* Each area of a slot opens its own menu: a click on the follow button the
 * follow actions (and selects nothing), a right click on the launch button
 * the launch options, a right click on the name the slot's menu after
 * selecting that slot; the delete click on the name empties the slot as one
 * undo step. The pointer over each area shows what a click there does. */
TEST_F (CuePage, SlotAreasOpenTheirMenusAndShowWhatAClickDoes)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("areas");
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, wav ("areas-a.wav", 4800)), 0);
	ASSERT_EQ (t->triggerbox ()->set_from_path (1, wav ("areas-b.wav", 4800)), 0);
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	TriggerEntry& a = *s->entries ()[0];
	TriggerEntry& b = *s->entries ()[1];
	const double w = a.get ().width (), h = a.get ().height (), y = h / 2;
	const double launch_x = h / 2, name_x = w / 2, follow_x = w - h / 2;
	Selection& sel = PublicEditor::instance ()->get_selection ();

	struct Case {
		const char* what;
		double x;
		guint button;
		bool selects;
		bool at_press;
		std::vector<std::string> items;
	} const cases[] = {
		{ "a click on the follow button", follow_x, 1, false, false, { "None", "Stop", "Again", "Forward", "Reverse", "Jump" } },
		{ "a right click on the launch button", launch_x, 3, false, false, { "Launch Style...", "Quantization...", "Cue Isolate" } },
		{ "a right click on the name", name_x, 3, true, true, { "Load...", "-", "Color...", "Clear", "-", "MIDI Learn", "MIDI un-Learn" } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		click (a, GDK_BUTTON_PRESS, name_x, y);
		click (a, GDK_BUTTON_RELEASE, name_x, y);
		ASSERT_EQ (sel.first_trigger (*session), a.trigger ());
		click (b, GDK_BUTTON_PRESS, c.x, y, c.button);
		program_fixture::iterate_for (20);
		/* the follow and launch menus open at the release, the name's at the press */
		EXPECT_EQ (b.menu () && b.menu ()->get_visible (), c.at_press);
		click (b, GDK_BUTTON_RELEASE, c.x, y, c.button);
		program_fixture::iterate_for (20);
		ASSERT_NE (b.menu (), nullptr);
		EXPECT_TRUE (b.menu ()->get_visible ());
		EXPECT_EQ (b.menu ()->get_name (), "VelmorContextMenu");
		EXPECT_EQ (menu_labels (b.menu ()), c.items);
		EXPECT_EQ (sel.first_trigger (*session), c.selects ? b.trigger () : a.trigger ());
		EXPECT_EQ (b.selected (), c.selects);
		b.menu ()->popdown ();
		program_fixture::iterate_for (10);
	}

	/* what a click on each area does */
	struct Tip {
		double x;
		std::string starts;
	} const tips[] = {
		{ launch_x, "Stop other clips on this track.\nRight-click to select Launch Options for this clip" },
		{ name_x, "Click to select this clip and edit its properties\nRight-Click for context menu" },
		{ follow_x, "Click to select Follow-Actions for this clip" },
	};
	for (Tip const& tp : tips) {
		move (b, tp.x, y);
		EXPECT_EQ (b.tooltip ().compare (0, tp.starts.size (), tp.starts), 0) << b.tooltip ();
	}
	move (b, name_x, y);
	EXPECT_NE (b.tooltip ().find ("areas-b"), std::string::npos) << "the clip's name below: " << b.tooltip ();

	/* the delete click on the name */
	const size_t depth = session->undo_depth ();
	click (b, GDK_BUTTON_PRESS, name_x, y, 3, GDK_SHIFT_MASK);
	click (b, GDK_BUTTON_RELEASE, name_x, y, 3, GDK_SHIFT_MASK);
	EXPECT_FALSE (b.trigger ()->has_data ());
	EXPECT_TRUE (a.trigger ()->has_data ());
	EXPECT_EQ (session->undo_depth (), depth + 1);
	session->undo (1);
	EXPECT_TRUE (b.trigger ()->has_data ());
	/* on the launch button it clears nothing */
	click (b, GDK_BUTTON_PRESS, launch_x, y, 3, GDK_SHIFT_MASK);
	click (b, GDK_BUTTON_RELEASE, launch_x, y, 3, GDK_SHIFT_MASK);
	EXPECT_TRUE (b.trigger ()->has_data ());
	if (b.menu ()) {
		b.menu ()->popdown ();
	}
	session->remove_route (t);
}

/* A release acts only where its press was: on the same area of the same
 * slot, with the pointer still within the toolkit's drag threshold of the
 * press (the threshold that starts a drag of the clip). A press carried to
 * another slot or area, or past the threshold, opens no menu there, selects
 * nothing and clears nothing. A filled slot pressed by its name keeps the
 * pointer until the release: let go within the threshold, over its other
 * areas or the next slot, it is still a click on that name. */
TEST_F (CuePage, ReleasesActOnlyAtTheEndOfAClickOnThePressedArea)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("releases");
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	TriggerEntry& a = *s->entries ()[0];
	TriggerEntry& b = *s->entries ()[1];
	TriggerEntry& c = *s->entries ()[2];
	ASSERT_TRUE (b.canvas_widget ());
	const int threshold = drag_threshold (b);
	ASSERT_GT (threshold, 0);
	const double w = b.get ().width (), h = b.get ().height (), y = h / 2;
	ASSERT_GT (h / 2, threshold) << "room within an area for a move within the threshold";
	ASSERT_GT (threshold, 4) << "room for a move of 4 px within the threshold";
	ASSERT_LT (c.item_to_window (VelmorCanvas::Duple (0, 0), false).y - b.item_to_window (VelmorCanvas::Duple (0, h), false).y, 1) << "the next slot right below";
	const double launch_x = h / 2, name_x = w / 2, follow_x = w - h / 2;
	Selection& sel = PublicEditor::instance ()->get_selection ();

	/* what the release did to slots b and c, both filled before it */
	auto outcome = [&] () { return release_outcome (*session, sel, b, c, true, true); };

	struct Case {
		const char* what;
		guint button;
		guint state;
		double press_x;
		TriggerEntry* released_on;
		double release_x;
		double release_dy;
		const char* does;
		/* the press below the area's middle */
		double press_dy = 0;
	} const cases[] = {
		{ "a click on the follow button", 1, 0, follow_x, &b, follow_x, 0, "menu b" },
		{ "the follow button let go within the threshold", 1, 0, follow_x, &b, follow_x, (double) threshold, "menu b" },
		{ "the follow button let go on another slot's", 1, 0, follow_x, &c, follow_x, 0, "nothing" },
		{ "the follow button let go on the name", 1, 0, follow_x, &b, name_x, 0, "nothing" },
		{ "a right click on the launch button", 3, 0, launch_x, &b, launch_x, 0, "menu b" },
		{ "the launch button let go on another slot's", 3, 0, launch_x, &c, launch_x, 0, "nothing" },
		{ "a click on the name", 1, 0, name_x, &b, name_x, (double) threshold, "selects b" },
		{ "the name let go past the threshold", 1, 0, name_x, &b, name_x + threshold + 1, 0, "nothing" },
		{ "the name let go on another slot's", 1, 0, name_x, &c, name_x, 0, "nothing" },
		{ "the name let go on the follow button", 1, 0, name_x, &b, follow_x, 0, "nothing" },
		{ "the name let go within the threshold on the follow button", 1, 0, w - h - 2, &b, w - h + 2, 0, "selects b" },
		{ "the name let go within the threshold on the launch button", 1, 0, h + 2, &b, h - 2, 0, "selects b" },
		{ "the name let go within the threshold on the next slot's", 1, 0, name_x, &c, name_x, -(y - 2), "selects b", y - 2 },
		{ "the delete click on the name", 3, GDK_SHIFT_MASK, name_x, &b, name_x, 0, "clears b" },
		{ "the delete click let go on another slot's name", 3, GDK_SHIFT_MASK, name_x, &c, name_x, 0, "nothing" },
		{ "the delete click let go past the threshold", 3, GDK_SHIFT_MASK, name_x, &b, name_x - threshold - 1, 0, "nothing" },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		for (TriggerEntry* e : { &b, &c }) {
			if (!e->trigger ()->has_data ()) {
				ASSERT_EQ (t->triggerbox ()->set_from_path (e->trigger_reference ().slot, wav ("releases.wav", 4800)), 0);
			}
		}
		ASSERT_TRUE (program_fixture::wait_for ([&] { return b.trigger ()->has_data () && c.trigger ()->has_data (); }, 3000));
		sel.set (a.trigger ());
		ASSERT_EQ (outcome (), "nothing");
		press_and_release (b, k.press_x, y + k.press_dy, *k.released_on, k.release_x, y + k.release_dy, k.button, k.state);
		EXPECT_EQ (outcome (), k.does);
	}
	session->remove_route (t);
}

/* An empty slot holds no clip to drag: pressed by its name it keeps no
 * pointer, and the first button let go on a name of its column selects the
 * slot of that name, its own (however far the pointer went) or another's,
 * filled or empty. Let go elsewhere it selects nothing, and a delete click
 * carried to another slot's name clears nothing. */
TEST_F (CuePage, AnEmptySlotPressedByItsNameSelectsTheSlotWhoseNameItIsLetGoOn)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("empty press");
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	TriggerEntry& a = *s->entries ()[0];
	TriggerEntry& b = *s->entries ()[1];
	TriggerEntry& c = *s->entries ()[2];
	ASSERT_TRUE (b.canvas_widget ());
	const int threshold = drag_threshold (b);
	ASSERT_GT (threshold, 0);
	const double w = b.get ().width (), h = b.get ().height (), y = h / 2;
	const double launch_x = h / 2, name_x = w / 2, follow_x = w - h / 2;
	ASSERT_GT (w - 2 * h, 2 * (threshold + 1)) << "room on the name for a move past the threshold";
	Selection& sel = PublicEditor::instance ()->get_selection ();

	/* what the release did to slots b (empty) and c (filled before it or not) */
	auto outcome = [&] (bool c_filled) { return release_outcome (*session, sel, b, c, false, c_filled); };

	struct Case {
		const char* what;
		bool c_filled;
		guint button;
		guint state;
		double press_x;
		TriggerEntry* released_on;
		double release_x;
		const char* does;
	} const cases[] = {
		{ "let go on a filled slot's name", true, 1, 0, name_x, &c, name_x, "selects c" },
		{ "let go on an empty slot's name", false, 1, 0, name_x, &c, name_x, "selects c" },
		{ "let go on its own name past the threshold", false, 1, 0, h + 2, &b, w - h - 2, "selects b" },
		{ "a click on its name", false, 1, 0, name_x, &b, name_x, "selects b" },
		{ "let go on another slot's launch button", true, 1, 0, name_x, &c, launch_x, "nothing" },
		{ "let go on another slot's follow button", true, 1, 0, name_x, &c, follow_x, "nothing" },
		{ "let go on its own follow button", false, 1, 0, name_x, &b, follow_x, "nothing" },
		{ "the delete click let go on a filled slot's name", true, 3, GDK_SHIFT_MASK, name_x, &c, name_x, "nothing" },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		if (c.trigger ()->has_data () != k.c_filled) {
			if (k.c_filled) {
				ASSERT_EQ (t->triggerbox ()->set_from_path (2, wav ("empty-press.wav", 4800)), 0);
			} else {
				c.trigger ()->clear ();
			}
		}
		ASSERT_TRUE (program_fixture::wait_for ([&] { return c.trigger ()->has_data () == k.c_filled; }, 3000));
		ASSERT_FALSE (b.trigger ()->has_data ());
		sel.set (a.trigger ());
		ASSERT_EQ (outcome (k.c_filled), "nothing");
		press_and_release (b, k.press_x, y, *k.released_on, k.release_x, y, k.button, k.state);
		EXPECT_EQ (outcome (k.c_filled), k.does);
	}
	session->remove_route (t);
}

/* A filled slot pressed by its name keeps the pointer until the press
 * ends, as the server delivers it: pressed near its top and carried onto
 * the slot above, it drags its clip there though the pointer left it before
 * passing the drag threshold; once the drag has begun the column takes
 * clicks again where they land. */
TEST_F (CuePage, ASlotPressedByItsNameKeepsThePointerUntilThePressEnds)
{
	ASSERT_TRUE (ServerPointer::available ());
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("kept");
	ASSERT_EQ (t->triggerbox ()->set_from_path (1, wav ("kept.wav", 4800)), 0);
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	TriggerEntry& above = *s->entries ()[0];
	TriggerEntry& e = *s->entries ()[1];
	TriggerEntry& below = *s->entries ()[2];
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e.trigger ()->has_data (); }, 3000));
	ASSERT_FALSE (above.trigger ()->has_data ());
	Gtk::Widget* cw = e.canvas_widget ();
	ASSERT_TRUE (cw && cw->get_mapped ());
	const int threshold = drag_threshold (e);
	const double w = e.get ().width (), h = e.get ().height ();
	ASSERT_GT (h, 2 + threshold) << "a press nearer the top than the threshold";
	Selection& sel = PublicEditor::instance ()->get_selection ();
	sel.set (below.trigger ());

	/* the server's pointer to a point of a slot */
	auto to = [&] (TriggerEntry& x, double ix, double iy) {
		const VelmorCanvas::Duple p = x.item_to_window (VelmorCanvas::Duple (ix, iy), false);
		return ServerPointer::move_to (*cw, (int) p.x, (int) p.y);
	};
	ASSERT_TRUE (to (e, w / 2, 2));
	ServerPointer::button (1, true);
	/* up a pixel at a time: over the slot above from the third, past the
	 * threshold some pixels later */
	for (int dy = 1; dy <= threshold + 4; ++dy) {
		ASSERT_TRUE (to (e, w / 2, 2 - dy));
	}
	EXPECT_EQ (PublicEditor::zeltid_dragged_dt, (int) VELMOR::DataType::AUDIO) << "the clip is dragged";
	EXPECT_EQ (e.canvas ()->grabbed_item (), nullptr) << "the drag has the pointer now";
	ASSERT_TRUE (to (above, w / 2, h / 2));
	ServerPointer::button (1, false);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return above.trigger ()->has_data (); }, 3000)) << "the clip dropped on the slot above";
	EXPECT_TRUE (program_fixture::wait_for ([&] { return PublicEditor::zeltid_dragged_dt == (int) VELMOR::DataType::NIL; }, 3000)) << "the drag over";
	EXPECT_TRUE (e.trigger ()->has_data ());
	EXPECT_EQ (sel.first_trigger (*session), below.trigger ()) << "a drag selects nothing";

	/* a click after it is the clicked slot's */
	ASSERT_TRUE (to (above, w / 2, h / 2));
	ServerPointer::click (1);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return sel.first_trigger (*session) == above.trigger (); }, 3000));
	EXPECT_EQ (e.canvas ()->grabbed_item (), nullptr);
	session->remove_route (t);
}

/* The launch and follow menus open at a release, and a first-button click
 * in their submenus, as the server delivers it, picks the entry: "Gate" in
 * the launch styles, the third cue in the follow action's jumps. */
TEST_F (CuePage, MenusOpenedAtTheReleaseTakeAClickInTheirSubmenus)
{
	ASSERT_TRUE (ServerPointer::available ());
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("submenus");
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, wav ("submenus.wav", 4800)), 0);
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	TriggerEntry& e = *s->entries ()[0];
	VELMOR::TriggerPtr tr = e.trigger ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return tr->has_data (); }, 3000));
	ASSERT_EQ (tr->launch_style (), VELMOR::Trigger::OneShot);
	Gtk::Widget* cw = e.canvas_widget ();
	ASSERT_TRUE (cw && cw->get_mapped ());
	const double h = e.get ().height ();

	/* the pointer on an item; a submenu opens under it (moved on it again
	 * until it does: the menu may take the pointer's first arrival before it
	 * is ready) */
	auto hover = [] (Gtk::MenuItem& i) {
		for (int n = 0; n < 10; ++n) {
			if (!ServerPointer::move_to (i, i.get_allocation ().get_width () / 2 + n % 2, -1)) {
				return false;
			}
			if (!i.get_submenu () || program_fixture::wait_for ([&] { return i.get_submenu ()->get_mapped (); }, 1000)) {
				return true;
			}
		}
		return false;
	};

	struct Case {
		const char* what;
		double x;
		guint button;
		const char* opener;
		size_t item;
		std::function<bool ()> picked;
	} const cases[] = {
		{ "\"Gate\" in the launch styles", h / 2, 3, "Launch Style...", 2, [&] { return tr->launch_style () == VELMOR::Trigger::Gate; } },
		{ "the third cue in the jumps", e.get ().width () - h / 2, 1, "Jump", 3, [&] {
			 VELMOR::FollowAction const fa = tr->follow_action0 ();
			 return fa.type == VELMOR::FollowAction::JumpTrigger && fa.targets.count () == 1 && fa.targets.test (2);
		 } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		const VelmorCanvas::Duple p = e.item_to_window (VelmorCanvas::Duple (c.x, h / 2), false);
		ASSERT_TRUE (ServerPointer::move_to (*cw, (int) p.x, (int) p.y));
		ServerPointer::click (c.button);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return e.menu () && e.menu ()->get_mapped (); }, 3000));
		Gtk::MenuItem* opener = menu_item (e.menu (), c.opener);
		ASSERT_NE (opener, nullptr);
		ASSERT_TRUE (hover (*opener));
		std::vector<Gtk::Widget*> const items = opener->get_submenu ()->get_children ();
		ASSERT_GT (items.size (), c.item);
		Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (items[c.item]);
		ASSERT_NE (item, nullptr);
		ASSERT_TRUE (hover (*item));
		ServerPointer::click (1);
		EXPECT_TRUE (program_fixture::wait_for (c.picked, 3000));
		EXPECT_TRUE (program_fixture::wait_for ([&] { return !e.menu ()->get_mapped (); }, 3000)) << "the menu closes";
		if (e.menu ()->get_mapped ()) {
			e.menu ()->popdown ();
		}
	}
	session->remove_route (t);
}

/* The chooser a slot loads files from opens in the last media folder of
 * the data folders that exists (VELMOR_DATA_PATH's folders, then the
 * user's); from the slot's menu ("Load...") it takes several files (for the
 * slot and the ones below it), from the slot properties' Load button one. A
 * file chosen there replaces the slot's clip. */
TEST_F (CuePage, SampleChooserOpensInTheLastMediaFolderAndTakesOneOrSeveralFiles)
{
	char const* env = getenv ("VELMOR_DATA_PATH");
	const std::string was = env ? env : "";
	const std::string d1 = tmpdir + "/chooser-data1", d2 = tmpdir + "/chooser-data2";
	const std::string user_media = Glib::build_filename (VELMOR::user_data_directory (), VELMOR::media_dir_name);
	/* the data path and the folders as they were, however the test ends */
	struct Restore {
		std::string was, user_media, d1, d2;
		~Restore ()
		{
			test_support::remove_tree (user_media);
			test_support::remove_tree (d1);
			test_support::remove_tree (d2);
			if (was.empty ()) {
				unsetenv ("VELMOR_DATA_PATH");
			} else {
				setenv ("VELMOR_DATA_PATH", was.c_str (), 1);
			}
		}
	};
	ASSERT_FALSE (Glib::file_test (user_media, Glib::FILE_TEST_EXISTS)) << "the user's media folder is there before the test";
	Restore const restore { was, user_media, d1, d2 };
	setenv ("VELMOR_DATA_PATH", (d1 + ":" + d2 + (was.empty () ? "" : ":" + was)).c_str (), 1);
	show_page ();

	struct Case {
		const char* what;
		std::vector<std::string> made;
		std::string opens_in;
		bool from_menu;
	} const cases[] = {
		{ "one data folder's media, from the slot's menu", { d1 + "/media" }, d1 + "/media", true },
		{ "two data folders' media, from the properties", { d1 + "/media", d2 + "/media" }, d2 + "/media", false },
		{ "the user's after them, from the properties", { d1 + "/media", d2 + "/media", user_media }, user_media, false },
		{ "the user's after them, from the slot's menu", { d1 + "/media", d2 + "/media", user_media }, user_media, true },
	};
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		++n;
		for (std::string const& d : c.made) {
			ASSERT_EQ (g_mkdir_with_parents (d.c_str (), 0755), 0) << d;
		}
		/* a clip in the folder it opens in */
		const std::string name = "chooser" + std::to_string (n) + ".wav";
		const std::string clip = c.opens_in + "/" + name;
		ASSERT_EQ (g_rename (wav (name, 4800).c_str (), clip.c_str ()), 0);
		std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("chooser" + std::to_string (n));
		ASSERT_EQ (t->triggerbox ()->set_from_path (4, wav ("chooser-old.wav", 2000)), 0);
		TriggerStrip* s = strip_of (t);
		ASSERT_NE (s, nullptr);
		TriggerEntry& e = *s->entries ()[4];

		/* the chooser, answered from the loop it runs: the clip picked, OK
		 * once the chooser holds it */
		bool up = false, several = false;
		std::string folder;
		size_t chosen = 0;
		gint64 give_up = 0;
		sigc::connection answer = Glib::signal_timeout ().connect ([&] () {
			Gtk::FileChooserDialog* d = test_support::find_toplevel<Gtk::FileChooserDialog> ([] (Gtk::FileChooserDialog* w) {
				return w->get_visible () && w->get_title () == "Select file to load into slot";
			});
			if (!d) {
				return true;
			}
			if (!up) {
				up = true;
				several = d->get_select_multiple ();
				give_up = g_get_monotonic_time () + 5 * G_USEC_PER_SEC;
			}
			/* (the chooser gets to its folder a moment after it shows) */
			folder = d->get_current_folder ();
			if (folder.empty () && g_get_monotonic_time () < give_up) {
				return true;
			}
			d->select_filename (clip);
			chosen = d->get_filenames ().size ();
			if (chosen == 1 || g_get_monotonic_time () > give_up) {
				d->response (chosen == 1 ? Gtk::RESPONSE_OK : Gtk::RESPONSE_CANCEL);
				return false;
			}
			return true;
		}, 20);
		if (c.from_menu) {
			const double w = e.get ().width (), h = e.get ().height ();
			click (e, GDK_BUTTON_PRESS, w / 2, h / 2, 3);
			click (e, GDK_BUTTON_RELEASE, w / 2, h / 2, 3);
			program_fixture::iterate_for (20);
			ASSERT_NE (e.menu (), nullptr);
			Gtk::MenuItem* load = nullptr;
			for (Gtk::Widget* w : e.menu ()->get_children ()) {
				Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
				Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
				if (l && l->get_text () == "Load...") {
					load = i;
				}
			}
			ASSERT_NE (load, nullptr);
			e.menu ()->popdown ();
			load->activate ();
		} else {
			PublicEditor::instance ()->get_selection ().set (e.trigger ());
			program_fixture::iterate_for (50);
			ASSERT_EQ (page ()->slot_properties ().trigger (), e.trigger ());
			page ()->slot_properties ().load_button ().signal_clicked ();
		}
		ASSERT_TRUE (program_fixture::wait_for ([&] { return up && !answer.connected (); }, 8000)) << "no chooser";
		answer.disconnect ();
		EXPECT_EQ (folder, c.opens_in);
		EXPECT_EQ (several, c.from_menu);
		ASSERT_EQ (chosen, 1u) << "the chooser did not take the clip";
		/* the slot holds it in place of its old clip, the one below stays
		 * empty */
		program_fixture::iterate_for (50);
		EXPECT_EQ (t->triggerbox ()->trigger (4)->data_length (), 4800);
		EXPECT_EQ (t->triggerbox ()->trigger (4)->name (), "chooser" + std::to_string (n));
		EXPECT_FALSE (t->triggerbox ()->trigger (5)->has_data ());
		session->remove_route (t);
		program_fixture::iterate_for (20);
	}
}

/* The launch menu shows the slot's launch style, quantisation and cue
 * isolation, and sets them; the follow menu marks nothing, offers no "First"
 * or "Last", and sets the first follow action with its probability at 0; a
 * menu opened again replaces the one before. */
TEST_F (CuePage, SlotMenusShowAndSetTheSlot)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("menus");
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, wav ("menus.wav", 4800)), 0);
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	TriggerEntry& e = *s->entries ()[0];
	VELMOR::TriggerPtr tr = e.trigger ();

	struct Launch {
		VELMOR::Trigger::LaunchStyle style;
		Temporal::BBT_Offset q;
		bool isolated;
		std::vector<std::string> styles, quants, top;
	} const launches[] = {
		{ VELMOR::Trigger::Gate, Temporal::BBT_Offset (0, 1, 0), false, { "Gate" }, { "1/4" }, {} },
		{ VELMOR::Trigger::Repeat, Temporal::BBT_Offset (0, 0, 960), true, { "Repeat" }, { "1/8" }, { "Cue Isolate" } },
		/* a quantisation the menu does not offer: the group's first is on */
		{ VELMOR::Trigger::OneShot, Temporal::BBT_Offset (0, 3, 0), false, { "Trigger" }, { "4 Bars" }, {} },
		{ VELMOR::Trigger::Toggle, Temporal::BBT_Offset (-1, 0, 0), false, { "Toggle" }, { "None" }, {} },
	};
	for (Launch const& l : launches) {
		SCOPED_TRACE (CueSlotNames::launch_style_to_string (l.style));
		tr->set_launch_style (l.style);
		tr->set_quantization (l.q);
		tr->set_cue_isolated (l.isolated);
		e.launch_context_menu (nullptr);
		Gtk::Menu* m = e.menu ();
		ASSERT_NE (m, nullptr);
		Gtk::MenuItem* styles = menu_item (m, "Launch Style...");
		Gtk::MenuItem* quants = menu_item (m, "Quantization...");
		ASSERT_TRUE (styles && quants);
		EXPECT_EQ (menu_labels (styles->get_submenu ()), (std::vector<std::string> { "Trigger", "Retrigger", "Gate", "Toggle", "Repeat" }));
		EXPECT_EQ (menu_labels (quants->get_submenu ()), (std::vector<std::string> { "4 Bars", "2 Bars", "1 Bar", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "None" }));
		EXPECT_EQ (active_items (styles->get_submenu ()), l.styles);
		EXPECT_EQ (active_items (quants->get_submenu ()), l.quants);
		EXPECT_EQ (active_items (m), l.top);
		/* showing them changed nothing */
		EXPECT_EQ (tr->launch_style (), l.style);
		EXPECT_EQ (tr->cue_isolated (), l.isolated);
		m->popdown ();
	}
	/* choosing sets them; "Cue Isolate" turns the isolation off again */
	tr->set_cue_isolated (true);
	e.launch_context_menu (nullptr);
	EXPECT_TRUE (tr->cue_isolated ());
	ASSERT_TRUE (activate_item (e.menu (), { "Launch Style...", "Retrigger" }));
	ASSERT_TRUE (activate_item (e.menu (), { "Quantization...", "2 Bars" }));
	ASSERT_TRUE (activate_item (e.menu (), { "Cue Isolate" }));
	EXPECT_EQ (tr->launch_style (), VELMOR::Trigger::ReTrigger);
	EXPECT_EQ (tr->quantization (), Temporal::BBT_Offset (2, 0, 0));
	EXPECT_FALSE (tr->cue_isolated ());
	e.menu ()->popdown ();

	/* the follow menu: whatever the action, nothing is marked */
	tr->set_follow_action0 (VELMOR::FollowAction (VELMOR::FollowAction::Again));
	e.follow_context_menu (nullptr);
	Gtk::Menu* fm = e.menu ();
	EXPECT_EQ (menu_labels (fm), (std::vector<std::string> { "None", "Stop", "Again", "Forward", "Reverse", "Jump" }));
	for (Gtk::Widget* w : fm->get_children ()) {
		EXPECT_EQ (dynamic_cast<Gtk::CheckMenuItem*> (w), nullptr);
	}
	Gtk::MenuItem* jump = menu_item (fm, "Jump");
	ASSERT_TRUE (jump && jump->get_submenu ());
	std::vector<std::string> jumps { "Multi..." };
	for (int i = 0; i < 16; ++i) {
		jumps.push_back (VELMOR::cue_marker_name (i));
	}
	EXPECT_EQ (menu_labels (jump->get_submenu ()), jumps);
	fm->popdown ();

	struct Follow {
		std::vector<std::string> path;
		VELMOR::FollowAction::Type type;
		unsigned long targets;
	} const follows[] = {
		{ { "Stop" }, VELMOR::FollowAction::Stop, 0 },
		{ { "Reverse" }, VELMOR::FollowAction::ReverseTrigger, 0 },
		{ { "Jump", VELMOR::cue_marker_name (2) }, VELMOR::FollowAction::JumpTrigger, 1ul << 2 },
		{ { "None" }, VELMOR::FollowAction::None, 0 },
	};
	for (Follow const& f : follows) {
		SCOPED_TRACE (f.path.back ());
		tr->set_follow_action_probability (40);
		e.follow_context_menu (nullptr);
		ASSERT_TRUE (activate_item (e.menu (), f.path));
		EXPECT_EQ (tr->follow_action0 ().type, f.type);
		EXPECT_EQ (tr->follow_action0 ().targets.to_ulong (), f.targets);
		EXPECT_EQ (tr->follow_action_probability (), 0);
		e.menu ()->popdown ();
	}

	/* a second slot menu replaces the first */
	e.context_menu (nullptr);
	bool gone = false;
	g_object_weak_ref (G_OBJECT (e.menu ()->gobj ()), [] (gpointer data, GObject*) { *static_cast<bool*> (data) = true; }, &gone);
	e.context_menu (nullptr);
	EXPECT_TRUE (gone);
	EXPECT_TRUE (e.menu ()->get_visible ());
	e.menu ()->popdown ();
	session->remove_route (t);
}

namespace {

/* the add-track dialog, when it is shown */
Gtk::Window*
shown_add_track_dialog ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (w->get_visible () && w->get_title () == "Add Track/Bus/VCA") {
			return w;
		}
	}
	return nullptr;
}

/* how many pixels of a widget's own window differ from its top left one */
size_t
drawn_pixels (Gtk::Widget& w)
{
	gdk_window_process_all_updates ();
	const int width = w.get_allocation ().get_width (), height = w.get_allocation ().get_height ();
	GdkPixbuf* pb = gdk_pixbuf_get_from_drawable (nullptr, w.get_window ()->gobj (), nullptr, 0, 0, 0, 0, width, height);
	if (!pb) {
		return 0;
	}
	const int stride = gdk_pixbuf_get_rowstride (pb), n = gdk_pixbuf_get_n_channels (pb);
	guchar const* px = gdk_pixbuf_get_pixels (pb);
	size_t differ = 0;
	for (int y = 0; y < height; ++y) {
		for (int x = 0; x < width; ++x) {
			guchar const* p = px + y * stride + x * n;
			differ += (p[0] != px[0] || p[1] != px[1] || p[2] != px[2]) ? 1 : 0;
		}
	}
	g_object_unref (pb);
	return differ;
}

} // namespace

/* The bottom area shows the selection's properties: with no slot selected
 * they fill it and no clip editor shows; a selected slot's properties stand
 * beside its clip properties and clip editor. Its action or a click on its
 * button hides it until the selection next changes: every slot chosen
 * brings it back, as choosing none always does, and so does a slot that
 * has recorded a clip. The button says what the area does throughout, and
 * a click on it right after the area came back is not lost. While the area
 * shows, another slot or the same one announced again does not hide and
 * show it. */
TEST_F (CuePage, BottomAreaComesBackWithEverySlotChosenAndItsButtonFollows)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("bottom");
	ASSERT_EQ (t->triggerbox ()->set_from_path (0, wav ("bottom-a.wav", 4800)), 0);
	ASSERT_EQ (t->triggerbox ()->set_from_path (1, wav ("bottom-b.wav", 4800)), 0);
	show_page ();
	TriggerPage* p = page ();
	Selection& sel = PublicEditor::instance ()->get_selection ();
	SelectionPropertiesBox& props = p->selection_properties ();
	EXPECT_EQ (props.get_parent (), &p->parameter_box ());
	/* the session's page state was applied through the page */
	EXPECT_TRUE (p->bottom_pane_toggled ());
	auto expands = [&] {
		gboolean expand = FALSE, fill = FALSE;
		guint padding = 0;
		GtkPackType type;
		gtk_box_query_child_packing (GTK_BOX (p->parameter_box ().gobj ()), GTK_WIDGET (props.gobj ()), &expand, &fill, &padding, &type);
		return expand && fill;
	};
	Glib::RefPtr<Gtk::ToggleAction> action = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (p->actions ()->get_action ("ToggleTriggerProps"));
	ASSERT_TRUE (action);
	VelmorWidgets::VelmorButton& button = p->bottom_attachment_button;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return button.get_mapped (); }, 3000));
	/* (hiding the area takes the keyboard focus from what is in it) */
	int hides = 0;
	sigc::connection counting = p->content_att_bottom.signal_hide ().connect ([&] { ++hides; });

	const int keep = -2, again = -3;
	enum By { Nothing, Action, Click, Recorded };
	struct Step {
		const char* what;
		int slot; /* -1: none; keep: as it is; again: the same, announced again */
		By by;
		bool area_shown, fills, editor_shown;
	} const steps[] = {
		{ "no slot", -1, Nothing, true, true, false },
		{ "slot A", 0, Nothing, true, false, true },
		{ "slot B while it shows", 1, Nothing, true, false, true },
		{ "slot B announced again", again, Nothing, true, false, true },
		{ "hidden by its action", keep, Action, false, false, true },
		{ "slot A brings it back", 0, Nothing, true, false, true },
		{ "hidden by a click on its button, right after", keep, Click, false, false, true },
		{ "slot B brings it back", 1, Nothing, true, false, true },
		{ "hidden by a click again", keep, Click, false, false, true },
		{ "no slot while hidden shows it", -1, Nothing, true, true, false },
		{ "hidden with no slot", keep, Click, false, true, false },
		{ "slot A's recorded clip brings it back", 0, Recorded, true, false, true },
		{ "hidden by its action again", keep, Action, false, false, true },
		{ "slot A brings it back once more", 0, Nothing, true, false, true },
		{ "no slot again", -1, Nothing, true, true, false },
	};
	ASSERT_TRUE (action->get_active ());
	int current = -1;
	bool was_shown = p->att_bottom_visible ();
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		hides = 0;
		if (st.by == Action) {
			action->set_active (false);
		} else if (st.by == Click) {
			click (button, GDK_BUTTON_PRESS, 4, 4);
			click (button, GDK_BUTTON_RELEASE, 4, 4);
		} else if (st.by == Recorded) {
			/* shown below the grid, the selection as it was (none) */
			p->region_captured (t->triggerbox ()->trigger (st.slot).get ());
		} else if (st.slot == -1) {
			sel.clear_triggers ();
		} else if (st.slot == again) {
			p->selection_changed ();
		} else if (st.slot >= 0) {
			sel.set (t->triggerbox ()->trigger (st.slot));
		}
		if (st.slot >= 0 || st.slot == -1) {
			current = st.slot;
		}
		program_fixture::iterate_for (30);
		EXPECT_EQ (p->att_bottom_visible (), st.area_shown);
		EXPECT_EQ (action->get_active (), st.area_shown) << "the action says what the area does";
		EXPECT_EQ (button.get_active (), st.area_shown) << "the button says what the area does";
		EXPECT_TRUE (props.get_visible ());
		EXPECT_EQ (expands (), st.fills);
		EXPECT_EQ (p->shown_editor () != nullptr, st.editor_shown);
		EXPECT_EQ (p->clip_editor_box ().get_visible (), st.editor_shown);
		EXPECT_EQ (p->audio_trigger_box ().get_visible (), st.editor_shown);
		if (st.area_shown) {
			EXPECT_TRUE (props.get_mapped ());
			/* what the selection's properties show: the slot, or a track */
			EXPECT_EQ (props.slot_box ()->get_visible (), current >= 0);
			EXPECT_EQ (props.route_box ()->get_visible (), current < 0);
			if (current >= 0) {
				EXPECT_EQ (props.slot_box ()->trigger (), t->triggerbox ()->trigger (current));
			}
			if (was_shown && st.by == Nothing) {
				EXPECT_EQ (hides, 0) << "the area was hidden and shown again";
			}
		}
		was_shown = st.area_shown;
	}
	counting.disconnect ();
	session->remove_route (t);
}

/* The empty area right of the strips shows how to add a track (the add
 * hint) and adds tracks on a double click or a context click; a single
 * click or another button's double click does not. */
TEST_F (CuePage, EmptyAreaShowsTheAddHintAndClicksThereAddTracks)
{
	show_page ();
	Gtk::EventBox& area = page ()->no_strips ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return area.get_mapped (); }, 3000));
	ASSERT_GE (area.get_width (), 160) << "the page has room for the hint";
	area.queue_draw ();
	program_fixture::iterate_for (30);
	EXPECT_GT (drawn_pixels (area), 200u) << "the hint's icon and words";

	struct Case {
		const char* what;
		std::vector<std::pair<GdkEventType, guint>> events;
		bool adds;
	} const cases[] = {
		{ "a single click", { { GDK_BUTTON_PRESS, 1 }, { GDK_BUTTON_RELEASE, 1 } }, false },
		{ "a middle double click", { { GDK_BUTTON_PRESS, 2 }, { GDK_2BUTTON_PRESS, 2 }, { GDK_BUTTON_RELEASE, 2 } }, false },
		{ "a double click", { { GDK_BUTTON_PRESS, 1 }, { GDK_BUTTON_RELEASE, 1 }, { GDK_BUTTON_PRESS, 1 }, { GDK_2BUTTON_PRESS, 1 } }, true },
		{ "a context click", { { GDK_BUTTON_PRESS, 3 }, { GDK_BUTTON_RELEASE, 3 } }, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_EQ (shown_add_track_dialog (), nullptr);
		for (auto const& ev : c.events) {
			click (area, ev.first, 30, 30, ev.second);
		}
		EXPECT_EQ (program_fixture::wait_for ([&] { return shown_add_track_dialog () != nullptr; }, c.adds ? 3000 : 200), c.adds);
		if (Gtk::Window* d = shown_add_track_dialog ()) {
			d->hide ();
		}
		program_fixture::iterate_for (20);
	}
}

/* In a window of its own the page is "TriggerWindow", its keys work there,
 * and its title is the session's name ("*" in front while it has changes),
 * "Cues" and the program's name; back in its tab it leaves the window. */
TEST_F (CuePage, OwnWindowIsNamedAndTitledAfterTheSession)
{
	TriggerPage* p = page ();
	ASSERT_EQ (p->get (false), nullptr) << "no own window until one is asked for";
	Gtk::Window* w = p->use_own_window (true);
	ASSERT_NE (w, nullptr);
	EXPECT_EQ (w->get_name (), "TriggerWindow");
	Zedor2ezu::BindingSet const* keys = Zedor2ezu::get_widget_bindings (*w, "velmor-bindings");
	ASSERT_NE (keys, nullptr) << "the page's keys work in its window";
	EXPECT_EQ (*keys, p->bindings ());
	auto title = [&] (bool dirty) {
		Zedor2ezu::WindowTitle t ((dirty ? "*" : "") + session->name ());
		t += "Cues";
		t += Glib::get_application_name ();
		return t.get_string ();
	};
	EXPECT_EQ (w->get_title (), title (session->dirty ()));
	session->set_dirty ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return w->get_title () == title (true); }, 3000)) << w->get_title ();
	w->set_name ("changed meanwhile");
	EXPECT_EQ (p->use_own_window (true), w);
	EXPECT_EQ (w->get_name (), "changed meanwhile") << "the set-up is not repeated";
	w->set_name ("TriggerWindow");
	/* shown in it, the page shows what it showed: with no slot chosen,
	 * neither clip's properties, no clip editor, no MIDI file's facts */
	ASSERT_TRUE (PublicEditor::instance ());
	PublicEditor::instance ()->get_selection ().clear_triggers ();
	program_fixture::iterate_for (10);
	ASSERT_FALSE (p->midi_trigger_box ().get_visible ());
	ASSERT_FALSE (p->audio_trigger_box ().get_visible ());
	p->show_window ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return w->get_mapped (); }, 5000));
	EXPECT_FALSE (p->midi_trigger_box ().get_visible ());
	EXPECT_FALSE (p->audio_trigger_box ().get_visible ());
	EXPECT_FALSE (p->clip_editor_box ().get_visible ());
	EXPECT_FALSE (p->clip_picker ().midi_table ().get_visible ());
	EXPECT_TRUE (p->selection_properties ().get_visible ());
	p->attach ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return p->contents ().get_mapped () || !p->contents ().get_parent () || p->tabbed (); }, 5000));
}

/* A MIDI file dropped on a slot plays with the patches chosen for hearing
 * clips in the picker: a channel with a patch there gets it, one without
 * gets none; an audio slot takes sound files as they are. */
TEST_F (CuePage, MidiFilesDroppedOnASlotTakeTheAuditionersPatches)
{
	std::shared_ptr<VELMOR::MidiTrack> m = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), false,
	                                                                std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "patched", VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, true)
	                                       .front ();
	program_fixture::iterate_for (50);
	TriggerStrip* s = strip_of (m);
	ASSERT_NE (s, nullptr);
	std::shared_ptr<VELMOR::Auditioner> a = session->the_auditioner ();
	ASSERT_TRUE (a);
	a->set_patch_change (VELMOR::Auditioner::PatchChange (Temporal::Beats (), 0, 5, 130));
	a->set_patch_change (VELMOR::Auditioner::PatchChange (Temporal::Beats (), 9, 12, 0));
	a->unset_patch_change (3);
	const std::string one = midi_file ("patched-1.mid", 2), two = midi_file ("patched-2.mid", 4);
	ASSERT_FALSE (one.empty () || two.empty ());
	/* set on the slot before, to be sure the drop takes the auditioner's */
	std::shared_ptr<VELMOR::MIDITrigger> before = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (m->triggerbox ()->trigger (3));
	ASSERT_TRUE (before);
	before->set_patch_change (VELMOR::MIDITrigger::PatchChange (Temporal::Beats (), 3, 7, 0));
	EXPECT_EQ (s->entries ()[2]->load_files ({ one, two }), 2);
	for (uint32_t slot : { 2u, 3u }) {
		SCOPED_TRACE (slot);
		std::shared_ptr<VELMOR::MIDITrigger> t = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (m->triggerbox ()->trigger (slot));
		ASSERT_TRUE (t && t->has_data ());
		ASSERT_TRUE (t->patch_change_set (0));
		EXPECT_EQ (t->patch_change (0).program (), 5);
		EXPECT_EQ (t->patch_change (0).bank (), 130);
		ASSERT_TRUE (t->patch_change_set (9));
		EXPECT_EQ (t->patch_change (9).program (), 12);
		EXPECT_FALSE (t->patch_change_set (3));
	}
	a->unset_patch_change (0);
	a->unset_patch_change (9);
	session->remove_route (m);
}

namespace {

/* the timeline's meter from its start */
void
set_timeline_meter (int divisions)
{
	Temporal::TempoMap::WritableSharedPtr m = Temporal::TempoMap::write_copy ();
	m->set_meter (Temporal::Meter (divisions, 4), Temporal::timepos_t::from_superclock (0));
	Temporal::TempoMap::update (m);
}

/* whether a widget shows a colour (within a few steps) somewhere */
bool
shows_color (Gtk::Widget& w, uint32_t rgba)
{
	gdk_window_process_all_updates ();
	Gtk::Allocation const a = w.get_allocation ();
	const int ox = w.get_has_window () ? 0 : a.get_x (), oy = w.get_has_window () ? 0 : a.get_y ();
	GdkPixbuf* pb = gdk_pixbuf_get_from_drawable (nullptr, w.get_window ()->gobj (), nullptr, ox, oy, 0, 0, a.get_width (), a.get_height ());
	if (!pb) {
		return false;
	}
	const int stride = gdk_pixbuf_get_rowstride (pb), n = gdk_pixbuf_get_n_channels (pb);
	guchar const* px = gdk_pixbuf_get_pixels (pb);
	const int r = (rgba >> 24) & 0xff, g = (rgba >> 16) & 0xff, b = (rgba >> 8) & 0xff;
	bool found = false;
	for (int y = 0; y < a.get_height () && !found; ++y) {
		for (int x = 0; x < a.get_width () && !found; ++x) {
			guchar const* p = px + y * stride + x * n;
			found = std::abs (p[0] - r) < 24 && std::abs (p[1] - g) < 24 && std::abs (p[2] - b) < 24;
		}
	}
	g_object_unref (pb);
	return found;
}

TriggerJumpDialog*
shown_jump_dialog ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (TriggerJumpDialog* d = dynamic_cast<TriggerJumpDialog*> (w)) {
			if (d->get_visible ()) {
				return d;
			}
		}
	}
	return nullptr;
}

} // namespace

/* A MIDI slot's "Send Patches" lets its clip send its patches and greys
 * "MIDI Patches" while it may not; an audio slot shows neither. The colour
 * button's lamp shows the clip's colour. "Multi..." opens the choice of jump
 * targets, and a jump to several cues reads "Jump: Multi". */
TEST_F (CuePage, SlotPropertiesPatchesColourAndSeveralJumpTargets)
{
	std::shared_ptr<VELMOR::AudioTrack> at = cue_track ("props-audio");
	ASSERT_EQ (at->triggerbox ()->set_from_path (0, wav ("props-audio.wav", 4800)), 0);
	std::shared_ptr<VELMOR::MidiTrack> m = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), false,
	                                                                std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "props-midi", VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, true)
	                                       .front ();
	ASSERT_EQ (m->triggerbox ()->set_from_path (0, midi_file ("props-midi.mid", 4)), 0);
	std::shared_ptr<VELMOR::MIDITrigger> mt = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (m->triggerbox ()->trigger (0));
	ASSERT_TRUE (mt);
	show_page ();
	Selection& sel = PublicEditor::instance ()->get_selection ();
	SlotPropertiesBox& p = page ()->slot_properties ();

	sel.set (at->triggerbox ()->trigger (0));
	program_fixture::iterate_for (50);
	EXPECT_FALSE (p.send_patches_button ().get_visible ());
	EXPECT_FALSE (p.patches_button ().get_visible ());

	sel.set (mt);
	program_fixture::iterate_for (50);
	ASSERT_TRUE (p.send_patches_button ().get_visible ());
	ASSERT_TRUE (p.patches_button ().get_visible ());
	struct Step {
		const char* what;
		std::function<void ()> act;
		bool allowed;
	} const steps[] = {
		{ "as loaded", [] {}, true },
		{ "\"Send Patches\" off", [&] { click (p.send_patches_button (), GDK_BUTTON_PRESS, 2, 2); }, false },
		{ "allowed again elsewhere", [&] { mt->set_allow_patch_changes (true); }, true },
		{ "refused elsewhere", [&] { mt->set_allow_patch_changes (false); }, false },
		{ "\"Send Patches\" on", [&] { click (p.send_patches_button (), GDK_BUTTON_PRESS, 2, 2); }, true },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		st.act ();
		EXPECT_EQ (mt->allow_patch_changes (), st.allowed);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return p.patches_button ().get_sensitive () == st.allowed && p.send_patches_button ().get_active () == st.allowed; }, 3000));
	}

	/* the colour's lamp */
	for (uint32_t c : { 0xe02020ffu, 0x20c040ffu }) {
		mt->set_color (c);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return shows_color (p.color_button (), c); }, 3000)) << std::hex << c;
	}

	/* several jump targets */
	VELMOR::FollowAction::Targets two;
	two.set (1);
	two.set (3);
	mt->set_follow_action1 (VELMOR::FollowAction (VELMOR::FollowAction::JumpTrigger, two));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return p.follow_dropdown (1).get_text () == "Jump: Multi"; }, 3000)) << p.follow_dropdown (1).get_text ();
	mt->set_follow_action1 (VELMOR::FollowAction::jump_to (3));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return p.follow_dropdown (1).get_text () == "Jump to: D"; }, 3000)) << p.follow_dropdown (1).get_text ();
	ASSERT_EQ (shown_jump_dialog (), nullptr);
	ASSERT_TRUE (choose_follow (p, 0, { "Jump", "Multi..." }));
	program_fixture::iterate_for (20);
	TriggerJumpDialog* d = shown_jump_dialog ();
	ASSERT_NE (d, nullptr) << "\"Multi...\" opens the jump targets";
	EXPECT_EQ (d->trigger (), mt);
	EXPECT_EQ (p.follow_dropdown (0).get_text (), CueSlotNames::follow_action_to_string (mt->follow_action0 (), true)) << "the action is shown as it is";
	ASSERT_TRUE (program_fixture::wait_for ([&] { return d->cue_buttons ()[2]->get_mapped (); }, 3000));
	for (int cue : { 0, 2 }) {
		click (*d->cue_buttons ()[cue], GDK_BUTTON_PRESS, 2, 2);
		click (*d->cue_buttons ()[cue], GDK_BUTTON_RELEASE, 2, 2);
	}
	EXPECT_EQ (mt->follow_action0 ().type, VELMOR::FollowAction::JumpTrigger);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return p.follow_dropdown (0).get_text () == "Jump: Multi"; }, 3000)) << p.follow_dropdown (0).get_text ();
	d->response (Gtk::RESPONSE_CLOSE);
	program_fixture::iterate_for (20);
	session->remove_route (at);
	session->remove_route (m);
}

/* The follow length is counted in beats of the clip's meter: the timeline's
 * for a MIDI clip, 4/4 for an audio clip played at a tempo of its own. */
TEST_F (CuePage, FollowLengthIsInBeatsOfTheClipsMeter)
{
	std::shared_ptr<VELMOR::AudioTrack> at = cue_track ("length-audio");
	ASSERT_EQ (at->triggerbox ()->set_from_path (0, wav ("length-audio.wav", 4800)), 0);
	std::shared_ptr<VELMOR::MidiTrack> m = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), false,
	                                                                std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "length-midi", VELMOR::PresentationInfo::max_order, VELMOR::Normal, false, true)
	                                       .front ();
	ASSERT_EQ (m->triggerbox ()->set_from_path (0, midi_file ("length-midi.mid", 4)), 0);
	VELMOR::TriggerPtr audio = at->triggerbox ()->trigger (0), midi = m->triggerbox ()->trigger (0);
	audio->set_segment_tempo (100);
	show_page ();
	set_timeline_meter (3);
	SlotPropertiesBox& p = page ()->slot_properties ();
	struct Case {
		const char* what;
		VELMOR::TriggerPtr t;
		Temporal::BBT_Offset shown;
		double expect_shown;
		double typed;
		Temporal::BBT_Offset written;
	} const cases[] = {
		{ "MIDI, the timeline's 3/4", midi, Temporal::BBT_Offset (2, 1, 0), 7, 6, Temporal::BBT_Offset (2, 0, 0) },
		{ "audio at its own tempo, 4/4", audio, Temporal::BBT_Offset (2, 1, 0), 9, 6, Temporal::BBT_Offset (1, 2, 0) },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		PublicEditor::instance ()->get_selection ().set (c.t);
		program_fixture::iterate_for (30);
		ASSERT_EQ (p.trigger (), c.t);
		c.t->set_follow_length (c.shown);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return p.follow_length_adjustment ().get_value () == c.expect_shown; }, 3000)) << p.follow_length_adjustment ().get_value ();
		p.follow_length_adjustment ().set_value (c.typed);
		EXPECT_EQ (c.t->follow_length (), c.written);
		EXPECT_TRUE (c.t->use_follow_length ());
	}
	set_timeline_meter (4);
	session->remove_route (at);
	session->remove_route (m);
}

/* The clip editor below the grid launches its slot: its play button says
 * so, and a click on it bangs the selected slot's clip. */
TEST_F (CuePage, ClipEditorsPlayButtonLaunchesTheSelectedSlot)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("launched");
	ASSERT_EQ (t->triggerbox ()->set_from_path (3, wav ("launched.wav", 48000)), 0);
	VELMOR::TriggerPtr tr = t->triggerbox ()->trigger (3);
	show_page ();
	PublicEditor::instance ()->get_selection ().set (tr);
	program_fixture::iterate_for (50);
	TriggerPage* p = page ();
	ASSERT_EQ (p->shown_editor (), (CueEditor*) &p->audio_editor ());
	VelmorWidgets::VelmorButton& play = p->audio_editor ().play_button ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return play.get_mapped (); }, 3000));
	EXPECT_EQ (play.get_tooltip_text (), "Launch selected clip");
	EXPECT_FALSE (p->audio_editor ().loop_button ().get_mapped ()) << "no transport buttons below the grid";
	ASSERT_EQ (tr->state (), VELMOR::Trigger::Stopped);
	click (play, GDK_BUTTON_PRESS, 2, 2);
	click (play, GDK_BUTTON_RELEASE, 2, 2);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return tr->state () != VELMOR::Trigger::Stopped; }, 3000)) << tr->state ();
	tr->stop_immediately ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return tr->state () == VELMOR::Trigger::Stopped; }, 3000));
	session->remove_route (t);
}

/* A slot's colour dialog (its menu's "Color...") shows the clip's colour as
 * previous and current colour and, without holding the program up, gives
 * the clip the colour chosen on OK, none on Cancel. The widget keeps it:
 * bound to another filled slot it shows that clip's colour, bound to no
 * slot it goes. The slot's properties open theirs over the page's window. */
TEST_F (CuePage, TheColourDialogStaysWithItsWidgetAndFollowsItsSlot)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("colours");
	std::shared_ptr<VELMOR::TriggerBox> box = t->triggerbox ();
	ASSERT_EQ (box->set_from_path (0, wav ("colour-a.wav", 4800)), 0);
	ASSERT_EQ (box->set_from_path (1, wav ("colour-b.wav", 4800)), 0);
	const uint32_t red = 0xe02020ff, blue = 0x2040c0ff, green = 0x20c040ff;
	box->trigger (0)->set_color (red);
	box->trigger (1)->set_color (blue);
	show_page ();
	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	TriggerEntry& e = *s->entries ()[0];
	auto shown = [] (VelmorColorDialog& d, bool previous) {
		Gtk::ColorSelection* cs = d.get_colorsel ();
		return Zedor2ezu::gdk_color_to_rgba (previous ? cs->get_previous_color () : cs->get_current_color ());
	};

	EXPECT_EQ (e.color_dialog (), nullptr);
	e.context_menu (nullptr);
	ASSERT_TRUE (activate_item (e.menu (), { "Color..." }));
	e.menu ()->popdown ();
	VelmorColorDialog* d = e.color_dialog ();
	ASSERT_NE (d, nullptr) << "the dialog was not kept (or not made)";
	EXPECT_TRUE (program_fixture::wait_for ([&] { return d->get_mapped (); }, 3000));
	EXPECT_FALSE (d->get_modal ());
	EXPECT_EQ (d->get_title (), "Set Trigger Color");
	EXPECT_EQ (shown (*d, false), red);
	EXPECT_EQ (shown (*d, true), red);
	d->get_colorsel ()->set_current_color (Zedor2ezu::gdk_color_from_rgba (green));
	d->response (Gtk::RESPONSE_OK);
	EXPECT_EQ (box->trigger (0)->color (), green);
	EXPECT_FALSE (d->get_visible ());

	struct Case {
		const char* what;
		VELMOR::TriggerReference bound;
		bool kept;
		uint32_t shows;
	} const cases[] = {
		{ "another filled slot", VELMOR::TriggerReference (box, 1), true, blue },
		{ "its own slot again", VELMOR::TriggerReference (box, 0), true, green },
		{ "no slot", VELMOR::TriggerReference (), false, 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		if (!e.color_dialog ()) {
			e.choose_color (nullptr);
		}
		e.set_trigger (c.bound);
		ASSERT_EQ (e.color_dialog () != nullptr, c.kept);
		if (c.kept) {
			EXPECT_EQ (e.color_dialog (), d) << "the same dialog";
			EXPECT_EQ (shown (*d, false), c.shows);
			EXPECT_EQ (shown (*d, true), c.shows);
		}
	}
	e.set_trigger (VELMOR::TriggerReference (box, 0));
	/* Cancel gives no colour */
	e.choose_color (nullptr);
	ASSERT_NE (e.color_dialog (), nullptr);
	e.color_dialog ()->get_colorsel ()->set_current_color (Zedor2ezu::gdk_color_from_rgba (blue));
	e.color_dialog ()->response (Gtk::RESPONSE_CANCEL);
	EXPECT_EQ (box->trigger (0)->color (), green);
	EXPECT_FALSE (e.color_dialog ()->get_visible ());

	/* the slot's properties: their own dialog, over the page's window */
	PublicEditor::instance ()->get_selection ().set (box->trigger (1));
	program_fixture::iterate_for (50);
	SlotPropertiesBox& p = page ()->slot_properties ();
	ASSERT_EQ (p.trigger (), box->trigger (1));
	p.color_button ().signal_clicked ();
	ASSERT_NE (p.color_dialog (), nullptr);
	EXPECT_NE (p.color_dialog (), e.color_dialog ());
	EXPECT_EQ (shown (*p.color_dialog (), false), blue);
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (p.get_toplevel ());
	ASSERT_NE (top, nullptr);
	EXPECT_EQ (p.color_dialog ()->get_transient_for (), top);
	p.color_dialog ()->response (Gtk::RESPONSE_CANCEL);
	PublicEditor::instance ()->get_selection ().clear ();
	program_fixture::iterate_for (20);
	session->remove_route (t);
	program_fixture::iterate_for (50);
}

/* The regions selected in the editor go into a slot and the ones after it,
 * one each, in the selection's order; with none selected nothing changes. */
TEST_F (CuePage, SelectedRegionsFillASlotAndTheSlotsAfterIt)
{
	std::shared_ptr<VELMOR::AudioTrack> t = cue_track ("from-selection");
	std::shared_ptr<VELMOR::TriggerBox> box = t->triggerbox ();
	ASSERT_EQ (box->set_from_path (15, wav ("from-selection.wav", 19200)), 0);
	std::shared_ptr<VELMOR::Region> clip = box->trigger (15)->region ();
	ASSERT_TRUE (clip);
	std::vector<std::shared_ptr<VELMOR::Region>> on_track;
	for (const char* name : { "first", "second" }) {
		std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (std::shared_ptr<VELMOR::Region const> (clip), true);
		ASSERT_TRUE (r);
		r->set_name (name);
		t->playlist ()->add_region (r, Temporal::timepos_t ((samplepos_t) (48000 * (1 + 2 * on_track.size ()))));
		on_track.push_back (r);
	}
	show_page ();

	RouteTimeAxisView* row = nullptr;
	for (TimeAxisView* v : PublicEditor::instance ()->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (v);
		if (rtv && rtv->route () == t) {
			row = rtv;
		}
	}
	ASSERT_NE (row, nullptr);
	auto view_of = [&] (std::shared_ptr<VELMOR::Region> const& r) -> RegionView* {
		for (RegionView* rv : row->view ()->region_views ()) {
			if (rv->region () == r) {
				return rv;
			}
		}
		return nullptr;
	};
	ASSERT_TRUE (program_fixture::wait_for ([&] { return view_of (on_track[0]) && view_of (on_track[1]); }, 5000));
	/* selected the later one first */
	RegionSelection rs;
	rs.push_back (view_of (on_track[1]));
	rs.push_back (view_of (on_track[0]));
	Selection& sel = PublicEditor::instance ()->get_selection ();
	sel.set (rs);
	ASSERT_EQ (sel.regions.size (), 2u);
	ASSERT_EQ (sel.regions.front ()->region (), on_track[1]);

	TriggerStrip* s = strip_of (t);
	ASSERT_NE (s, nullptr);
	s->entries ()[3]->set_from_selection ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return box->trigger (3)->has_data () && box->trigger (4)->has_data (); }, 3000));
	EXPECT_EQ (box->trigger (3)->name (), "second");
	EXPECT_EQ (box->trigger (4)->name (), "first");
	for (uint32_t n : { 2u, 5u }) {
		EXPECT_FALSE (box->trigger (n)->has_data ()) << "slot " << n;
	}
	EXPECT_EQ (t->playlist ()->n_regions (), 2u) << "the track keeps its regions";

	/* none selected: nothing */
	sel.clear ();
	program_fixture::iterate_for (20);
	s->entries ()[6]->set_from_selection ();
	program_fixture::iterate_for (50);
	EXPECT_FALSE (box->trigger (6)->has_data ());
	session->remove_route (t);
	program_fixture::iterate_for (50);
}
