/* The note-velocity lane of MIDI tracks: made with the row and hidden,
 * shown from the automation menu, one lollipop per note as tall as its
 * velocity; a lollipop dragged sets the velocities of the selected notes,
 * a line drawn over the lollipops those of the notes it crosses, a band
 * selects notes by velocity; each edit one undo step. The lane's
 * visibility comes back with the session. */

#include <cmath>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/radiomenuitem.h>

#include "noktal/note.h"
#include "temporal/beats.h"

#include "velmor/control/automation_control.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/backend/audioengine.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/lollipop.h"
#include "canvas/rectangle.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/midi_tools/midi_tools_panel.h"
#include "editing/context/selection.h"
#include "editing/notes/hit.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/note_base.h"
#include "editing/drags/velocity_drags.h"
#include "editing/velocity/velocity_ghost_region.h"
#include "editing/drags/verbose_cursor.h"

#include "../../common/program_fixture.h"
#include "../editor_test_util.h"
#include "../midi_test_util.h"

using namespace Temporal;
using VELMOR::MidiModel;
using VelmorCanvas::Duple;

namespace {

using editor_test::editor;
using midi_test::midi_row_of;

struct NoteSpec {
	Beats time;
	int pitch;
	int velocity;
};

/* ---- synthetic pointer events in the canvas window's coordinates */

guint32 event_time = 1000;

void
button (GdkEventType type, Duple const& w, guint state = 0)
{
	editor_test::canvas_pointer (type, w, state, event_time, 500);
}

void
motion (Duple const& w, guint state = 0)
{
	editor_test::canvas_pointer (GDK_MOTION_NOTIFY, w, state, event_time);
}

/* moves in steps of a few pixels, as a hand does */
void
drag (Duple const& from, Duple const& to)
{
	button (GDK_BUTTON_PRESS, from);
	const int steps = std::max (4, (int) (std::fabs (to.x - from.x) / 3.0));
	for (int i = 1; i <= steps; ++i) {
		motion (Duple (from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps));
	}
	button (GDK_BUTTON_RELEASE, to);
}

class VelocityLaneTest : public midi_test::KeysProgramTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (start_suite ("praxel-velocity", "praxel-velocity-test"));
	}

	AutomationTimeAxisView* vlane = nullptr;

	void SetUp () override
	{
		ASSERT_NO_FATAL_FAILURE (take_keys_row ());
		ASSERT_TRUE (row->velocity_lane ());
		vlane = row->velocity_lane ().get ();
		ASSERT_TRUE (clear_track ());
		editor ()->set_mouse_mode (Editing::MouseObject);
		editor ()->set_snap_mode (Editing::SnapOff);
		program_fixture::iterate_for (50);
	}

	void show_lane ()
	{
		row->create_velocity_automation_child (Noktal::Parameter (VELMOR::MidiVelocityAutomation, 0, 0), true);
		ASSERT_TRUE (program_fixture::wait_for ([this] { return !vlane->hidden (); }, 5000));
		vlane->set_height (127);
		editor ()->ensure_time_axis_view_is_visible (*vlane, false);
		ASSERT_TRUE (program_fixture::wait_for ([] { return !editor ()->pending_idle_work (); }, 3000));
		program_fixture::iterate_for (100);
	}

	std::shared_ptr<VELMOR::MidiRegion> add_region (std::vector<NoteSpec> const& notes, samplepos_t at)
	{
		std::vector<midi_test::NoteSpec> specs;
		for (NoteSpec const& n : notes) {
			specs.push_back ({ 0, n.time, Beats (0, 480), n.pitch, n.velocity });
		}
		std::shared_ptr<VELMOR::MidiRegion> r = midi_test::add_notes_region (*session, *track, specs, at, Beats (8, 0));
		EXPECT_TRUE (program_fixture::wait_for ([this, r] { return view_of (r) != nullptr; }, 5000));
		program_fixture::iterate_for (50);
		return r;
	}

	VelocityGhostRegion* ghost_of (MidiRegionView* mrv) const
	{
		for (GhostRegion* g : mrv->get_ghosts ()) {
			if (&g->trackview == vlane) {
				return dynamic_cast<VelocityGhostRegion*> (g);
			}
		}
		return nullptr;
	}

	/* the velocities of the region's notes by pitch */
	static std::map<int, int> velocities (std::shared_ptr<VELMOR::MidiRegion> const& r)
	{
		std::map<int, int> v;
		std::shared_ptr<MidiModel> m = r->model ();
		auto lm = m->read_lock ();
		for (auto const& n : m->notes ()) {
			v[n->note ()] = n->velocity ();
		}
		return v;
	}

	/* the top of a note's lollipop, in the canvas window */
	static Duple lolli_top (VelocityGhostRegion* g, NoteBase* nb)
	{
		GhostEvent* gev = g->find (nb);
		EXPECT_TRUE (gev);
		return gev ? gev->item->item_to_window (gev->item->top ()) : Duple ();
	}

	/* a point of the ghost's base: canvas x, height from its top */
	static Duple on_base (VelocityGhostRegion* g, double canvas_x, double y)
	{
		const VelmorCanvas::Rect r = g->base_rect->item_to_canvas (g->base_rect->get ());
		return g->base_rect->item_to_window (g->base_rect->canvas_to_item (Duple (canvas_x, r.y0 + y)));
	}
};


} // namespace

/* The engine gives every MIDI track the parameter; the row makes its lane
 * hidden, with a header of its name alone and a menu of the two modes and
 * Hide; the automation menu's "Velocity" item shows it. */
TEST_F (VelocityLaneTest, LaneOfTheTrackParameterHiddenUntilShown)
{
	std::shared_ptr<VELMOR::AutomationControl> c = track->velocity_control ();
	ASSERT_TRUE (c);
	EXPECT_EQ (c->parameter (), Noktal::Parameter (VELMOR::MidiVelocityAutomation, 0, 0));
	EXPECT_FLOAT_EQ (c->desc ().upper, 127.0f);
	EXPECT_EQ (track->describe_parameter (c->parameter ()), "Velocity");

	EXPECT_EQ (vlane->parameter (), c->parameter ());
	EXPECT_EQ (vlane->control (), c);
	EXPECT_EQ (vlane->name (), "Velocity");
	EXPECT_FALSE (vlane->marked_for_display ());
	EXPECT_FALSE (vlane->automation_view ()) << "the lane draws ghosts, not region lines";
	EXPECT_EQ (vlane->velocity_mode (), AutomationTimeAxisView::VelocityModeLollipops);
	EXPECT_FALSE (vlane->show_automation_controls ());
	EXPECT_FALSE (vlane->controller ());
	EXPECT_FALSE (vlane->auto_mode_selector ().get_parent ());
	/* the row's other lanes keep their controls */
	EXPECT_TRUE (row->gain_automation_row ()->show_automation_controls ());
	EXPECT_TRUE (row->gain_automation_row ()->auto_mode_selector ().get_parent ());

	vlane->build_display_menu ();
	std::vector<std::string> labels;
	for (Gtk::MenuItem& i : vlane->display_menu_widget ()->items ()) {
		labels.push_back (i.get_child () ? static_cast<Gtk::Label*> (i.get_child ())->get_text () : "-");
	}
	EXPECT_EQ (labels, (std::vector<std::string> { "Lollipops", "Line", "-", "Hide", "-" }));

	/* the row's automation menu has the item; toggling it shows the lane */
	Gtk::Menu menu;
	row->add_automation_menu_items (menu);
	Gtk::CheckMenuItem* item = nullptr;
	for (Gtk::MenuItem& i : menu.items ()) {
		Gtk::Label* l = i.get_child () ? dynamic_cast<Gtk::Label*> (i.get_child ()) : nullptr;
		if (l && l->get_text () == "Velocity") {
			item = dynamic_cast<Gtk::CheckMenuItem*> (&i);
		}
	}
	ASSERT_TRUE (item);
	EXPECT_FALSE (item->get_active ());
	item->set_active (true);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return !vlane->hidden (); }, 5000));
	EXPECT_TRUE (vlane->marked_for_display ());

	/* "Line" hides the lollipops; "Lollipops" brings them back on top */
	vlane->set_velocity_mode (AutomationTimeAxisView::VelocityModeLine);
	EXPECT_FALSE (vlane->ghost_display ()->visible ());
	EXPECT_TRUE (vlane->show_automation_controls ());
	vlane->set_velocity_mode (AutomationTimeAxisView::VelocityModeLollipops);
	EXPECT_TRUE (vlane->ghost_display ()->visible ());

	vlane->hide_clicked ();
	EXPECT_FALSE (vlane->marked_for_display ());
}

/* One lollipop per note, at the note's x, standing on the base's bottom,
 * as long as velocity / 127 of the base's height. */
TEST_F (VelocityLaneTest, OneLollipopPerNoteAsTallAsItsVelocity)
{
	show_lane ();
	const std::vector<NoteSpec> notes = { { Beats (0, 0), 60, 1 }, { Beats (1, 0), 62, 32 }, { Beats (2, 0), 64, 64 }, { Beats (3, 0), 65, 100 }, { Beats (4, 0), 67, 127 } };
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (notes, session->sample_rate ());
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	VelocityGhostRegion* g = ghost_of (mrv);
	ASSERT_TRUE (g) << "the velocity lane shows a lollipop ghost of the region";
	ASSERT_EQ (g->n_lollipops (), notes.size ());
	EXPECT_EQ (g->n_events (), 0u) << "no note bars on the velocity lane";

	const VelmorCanvas::Rect base = g->base_rect->get ();
	const double h = base.height ();
	ASSERT_GT (h, 50.0);
	for (NoteSpec const& n : notes) {
		NoteBase* nb = item_of_pitch (mrv, n.pitch);
		ASSERT_TRUE (nb);
		GhostEvent* gev = g->find (nb);
		ASSERT_TRUE (gev) << n.pitch;
		EXPECT_TRUE (gev->item->visible ());
		EXPECT_DOUBLE_EQ (gev->item->length (), h * n.velocity / 127.0) << n.pitch;
		EXPECT_DOUBLE_EQ (gev->item->top ().y, base.y1 - gev->item->length ()) << n.pitch;
		/* the stick stands at the note's start on the canvas */
		const double note_x = nb->item ()->parent ()->item_to_canvas (Duple (nb->x0 (), 0)).x;
		EXPECT_DOUBLE_EQ (gev->item->item_to_canvas (gev->item->top ()).x, note_x) << n.pitch;
		EXPECT_EQ (gev->item->get_data ("notebase"), nb);
		/* the head is filled with the note's colour */
		EXPECT_TRUE (gev->item->fill ()) << n.pitch;
		EXPECT_EQ (gev->item->fill_color (), nb->base_color ()) << n.pitch;
	}

	/* the sticks follow the notes through zoom steps */
	for (bool out : { true, false, false }) {
		const double spp = mrv->get_samples_per_pixel ();
		editor ()->temporal_zoom_step (out);
		ASSERT_TRUE (program_fixture::wait_for ([mrv, spp] { return mrv->get_samples_per_pixel () != spp; }, 5000)) << out;
		for (NoteSpec const& n : notes) {
			NoteBase* nb = item_of_pitch (mrv, n.pitch);
			GhostEvent* gev = g->find (nb);
			ASSERT_TRUE (gev) << n.pitch;
			const double note_x = nb->item ()->parent ()->item_to_canvas (Duple (nb->x0 (), 0)).x;
			EXPECT_DOUBLE_EQ (gev->item->item_to_canvas (gev->item->top ()).x, note_x) << n.pitch << (out ? " out" : " in");
		}
	}

	/* the heights follow the lane's height */
	vlane->set_height (200);
	program_fixture::iterate_for (50);
	const double h2 = g->base_rect->get ().height ();
	EXPECT_NE (h2, h);
	GhostEvent* top = g->find (item_of_pitch (mrv, 67));
	EXPECT_DOUBLE_EQ (top->item->length (), h2);

	/* heights read back as velocities, clamped at both ends */
	const struct {
		double y;
		int v;
	} cases[] = { { 0, 127 }, { h2, 0 }, { -5, 127 }, { h2 + 20, 0 }, { h2 / 2, (int) std::floor (127 - (h2 / 2) * 127 / h2) } };
	for (auto const& c : cases) {
		EXPECT_EQ (g->y_position_to_velocity (c.y), c.v) << c.y;
	}

	/* an edit of a velocity redraws its lollipop */
	mrv->start_note_diff_command ("velocity");
	mrv->change_note_velocity (item_of_pitch (mrv, 62), 90);
	mrv->apply_note_diff ();
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		GhostEvent* gev = g->find (item_of_pitch (mrv, 62));
		return gev && std::fabs (gev->item->length () - h2 * 90 / 127.0) < 1e-9;
	}, 5000));
}

/* A percussive hit's lollipop stands at the middle of its diamond. */
TEST_F (VelocityLaneTest, HitLollipopStandsAtTheMiddleOfTheHit)
{
	show_lane ();
	lane->set_note_mode (VELMOR::Percussive);
	program_fixture::iterate_for (50);
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { Beats (1, 0), 38, 90 }, { Beats (2, 0), 42, 45 } }, session->sample_rate ());
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	VelocityGhostRegion* g = ghost_of (mrv);
	ASSERT_TRUE (g);
	const double h = g->base_rect->get ().height ();
	for (int pitch : { 38, 42 }) {
		NoteBase* nb = item_of_pitch (mrv, pitch);
		ASSERT_TRUE (nb);
		ASSERT_TRUE (dynamic_cast<Hit*> (nb)) << "percussive notes are drawn as hits";
		GhostEvent* gev = g->find (nb);
		ASSERT_TRUE (gev);
		EXPECT_TRUE (gev->is_hit);
		const double mid = nb->item ()->parent ()->item_to_canvas (Duple (nb->x0 () + (nb->x1 () - nb->x0 ()) * 0.5, 0)).x;
		EXPECT_DOUBLE_EQ (gev->item->item_to_canvas (gev->item->top ()).x, mid) << pitch;
		EXPECT_DOUBLE_EQ (gev->item->length (), h * nb->note ()->velocity () / 127.0) << pitch;
	}
	lane->set_note_mode (VELMOR::Sustained);
	program_fixture::iterate_for (50);
}

/* The verbose cursor's text while a lollipop is dragged. */
TEST (VelocityDisplayText, NewVelocityAndItsChange)
{
	const struct {
		int now;
		int stored;
		const char* text;
	} cases[] = { { 80, 60, "Velocity 80 (+20)" }, { 60, 60, "Velocity 60" }, { 40, 60, "Velocity 40 (-20)" }, { 127, 0, "Velocity 127 (+127)" }, { 0, 127, "Velocity 0 (-127)" } };
	for (auto const& c : cases) {
		EXPECT_EQ (VelocityDisplay::velocity_text (c.now, c.stored), c.text);
	}
}

/* A lane's header shows its table with its selector, name and hide button
 * from the normal height up, grown back to it as well as made at it, and
 * hides the whole table between the small and the normal height; a height
 * asked for below the small one changes nothing, shown or hidden. The
 * velocity lane never shows a selector. */
TEST_F (VelocityLaneTest, HeaderFollowsTheLaneHeight)
{
	show_lane ();
	std::shared_ptr<AutomationTimeAxisView> fader = row->gain_automation_row ();
	row->show_gain_automation (true);
	program_fixture::iterate_for (50);
	const uint32_t small = TimeAxisView::preset_height (TimeAxisView::HeightSmall);
	const uint32_t normal = TimeAxisView::preset_height (TimeAxisView::HeightNormal);
	ASSERT_LT (1u, small);
	ASSERT_LT (small, normal);
	struct Case {
		uint32_t h;
		bool table;
		bool shown;
	} const cases[] = { { normal, true, true }, { small, false, false }, { normal - 1, false, false }, { normal + 40, true, true }, { small - 1, true, true }, { normal - 1, false, false }, { small - 1, false, false } };
	for (Case const& c : cases) {
		for (AutomationTimeAxisView* lane : { fader.get (), vlane }) {
			lane->set_height (c.h);
			EXPECT_EQ (c.table, lane->get_controls_table ().get_visible ()) << lane->name () << " at " << c.h;
			EXPECT_EQ (c.shown, lane->name_label.get_visible ()) << lane->name () << " at " << c.h;
			EXPECT_EQ (c.shown, lane->hide_button ().get_visible ()) << lane->name () << " at " << c.h;
		}
		EXPECT_EQ (c.shown, fader->auto_mode_selector ().get_visible ()) << c.h;
		EXPECT_FALSE (vlane->auto_mode_selector ().get_visible ()) << c.h;
	}
	row->show_gain_automation (false);
	vlane->set_height (127);
}

/* The velocity lane's header in lollipops: the hide button at its head,
 * the name beside it on the top row, nothing else. */
TEST_F (VelocityLaneTest, LollipopHeaderIsTheHideButtonAndTheName)
{
	show_lane ();
	Gtk::Table& t = vlane->get_controls_table ();
	ASSERT_EQ (AutomationTimeAxisView::VelocityModeLollipops, vlane->velocity_mode ());
	ASSERT_EQ (&t, vlane->hide_button ().get_parent ());
	ASSERT_EQ (&t, vlane->name_label.get_parent ());
	EXPECT_EQ (2u, t.get_children ().size ());
	guint l = 0, r = 0, top = 0, bottom = 0, xpad = 0;
	GtkAttachOptions xo, yo;
	gtk_container_child_get (GTK_CONTAINER (t.gobj ()), GTK_WIDGET (vlane->name_label.gobj ()), "left-attach", &l, "right-attach", &r, "top-attach", &top,
	                         "bottom-attach", &bottom, "x-options", &xo, "y-options", &yo, "x-padding", &xpad, nullptr);
	EXPECT_EQ (3u, l);
	EXPECT_EQ (4u, r);
	EXPECT_EQ (0u, top);
	EXPECT_EQ (1u, bottom);
	EXPECT_EQ (Gtk::EXPAND | Gtk::FILL, (int) xo);
	EXPECT_EQ (Gtk::EXPAND | Gtk::FILL, (int) yo);
	EXPECT_EQ (2u, xpad);
	gtk_container_child_get (GTK_CONTAINER (t.gobj ()), GTK_WIDGET (vlane->hide_button ().gobj ()), "left-attach", &l, "right-attach", &r, "top-attach", &top,
	                         "bottom-attach", &bottom, nullptr);
	EXPECT_EQ (1u, l);
	EXPECT_EQ (2u, r);
	EXPECT_EQ (0u, top);
	EXPECT_EQ (1u, bottom);
}

/* A lollipop dragged up raises its note's velocity and, by the same amount,
 * the other selected notes'; the unselected keep theirs. One undo step,
 * and undo restores every velocity. */
TEST_F (VelocityLaneTest, DraggedLollipopMovesTheSelectedNotesOneUndoStep)
{
	show_lane ();
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { Beats (0, 0), 60, 40 }, { Beats (2, 0), 62, 60 }, { Beats (4, 0), 64, 80 } }, session->sample_rate ());
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	VelocityGhostRegion* g = ghost_of (mrv);
	ASSERT_TRUE (g);
	const std::map<int, int> before = velocities (r);

	mrv->note_selected (item_of_pitch (mrv, 62), false);
	mrv->note_selected (item_of_pitch (mrv, 64), true);
	ASSERT_EQ (mrv->selection ().size (), 2u);
	/* selected notes' sticks carry the selection colour, the others black */
	EXPECT_EQ (g->find (item_of_pitch (mrv, 64))->item->outline_color (), UIConfiguration::instance ().color ("midi note selected outline"));
	EXPECT_EQ (g->find (item_of_pitch (mrv, 60))->item->outline_color (), 0x000000ffu);

	const uint32_t depth = session->undo_depth ();
	const double h = g->base_rect->get ().height ();
	const Duple from = lolli_top (g, item_of_pitch (mrv, 62));
	const double up = 25;
	button (GDK_BUTTON_PRESS, from);
	ASSERT_TRUE (editor ()->drags ()->active ());
	ASSERT_TRUE (dynamic_cast<LollipopDrag*> (editor ()->drags ()->drags ().front ()));
	for (int i = 1; i <= 5; ++i) {
		motion (Duple (from.x, from.y - up * i / 5));
	}
	/* while dragging, only the drawing moves; the verbose cursor tells the
	 * dragged note's velocity and its change */
	const int expected_62 = (int) std::floor (127.0 - ((h - 60 * h / 127.0) - up) * 127.0 / h);
	EXPECT_EQ (velocities (r), before);
	ASSERT_TRUE (editor ()->drags ()->verbose_cursor ());
	EXPECT_TRUE (editor ()->drags ()->verbose_cursor ()->visible ());
	EXPECT_EQ (editor ()->drags ()->verbose_cursor ()->text (), VelocityDisplay::velocity_text (expected_62, 60));
	button (GDK_BUTTON_RELEASE, Duple (from.x, from.y - up));
	EXPECT_FALSE (editor ()->drags ()->active ());

	/* the dragged note's new velocity is that of its lollipop's new height */
	ASSERT_TRUE (program_fixture::wait_for ([&] { return velocities (r)[62] != 60; }, 5000));
	std::map<int, int> after = velocities (r);
	EXPECT_NEAR (after[62], expected_62, 1);
	EXPECT_GT (after[62], 60);
	EXPECT_EQ (after[64] - 80, after[62] - 60) << "the other selected note moves by the same amount";
	EXPECT_EQ (after[60], 40) << "an unselected note keeps its velocity";
	EXPECT_EQ (session->undo_depth (), depth + 1);

	/* the lollipops show the stored velocities again */
	GhostEvent* gev = g->find (item_of_pitch (mrv, 64));
	ASSERT_TRUE (gev);
	EXPECT_NEAR (gev->item->length (), h * after[64] / 127.0, 1e-9);

	session->undo (1);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return velocities (r) == before; }, 5000));
	EXPECT_EQ (session->undo_depth (), depth);

	/* an aborted drag changes nothing and puts the lollipops back */
	const Duple again = lolli_top (g, item_of_pitch (mrv, 62));
	button (GDK_BUTTON_PRESS, again);
	ASSERT_TRUE (editor ()->drags ()->active ());
	for (int i = 1; i <= 5; ++i) {
		motion (Duple (again.x, again.y + 30 * i / 5));
	}
	EXPECT_LT (g->find (item_of_pitch (mrv, 62))->item->length (), h * 60 / 127.0 - 20);
	editor ()->drags ()->abort ();
	EXPECT_FALSE (editor ()->drags ()->active ());
	program_fixture::iterate_for (50);
	EXPECT_EQ (velocities (r), before);
	EXPECT_EQ (session->undo_depth (), depth);
	EXPECT_DOUBLE_EQ (g->find (item_of_pitch (mrv, 62))->item->length (), h * 60 / 127.0);
	EXPECT_DOUBLE_EQ (g->find (item_of_pitch (mrv, 64))->item->length (), h * 80 / 127.0);
}

/* With the draw tool, a line over the lollipops gives every note it
 * crosses the velocity of the line's height there; the notes beyond its
 * ends keep theirs. One undo step. */
TEST_F (VelocityLaneTest, DrawnLineSetsTheVelocitiesOfTheNotesItCrosses)
{
	show_lane ();
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { Beats (0, 0), 60, 20 }, { Beats (2, 0), 62, 30 }, { Beats (3, 0), 64, 40 }, { Beats (4, 0), 65, 50 }, { Beats (6, 0), 67, 60 } },
	                                                    session->sample_rate ());
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	VelocityGhostRegion* g = ghost_of (mrv);
	ASSERT_TRUE (g);
	editor ()->set_mouse_mode (Editing::MouseDraw);
	editor ()->set_snap_mode (Editing::SnapOff);
	program_fixture::iterate_for (50);
	const uint32_t depth = session->undo_depth ();

	auto canvas_x = [&] (int pitch) {
		NoteBase* nb = item_of_pitch (mrv, pitch);
		return nb->item ()->parent ()->item_to_canvas (Duple (nb->x0 (), 0)).x;
	};
	/* a level line a quarter down the lane, from between the first and the
	 * second note to between the fourth and the fifth */
	const double h = g->base_rect->get ().height ();
	const double y = std::floor (h / 4);
	const double x0 = (canvas_x (60) + canvas_x (62)) / 2;
	const double x1 = (canvas_x (65) + canvas_x (67)) / 2;
	ASSERT_GT (canvas_x (62) - x0, 10.0) << "the line starts away from any lollipop";
	const Duple from = on_base (g, x0, y);
	const Duple to = on_base (g, x1, y);
	button (GDK_BUTTON_PRESS, from);
	ASSERT_TRUE (editor ()->drags ()->active ());
	ASSERT_TRUE (dynamic_cast<VelocityLineDrag*> (editor ()->drags ()->drags ().front ()));
	const int steps = (int) ((to.x - from.x) / 3);
	for (int i = 1; i <= steps; ++i) {
		motion (Duple (from.x + (to.x - from.x) * i / steps, from.y));
	}
	motion (to);
	button (GDK_BUTTON_RELEASE, to);

	const int v = g->y_position_to_velocity (y);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return velocities (r)[62] == v; }, 5000));
	const std::map<int, int> want = { { 60, 20 }, { 62, v }, { 64, v }, { 65, v }, { 67, 60 } };
	EXPECT_EQ (velocities (r), want);
	EXPECT_EQ (session->undo_depth (), depth + 1);
	session->undo (1);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return velocities (r)[62] == 30; }, 5000));
	const std::map<int, int> back = { { 60, 20 }, { 62, 30 }, { 64, 40 }, { 65, 50 }, { 67, 60 } };
	EXPECT_EQ (velocities (r), back);
	editor ()->set_mouse_mode (Editing::MouseObject);
}

/* A band swept over the lane selects the notes that start inside it and
 * whose velocity lies in its height. */
TEST_F (VelocityLaneTest, BandSelectsNotesByVelocity)
{
	show_lane ();
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { Beats (1, 0), 60, 20 }, { Beats (2, 0), 62, 100 }, { Beats (3, 0), 64, 120 }, { Beats (6, 0), 65, 110 } },
	                                                    session->sample_rate ());
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	VelocityGhostRegion* g = ghost_of (mrv);
	ASSERT_TRUE (g);
	auto canvas_x = [&] (int pitch) {
		NoteBase* nb = item_of_pitch (mrv, pitch);
		return nb->item ()->parent ()->item_to_canvas (Duple (nb->x0 (), 0)).x;
	};
	const double h = g->base_rect->get ().height ();
	/* velocities from about 50 to 127, the first three notes' time */
	const Duple from = on_base (g, canvas_x (60) - 5, 2);
	const Duple to = on_base (g, canvas_x (64) + 5, h - 50 * h / 127.0);
	button (GDK_BUTTON_PRESS, from);
	ASSERT_TRUE (editor ()->drags ()->active ());
	ASSERT_TRUE (dynamic_cast<MidiLollipopsSelectDrag*> (editor ()->drags ()->drags ().front ()));
	for (int i = 1; i <= 8; ++i) {
		motion (Duple (from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8));
	}
	button (GDK_BUTTON_RELEASE, to);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return mrv->selection ().size () == 2; }, 5000));
	std::set<int> picked;
	for (NoteBase* nb : mrv->selection ()) {
		picked.insert (nb->note ()->note ());
	}
	EXPECT_EQ (picked, (std::set<int> { 62, 64 }));
	mrv->clear_note_selection_and_report ();
}

/* A note that becomes selected brings its lollipop to the front; one that
 * stops being selected leaves the stacking as it was. */
TEST_F (VelocityLaneTest, SelectedLollipopComesToTheFrontAndStaysOnDeselect)
{
	show_lane ();
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { Beats (1, 0), 60, 20 }, { Beats (2, 0), 62, 100 }, { Beats (3, 0), 64, 120 } }, session->sample_rate ());
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	VelocityGhostRegion* g = ghost_of (mrv);
	ASSERT_TRUE (g);
	ASSERT_TRUE (program_fixture::wait_for ([g] { return g->n_lollipops () == 3; }, 5000));
	NoteBase* n60 = item_of_pitch (mrv, 60);
	NoteBase* n62 = item_of_pitch (mrv, 62);
	ASSERT_TRUE (n60 && n62);
	GhostEvent* g60 = g->find (n60);
	GhostEvent* g62 = g->find (n62);
	ASSERT_TRUE (g60 && g62);
	ASSERT_TRUE (g60->item->parent ());
	auto stacking = [&] { return g60->item->parent ()->items (); };
	/* the base says which ghost it is and which display handles its events,
	 * each under a key of its own */
	EXPECT_EQ (static_cast<void*> (static_cast<GhostRegion*> (g)), g->base_rect->get_data ("ghostregionview"));
	EXPECT_EQ (static_cast<void*> (static_cast<VelocityDisplay*> (g)), g->base_rect->get_data ("velocitydisplay"));
	EXPECT_EQ (static_cast<void*> (static_cast<VelocityDisplay*> (g)), g60->item->get_data ("velocitydisplay"));

	mrv->clear_note_selection_and_report ();
	mrv->add_to_selection (n60);
	EXPECT_EQ (g60->item, stacking ().back ()) << "a selected note's lollipop is on top";
	mrv->add_to_selection (n62);
	EXPECT_EQ (g62->item, stacking ().back ());
	const std::list<VelmorCanvas::Item*> before = stacking ();
	mrv->remove_from_selection (n60);
	EXPECT_EQ (before, stacking ()) << "a deselected lollipop was raised";
	mrv->clear_note_selection_and_report ();
	EXPECT_EQ (before, stacking ()) << "clearing the selection raised lollipops";
}

/* The editor's region selection reaches the velocity lane: the ghost of a
 * selected region is framed in the selection colour, the others are not,
 * as regions are set, added, toggled off and cleared; a lane shown while a
 * region is selected starts out with that region's ghost selected. */
TEST_F (VelocityLaneTest, GhostsFollowTheRegionSelection)
{
	show_lane ();
	std::shared_ptr<VELMOR::MidiRegion> ra = add_region ({ { Beats (0, 0), 60, 40 }, { Beats (2, 0), 62, 90 } }, session->sample_rate ());
	std::shared_ptr<VELMOR::MidiRegion> rb = add_region ({ { Beats (1, 0), 64, 70 } }, session->sample_rate () * 12);
	MidiRegionView* a = view_of (ra);
	MidiRegionView* b = view_of (rb);
	ASSERT_TRUE (a && b);
	VelocityGhostRegion* ga = ghost_of (a);
	VelocityGhostRegion* gb = ghost_of (b);
	ASSERT_TRUE (ga && gb);
	Selection& sel = editor ()->get_selection ();
	sel.clear_regions ();
	program_fixture::iterate_for (20);

	const uint32_t framed = UIConfiguration::instance ().color ("selected region base");
	auto shown_selected = [framed] (VelocityGhostRegion* g) {
		return g->base_rect->outline () && g->base_rect->outline_color () == framed && g->base_rect->outline_what () == VelmorCanvas::Rectangle::ALL;
	};
	struct Step {
		const char* what;
		std::function<void ()> act;
		bool a, b;
	};
	const Step steps[] = {
		{ "nothing selected", [] {}, false, false },
		{ "set a", [&] { sel.set (a); }, true, false },
		{ "add b", [&] { sel.add (b); }, true, true },
		{ "toggle a off", [&] { sel.toggle (a); }, false, true },
		{ "set a again", [&] { sel.set (a); }, true, false },
		{ "clear", [&] { sel.clear_regions (); }, false, false },
	};
	for (Step const& s : steps) {
		s.act ();
		program_fixture::iterate_for (20);
		EXPECT_EQ (ga->selected (), s.a) << s.what;
		EXPECT_EQ (gb->selected (), s.b) << s.what;
		EXPECT_EQ (shown_selected (ga), s.a) << s.what;
		EXPECT_EQ (shown_selected (gb), s.b) << s.what;
		/* the region views themselves agree */
		EXPECT_EQ (a->selected (), s.a) << s.what;
		EXPECT_EQ (b->selected (), s.b) << s.what;
	}

	/* a theme change redraws the ghosts without losing the frame */
	sel.set (b);
	program_fixture::iterate_for (20);
	ga->set_colors ();
	gb->set_colors ();
	EXPECT_FALSE (shown_selected (ga));
	EXPECT_TRUE (shown_selected (gb));

	/* hidden and shown again, the lane's new ghosts know the selection */
	vlane->hide_clicked ();
	program_fixture::iterate_for (50);
	show_lane ();
	gb = ghost_of (b);
	ga = ghost_of (a);
	ASSERT_TRUE (ga && gb);
	EXPECT_TRUE (gb->selected ());
	EXPECT_FALSE (ga->selected ());
	EXPECT_TRUE (shown_selected (gb));
	sel.clear_regions ();
	program_fixture::iterate_for (20);
	EXPECT_FALSE (gb->selected ());
}

/* Last: the lane shown is shown again after the session is closed and
 * opened; its notes' lollipops with it. */
TEST_F (VelocityLaneTest, ZShownLaneComesBackWithTheSession)
{
	show_lane ();
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { Beats (0, 0), 60, 33 }, { Beats (2, 0), 62, 99 } }, session->sample_rate ());
	ASSERT_TRUE (view_of (r));
	/* the region shown in the MIDI tools goes with the session */
	editor ()->get_selection ().set (view_of (r));
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->midi_tools ().region_editor () != nullptr; }, 5000));
	ASSERT_EQ (0, session->save_state (""));
	const std::string path = session->path ();
	const std::string name = session->name ();
	r.reset ();
	track.reset ();
	app->unload_session (false, true);
	EXPECT_EQ (nullptr, editor ()->midi_tools ().region_editor ()) << "the region panel outlived its session";
	program_fixture::iterate_for (200);
	session = new VELMOR::Session (*VELMOR::AudioEngine::instance (), path, name);
	app->set_session (session);
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->session () == session && midi_row_of ("Keys"); }, 10000));
	program_fixture::iterate_for (300);
	MidiTimeAxisView* again = midi_row_of ("Keys");
	ASSERT_TRUE (again);
	ASSERT_TRUE (again->velocity_lane ());
	EXPECT_TRUE (again->velocity_lane ()->marked_for_display ());
	ASSERT_TRUE (program_fixture::wait_for ([again] { return !again->velocity_lane ()->hidden (); }, 5000));
	track = std::dynamic_pointer_cast<VELMOR::MidiTrack> (again->route ());
	ASSERT_TRUE (track);
	MidiStreamView* l = again->midi_view ();
	ASSERT_TRUE (program_fixture::wait_for ([l] { return l->region_views ().size () == 1; }, 5000));
	MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (l->region_views ().front ());
	ASSERT_TRUE (mrv);
	VelocityGhostRegion* g = nullptr;
	for (GhostRegion* x : mrv->get_ghosts ()) {
		if (&x->trackview == again->velocity_lane ().get ()) {
			g = dynamic_cast<VelocityGhostRegion*> (x);
		}
	}
	ASSERT_TRUE (g);
	ASSERT_TRUE (program_fixture::wait_for ([g] { return g->n_lollipops () == 2; }, 5000));
	const double h = g->base_rect->get ().height ();
	EXPECT_DOUBLE_EQ (g->find (item_of_pitch (mrv, 62))->item->length (), h * 99 / 127.0);
}
