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

#include "config/ui_config.h"
#include "mixer/mixer_ui.h"
#include "mixer/surround_strip.h"
#include "mixer/vca_master_strip.h"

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
