/* The strip of a VCA: its gain entry sets the VCA's gain, its menu renames
 * the VCA, drops its slaves (ending the mixer's spill of it) and asks before
 * removing it; it takes a colour when the VCA has none and follows the
 * VCA's name and colour; it hides and shows the VCA, scales with the console
 * strips, and goes with the VCA on the next idle pass. */

#include <cmath>

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include "velmor/control/controls.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"

#include "shared_widgets/floating_text_entry.h"
#include "config/ui_config.h"
#include "mixer/window/mixer_ui.h"
#include "mixer/window/surround_strip.h"
#include "mixer/window/vca_master_strip.h"
#include "strips/route/stripable_colour_dialog.h"

#include "mixer_test_env.h"
#include "strips_test_env.h"

using namespace VELMOR;
using namespace MixerTest;

namespace {

class VCAMasterStripTest : public MixerFixture
{
protected:
	void SetUp () override
	{
		MixerFixture::SetUp ();
		_window.reset (new Gtk::Window);
	}
	void TearDown () override
	{
		_window.reset ();
		MixerFixture::TearDown ();
	}
	/* a strip of a new VCA, shown in a window of its own */
	VCAMasterStrip* make_strip (std::shared_ptr<VCA>& vca)
	{
		vca = _session->vca_manager ().create_vca (1).front ();
		VCAMasterStrip* s = new VCAMasterStrip (_session.get (), vca);
		_window->add (*s);
		s->show ();
		_window->show ();
		drain ();
		return s;
	}
	void activate (VCAMasterStrip& s, std::string const& label)
	{
		s.build_context_menu ();
		for (Gtk::MenuItem& i : s.context_menu ()->items ()) {
			Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
			if (l && l->get_text () == label) {
				i.activate ();
				drain ();
				return;
			}
		}
		ADD_FAILURE () << "no item " << label;
	}
	std::unique_ptr<Gtk::Window> _window;
};

} // namespace

TEST_F (VCAMasterStripTest, ItsControlsActOnTheVca)
{
	std::shared_ptr<VCA> vca;
	VCAMasterStrip* s = make_strip (vca);
	EXPECT_EQ (s->state_id (), "vms-" + std::to_string (vca->number ()));
	EXPECT_EQ (s->number_button ().get_text (), std::to_string (vca->number ()));
	EXPECT_TRUE (vca->presentation_info ().color_set ()) << "a colour of its own";

	/* the gain entry: a level typed in sets the VCA's gain */
	Gtk::Entry& e = s->gain_entry ();
	ASSERT_TRUE (e.get_visible ());
	e.set_text ("-6");
	e.activate ();
	drain ();
	EXPECT_NEAR (20.0 * log10 (vca->gain_control ()->get_value ()), -6.0, 0.1);

	/* the menu, in order */
	s->build_context_menu ();
	std::vector<std::string> labels;
	for (Gtk::MenuItem& i : s->context_menu ()->items ()) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
		labels.push_back (l ? std::string (l->get_text ()) : std::string ());
	}
	EXPECT_EQ (labels, (std::vector<std::string>{ "Rename", "Color...", "", "Assign Selected Channels", "Drop Selected Channels", "", "Drop All Slaves", "", "Remove" }));
	Gtk::Menu* const built = s->context_menu ();
	s->build_context_menu ();
	EXPECT_EQ (s->context_menu (), built) << "built once";

	/* renamed: the VCA, and the slate follows */
	s->finish_name_edit ("Drums", 0);
	EXPECT_EQ (vca->name (), "Drums");
	EXPECT_EQ (s->name (), "Drums");

	/* "Drop All Slaves": no track follows the VCA any more, and its spill ends */
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	t[0]->assign (vca);
	t[1]->assign (vca);
	VCAManager* vm = &_session->vca_manager ();
	ASSERT_TRUE (t[0]->assigned_to (vm, vca));
	bind_mixer ();
	_mixer->show_spill (vca);
	ASSERT_TRUE (_mixer->showing_spill_for (vca));
	activate (*s, "Drop All Slaves");
	EXPECT_TRUE (run_until ([&] { return !t[0]->assigned_to (vm, vca) && !t[1]->assigned_to (vm, vca); }));
	EXPECT_FALSE (_mixer->showing_spill_for (vca));

	/* "Remove" asks; "No, do nothing." keeps the VCA */
	{
		StripsTest::DialogScript script ({ { "Do you really want to remove this VCA?", [] (Gtk::Dialog& d) { d.response (Gtk::RESPONSE_CANCEL); } } });
		activate (*s, "Remove");
		EXPECT_EQ (script.done (), 1u);
	}
	EXPECT_EQ (_session->vca_manager ().vcas ().size (), 1u);

	/* hidden and shown through the strip */
	EXPECT_FALSE (s->set_marked_for_display (true)) << "shown already";
	EXPECT_TRUE (s->set_marked_for_display (false));
	EXPECT_TRUE (vca->presentation_info ().hidden ());
	EXPECT_TRUE (s->set_marked_for_display (true));
	EXPECT_FALSE (vca->presentation_info ().hidden ());

	/* "Yes, remove it.": the VCA goes, and the strip with it at the next idle pass */
	bool gone = false;
	ZELT::ScopedConnection c;
	VCAMasterStrip::CatchDeletion.connect_same_thread (c, [&gone, s] (VCAMasterStrip* d) { gone = gone || d == s; });
	{
		StripsTest::DialogScript script ({ { "Do you really want to remove this VCA?", [] (Gtk::Dialog& d) { d.response (Gtk::RESPONSE_ACCEPT); } } });
		activate (*s, "Remove");
		EXPECT_EQ (script.done (), 1u);
	}
	EXPECT_TRUE (_session->vca_manager ().vcas ().empty ());
	vca.reset ();
	EXPECT_TRUE (run_until ([&gone] { return gone; })) << "the strip went with its VCA";
}

/* The strip's canvases follow the console-strip scale; a recoloured VCA
 * recolours the strip's number button. */
TEST_F (VCAMasterStripTest, ScaleAndColourFollow)
{
	std::shared_ptr<VCA> vca;
	VCAMasterStrip* s = make_strip (vca);
	UIConfiguration& ui (UIConfiguration::instance ());
	const double was = ui.get_praxel_strip_scale ();
	struct Row {
		double scale;
		int cw, ch, sw, sh;
	} const rows[] = { { 1.0, 60, 267, 60, 21 }, { 1.5, 90, 400, 90, 31 } };
	for (Row const& r : rows) {
		ui.set_praxel_strip_scale (r.scale);
		s->apply_strip_scale ();
		drain ();
		int w, h;
		s->console_canvas ().get_size_request (w, h);
		EXPECT_EQ (w, r.cw) << r.scale;
		EXPECT_EQ (h, r.ch) << r.scale;
		s->name_slate ().get_size_request (w, h);
		EXPECT_EQ (w, r.sw) << r.scale;
		EXPECT_EQ (h, r.sh) << r.scale;
	}
	ui.set_praxel_strip_scale (was);
	s->apply_strip_scale ();

	vca->presentation_info ().set_color (0x3366ccff);
	EXPECT_TRUE (run_until ([s] { return s->color () == 0x3366ccffu; }));

	/* the filler above the slate is a section of the VCA's kind: its panel
	 * is drawn (a section of no route and no kind draws none) */
	PraxelStrip* filler = s->filler_canvas ().strip ();
	ASSERT_TRUE (filler);
	EXPECT_EQ (filler->_strip_type, (int) PraxelWidget::StripVCA);
	EXPECT_EQ (filler->_strip_section, 1);
	/* room above the slate for the filler */
	_window->resize (120, 800);
	ASSERT_TRUE (run_until ([s] { return s->filler_canvas ().get_mapped () && s->filler_canvas ().get_height () > 100; }));
	int w = 0, h = 0;
	EXPECT_TRUE (PraxelStrip::has_cached_background (filler->background_key (false), &w, &h));
	EXPECT_EQ (w, s->filler_canvas ().get_width ());
	EXPECT_EQ (h, s->filler_canvas ().get_height ());
	delete s;
}

/* The surround master's strip: bound to the route it meters at 0 dBFS peak,
 * its output button follows the route's outputs, its canvas takes its size
 * from the console-strip scale and asks again when the mixer's elements or
 * the route's VCA assignment change; it says when it goes. */
TEST_F (VCAMasterStripTest, SurroundStripBindsTheSurroundMaster)
{
	_session->add_surround_master ();
	std::shared_ptr<Route> srnd = _session->surround_master ();
	ASSERT_TRUE (srnd);
	srnd->set_meter_type (MeterK20);
	bind_mixer ();
	UIConfiguration& ui (UIConfiguration::instance ());
	const double was = ui.get_praxel_strip_scale ();
	ui.set_praxel_strip_scale (1.0);

	SurroundStrip* s = new SurroundStrip (*_mixer, _session.get (), srnd);
	_window->add (*s);
	_window->show ();
	drain ();
	EXPECT_EQ (srnd->meter_type (), MeterPeak0dB) << "meters at 0 dBFS, whatever it was";
	EXPECT_EQ (s->output_button ().route (), srnd);
	EXPECT_EQ (s->output_button ().get_name (), "mixer strip button");
	int w, h;
	s->canvas ().get_size_request (w, h);
	EXPECT_EQ (w, 144);
	EXPECT_EQ (h, 683);

	/* a change of the mixer's element list asks it again, at the scale now */
	const std::string elements = ui.get_mixer_strip_visibility ();
	ui.set_praxel_strip_scale (1.5);
	ui.set_mixer_strip_visibility (elements + ",");
	drain ();
	ui.set_mixer_strip_visibility (elements);
	s->canvas ().get_size_request (w, h);
	EXPECT_EQ (w, 216);
	EXPECT_EQ (h, 1024);
	ui.set_praxel_strip_scale (1.0);

	/* assigned to a VCA: the size asked again */
	std::shared_ptr<VCA> vca = _session->vca_manager ().create_vca (1).front ();
	srnd->assign (vca);
	EXPECT_TRUE (run_until ([&] {
		int cw, ch;
		s->canvas ().get_size_request (cw, ch);
		return cw == 144 && ch == 683;
	}));

	int deleted = 0;
	ZELT::ScopedConnection c;
	SurroundStrip::CatchDeletion.connect_same_thread (c, [&deleted, s] (SurroundStrip* d) { deleted += d == s; });
	delete s;
	EXPECT_EQ (deleted, 1);
	ui.set_praxel_strip_scale (was);
	srnd->unassign (vca);
	_session->vca_manager ().remove_vca (vca);
}

namespace {

/* the windows of type T shown now */
template <typename T>
std::vector<T*>
shown_windows ()
{
	std::vector<T*> v;
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		T* t = dynamic_cast<T*> (w);
		if (t && t->get_visible ()) {
			v.push_back (t);
		}
	}
	return v;
}

/* a double click of `button` at (x, y) of the widget, as the server sends it */
void
double_click (Gtk::Widget& w, guint button, double x = -1, double y = -1)
{
	StripsTest::press (w, button, 0, x, y);
	StripsTest::release (w, button, 0, x, y);
	StripsTest::press (w, button, 0, x, y);
	StripsTest::press (w, button, 0, x, y, GDK_2BUTTON_PRESS);
	StripsTest::release (w, button, 0, x, y);
	MixerTest::MixerFixture::drain ();
}

} // namespace

/* What a user's clicks on the strip open: a double click on the number
 * button (of any button) the VCA's colour dialog, the same one again while
 * it is up; a double click of the first button on the name, or on the
 * section where nothing of it takes the click, the rename entry with the
 * VCA's name, which renames it; a right click on any of the three the
 * strip's one menu. Other double clicks there open nothing. */
TEST_F (VCAMasterStripTest, ClicksOnTheStripOpenItsDialogsAndItsMenu)
{
	std::shared_ptr<VCA> vca;
	VCAMasterStrip* s = make_strip (vca);
	vca->set_name ("Drums");
	ASSERT_TRUE (run_until ([s] { return s->number_button ().get_mapped () && s->name_slate ().get_mapped () && s->console_canvas ().get_mapped (); }));
	ASSERT_TRUE (shown_windows<StripableColorDialog> ().empty ());

	/* the number button: the colour dialog, one per VCA */
	StripableColorDialog* dialog = nullptr;
	for (guint button : { 1u, 2u, 1u }) {
		SCOPED_TRACE (button);
		double_click (s->number_button (), button);
		ASSERT_TRUE (run_until ([&] { return shown_windows<StripableColorDialog> ().size () == 1; }, 3000));
		StripableColorDialog* d = shown_windows<StripableColorDialog> ().front ();
		EXPECT_EQ (d->stripable (), vca);
		if (dialog) {
			EXPECT_EQ (d, dialog) << "the VCA's open dialog again, not a second one";
		}
		dialog = d;
	}
	EXPECT_TRUE (shown_windows<FloatingTextEntry> ().empty ()) << "the number renames nothing";
	dialog->finish_color_edit (Gtk::RESPONSE_CANCEL);
	ASSERT_TRUE (run_until ([] { return shown_windows<StripableColorDialog> ().empty (); }, 3000));

	/* the name and the section's bare ground: the rename entry */
	Gtk::Widget& slate = s->name_slate ();
	Gtk::Widget& section = s->console_canvas ();
	struct Case {
		char const* what;
		Gtk::Widget* where;
		double x, y;
		guint button;
		bool renames;
		char const* name;
	} const cases[] = {
		{ "the name", &slate, -1, -1, 1, true, "Kit" },
		{ "the section's ground", &section, 2, section.get_height () / 2.0, 1, true, "Band" },
		{ "the name, middle button", &slate, -1, -1, 2, false, nullptr },
		{ "the section, middle button", &section, 2, section.get_height () / 2.0, 2, false, nullptr },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::string const before = vca->name ();
		double_click (*c.where, c.button, c.x, c.y);
		if (!c.renames) {
			EXPECT_TRUE (shown_windows<FloatingTextEntry> ().empty ());
			EXPECT_TRUE (s->context_menu () == nullptr || !s->context_menu ()->get_visible ());
			continue;
		}
		ASSERT_TRUE (run_until ([] { return shown_windows<FloatingTextEntry> ().size () == 1; }, 3000)) << "the rename entry";
		FloatingTextEntry* e = shown_windows<FloatingTextEntry> ().front ();
		EXPECT_EQ (e->get_entry ().get_text (), before);
		e->get_entry ().set_text (c.name);
		e->get_entry ().activate ();
		EXPECT_TRUE (run_until ([&] { return vca->name () == c.name && shown_windows<FloatingTextEntry> ().empty (); }, 3000)) << vca->name ();
		EXPECT_EQ (s->name (), c.name);
	}

	/* the menu, from all three, built once */
	Gtk::Menu* menu = nullptr;
	struct Place {
		char const* what;
		Gtk::Widget* where;
		double x, y;
	} const places[] = {
		{ "the number", &s->number_button (), -1, -1 },
		{ "the name", &slate, -1, -1 },
		{ "the section's ground", &section, 2, section.get_height () / 2.0 },
	};
	for (Place const& p : places) {
		SCOPED_TRACE (p.what);
		EXPECT_TRUE (StripsTest::press (*p.where, 3, 0, p.x, p.y)) << "the press is taken";
		drain ();
		ASSERT_NE (s->context_menu (), nullptr);
		EXPECT_TRUE (run_until ([&] { return s->context_menu ()->get_visible (); }, 3000)) << "the menu pops up";
		if (menu) {
			EXPECT_EQ (s->context_menu (), menu) << "one menu";
		}
		menu = s->context_menu ();
		menu->popdown ();
		StripsTest::release (*p.where, 3, 0, p.x, p.y);
		drain ();
	}
	/* its "Rename" opens the entry too */
	for (Gtk::MenuItem& i : menu->items ()) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
		if (l && l->get_text () == "Rename") {
			i.activate ();
		}
	}
	ASSERT_TRUE (run_until ([] { return shown_windows<FloatingTextEntry> ().size () == 1; }, 3000));
	FloatingTextEntry* e = shown_windows<FloatingTextEntry> ().front ();
	EXPECT_EQ (e->get_entry ().get_text (), "Band");
	e->hide ();
	drain ();
	delete s;
}
