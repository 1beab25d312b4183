/* The panner area of a send's window: which widget it shows for the send's
 * panner, how it follows the send's panner shell, its context menu, and
 * automation playback. */

#include <cmath>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "velmor/backend/dummy_backend.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/panner.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/send.h"
#include "velmor/session/session.h"

#include "panners/mono_panner.h"
#include "panners/panner_editor.h"
#include "panners/panner_ui.h"
#include "panners/stereo_panner.h"
#include "plugins/processors/send_ui.h"

#include "panners_test_env.h"

using namespace VELMOR;
using namespace PannersTest;

namespace {

/* the labels of a menu's items, separators as "-" */
std::string
menu_text (Gtk::Menu& m)
{
	std::string s;
	for (Gtk::Widget* w : m.get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		std::string l = dynamic_cast<Gtk::SeparatorMenuItem*> (w) ? "-" : (i ? i->get_label () : "?");
		if (Gtk::CheckMenuItem* c = dynamic_cast<Gtk::CheckMenuItem*> (w)) {
			l += c->get_active () ? "[x]" : "[ ]";
		}
		s += (s.empty () ? "" : "|") + l;
	}
	return s;
}

Gtk::MenuItem*
item (Gtk::Menu& m, std::string const& label)
{
	for (Gtk::Widget* w : m.get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		if (i && i->get_label () == label) {
			return i;
		}
	}
	return nullptr;
}

} // namespace

class SendPannerTest : public SessionFixture
{
protected:
	std::shared_ptr<Send> stereo_send (std::string const& name = "Aux A")
	{
		_bus = add_bus ("Bus", 2);
		std::shared_ptr<Send> s (new Send (*_session, _bus->pannable (), _bus->mute_master (), Delivery::Send, false));
		s->set_name (name);
		EXPECT_EQ (s->output ()->ensure_io (ChanCount (DataType::AUDIO, 2), false, this), 0);
		EXPECT_EQ (_bus->add_processor (s, PreFader), 0);
		return s;
	}

	void open (std::shared_ptr<Send> s)
	{
		_w.reset (new SendUIWindow (_session.get (), s));
		_w->show ();
		ASSERT_TRUE (run_until ([&] () { return _w->get_mapped () && area ().get_mapped (); }));
	}

	PannerUI& area () { return _w->ui ().panner_ui (); }

	/* pops the context menu up with a right click on the widget and reads it */
	std::string context_menu (Gtk::Widget& w)
	{
		release (w, 3, 0, 5, 5);
		Gtk::Menu* m = area ().context_menu ();
		if (!m) {
			return "none";
		}
		std::string const t = menu_text (*m);
		m->popdown ();
		return t;
	}

	void TearDown () override
	{
		_w.reset ();
		_bus.reset ();
		SessionFixture::TearDown ();
	}

	std::shared_ptr<Route> _bus;
	std::unique_ptr<SendUIWindow> _w;
};

/* A stereo send's window holds a stereo panner on the send's pan controls,
 * drawn as a send's; choosing another panner kind through the context menu
 * replaces the widget, the balance control and the mono panner both getting
 * the mono widget; a shell that no longer pans leaves an empty place. */
TEST_F (SendPannerTest, WindowShowsThePannerAndFollowsTheShell)
{
	std::shared_ptr<Send> s = stereo_send ();
	open (s);
	EXPECT_EQ (_w->get_title (), "Send: Aux A");
	s->set_name ("Aux B");
	EXPECT_EQ (_w->get_title (), "Send: Aux A") << "the title keeps the name the window was built with";

	StereoPanner* sp = area ().stereo_panner ();
	ASSERT_NE (sp, nullptr);
	EXPECT_TRUE (sp->get_mapped ());
	EXPECT_TRUE (sp->is_ancestor (*_w));
	EXPECT_TRUE (sp->send_drawing_mode ());
	EXPECT_EQ (sp->get_height (), PannerUI::panner_height (1.f));
	EXPECT_EQ (sp->position_control (), s->panner_shell ()->pannable ()->pan_azimuth_control);

	/* set up again with nothing changed: the same widget */
	area ().setup_pan ();
	EXPECT_EQ (area ().stereo_panner (), sp);

	/* the panner kinds a stereo send offers, the current one chosen */
	EXPECT_EQ (context_menu (*sp), "Bypass[ ]|Reset|Edit...|-|Link send and main panner[x]|-|Equal Power Stereo[x]|Stereo Balance[ ]");
	Gtk::MenuItem* balance = item (*area ().context_menu (), "Stereo Balance");
	ASSERT_NE (balance, nullptr);
	balance->activate ();
	EXPECT_EQ (s->panner_shell ()->current_panner_uri (), PannerBalance::panner_uri ());
	ASSERT_TRUE (run_until ([&] () { return area ().mono_panner () != nullptr; }));
	EXPECT_EQ (area ().stereo_panner (), nullptr);
	MonoPanner* mp = area ().mono_panner ();
	EXPECT_EQ (area ().get_panner (), s->panner ()) << "the area is bound to the new panner";
	EXPECT_EQ (mp->position_control (), s->panner ()->pannable ()->pan_azimuth_control);
	EXPECT_TRUE (mp->send_drawing_mode ()) << "a rebuilt widget keeps the send drawing mode";

	/* back to the stereo panner */
	EXPECT_EQ (context_menu (*mp), "Bypass[ ]|Reset|Edit...|-|Link send and main panner[x]|-|Equal Power Stereo[ ]|Stereo Balance[x]");
	item (*area ().context_menu (), "Equal Power Stereo")->activate ();
	ASSERT_TRUE (run_until ([&] () { return area ().stereo_panner () != nullptr; }));
	EXPECT_EQ (area ().mono_panner (), nullptr);

	/* one output: nothing to pan, an empty place */
	ASSERT_EQ (s->output ()->remove_port (s->output ()->audio (1), this), 0);
	ASSERT_TRUE (run_until ([&] () { return !area ().stereo_panner (); }));
	EXPECT_EQ (area ().mono_panner (), nullptr);
	std::vector<Gtk::Widget*> kids = area ().panner_box ().get_children ();
	EXPECT_TRUE (kids.empty () || (kids.size () == 1 && dynamic_cast<Gtk::EventBox*> (kids[0]))) << kids.size ();
	/* two again: the panner is back */
	ASSERT_EQ (s->output ()->ensure_io (ChanCount (DataType::AUDIO, 2), false, this), 0);
	ASSERT_TRUE (run_until ([&] () { return area ().stereo_panner () != nullptr; }));
	EXPECT_TRUE (run_until ([&] () { return area ().stereo_panner ()->get_mapped (); }));
}

/* The context menu: bypass, reset, edit and the send link. Unlinking the send
 * gives it a pannable of its own, which the widget then follows. */
TEST_F (SendPannerTest, ContextMenuBypassResetAndLink)
{
	std::shared_ptr<Send> s = stereo_send ();
	open (s);
	StereoPanner* sp = area ().stereo_panner ();
	ASSERT_NE (sp, nullptr);
	std::shared_ptr<PannerShell> shell = s->panner_shell ();
	std::shared_ptr<Pannable> route_pannable = _bus->pannable ();

	/* reset */
	shell->pannable ()->pan_azimuth_control->set_value (0.2, ZELT::Controllable::NoGroup);
	shell->pannable ()->pan_width_control->set_value (0.3, ZELT::Controllable::NoGroup);
	context_menu (*sp);
	item (*area ().context_menu (), "Reset")->activate ();
	EXPECT_DOUBLE_EQ (shell->pannable ()->pan_azimuth_control->get_value (), 0.5);
	EXPECT_DOUBLE_EQ (shell->pannable ()->pan_width_control->get_value (), 1.0);

	/* edit */
	context_menu (*sp);
	item (*area ().context_menu (), "Edit...")->activate ();
	ASSERT_NE (sp->current_editor (), nullptr);
	EXPECT_TRUE (sp->current_editor ()->get_visible ());

	/* bypass: the menu then holds only bypass and the link */
	context_menu (*sp);
	item (*area ().context_menu (), "Bypass")->activate ();
	EXPECT_TRUE (shell->bypassed ());
	sp = area ().stereo_panner ();
	ASSERT_TRUE (run_until ([&] () { return area ().stereo_panner () && area ().stereo_panner ()->get_mapped (); }));
	sp = area ().stereo_panner ();
	EXPECT_EQ (context_menu (*sp), "Bypass[x]|-|Link send and main panner[x]");
	item (*area ().context_menu (), "Bypass")->activate ();
	EXPECT_FALSE (shell->bypassed ());

	/* unlink: the send's own pannable */
	ASSERT_TRUE (run_until ([&] () { return area ().stereo_panner () && area ().stereo_panner ()->get_mapped (); }));
	sp = area ().stereo_panner ();
	EXPECT_EQ (sp->position_control (), route_pannable->pan_azimuth_control);
	context_menu (*sp);
	item (*area ().context_menu (), "Link send and main panner")->activate ();
	EXPECT_FALSE (shell->is_linked_to_route ());
	ASSERT_TRUE (run_until ([&] () {
		StereoPanner* now = area ().stereo_panner ();
		return now && now->position_control () == shell->unlinked_pannable ()->pan_azimuth_control;
	}));
	sp = area ().stereo_panner ();
	EXPECT_NE (sp->position_control (), route_pannable->pan_azimuth_control);
	EXPECT_EQ (sp->width_control (), shell->unlinked_pannable ()->pan_width_control);
	ASSERT_TRUE (run_until ([&] () { return sp->get_mapped (); }));
	EXPECT_EQ (context_menu (*sp), "Bypass[ ]|Reset|Edit...|-|Link send and main panner[ ]|-|Equal Power Stereo[x]|Stereo Balance[ ]");
	/* a drag now moves the send's own position, not the route's */
	double const route_pos = route_pannable->pan_azimuth_control->get_value ();
	EXPECT_TRUE (press (*sp, 1, 0, sp->get_width () / 2, 5));
	motion (*sp, sp->get_width () / 2 - 20, 5, GDK_BUTTON1_MASK);
	release (*sp, 1, 0, sp->get_width () / 2 - 20, 5);
	EXPECT_LT (shell->unlinked_pannable ()->pan_azimuth_control->get_value (), 0.5);
	EXPECT_DOUBLE_EQ (route_pannable->pan_azimuth_control->get_value (), route_pos);
}

/* Pan automation playback moves the widget (its tooltip follows the played
 * value), and while the pannable plays the widget is insensitive; the
 * automation state button shows the state and its menu sets it. */
TEST_F (SendPannerTest, AutomationPlaybackMovesTheWidget)
{
	std::shared_ptr<Send> s = stereo_send ();
	open (s);
	StereoPanner* sp = area ().stereo_panner ();
	ASSERT_NE (sp, nullptr);
	std::shared_ptr<Pannable> pannable = s->panner ()->pannable ();
	std::shared_ptr<AutomationControl> pos = pannable->pan_azimuth_control;
	EXPECT_EQ (area ().automation_state_button ().get_label (), "M");
	EXPECT_FALSE (area ().automation_state_button ().get_active ());
	EXPECT_TRUE (sp->sensitive ());

	std::shared_ptr<AutomationList> l = pos->alist ();
	ASSERT_TRUE (l);
	l->add (Temporal::timepos_t (0), 0.2);
	l->add (Temporal::timepos_t (48000), 0.2);
	l->add (Temporal::timepos_t (48001), 0.9);
	l->add (Temporal::timepos_t (10000000), 0.9);

	/* "Play" from the automation state button's menu (the area leaves the
	 * button to an owner that shows it) */
	Gtk::Window holder;
	holder.add (area ().automation_state_button ());
	holder.show_all ();
	ASSERT_TRUE (run_until ([&] () { return area ().automation_state_button ().get_realized (); }));
	EXPECT_TRUE (RouteTest::press (area ().automation_state_button (), 1));
	EXPECT_FALSE (area ().automation_state_button ().get_active ()) << "the button does not toggle itself";
	Gtk::Menu* am = area ().automation_state_menu ();
	ASSERT_NE (am, nullptr);
	EXPECT_EQ (menu_text (*am), "Manual|Play|Write|Touch|Latch");
	am->popdown ();
	item (*am, "Play")->activate ();
	EXPECT_EQ (pannable->automation_state (), Play);
	ASSERT_TRUE (run_until ([&] () { return area ().automation_state_button ().get_label () == "P"; }));
	EXPECT_TRUE (area ().automation_state_button ().get_active ());
	EXPECT_FALSE (sp->sensitive ()) << "a playing panner is not moved by hand";
	EXPECT_FALSE (area ().panner_box ().get_sensitive ());

	_session->request_locate (0, false, MustRoll);
	ASSERT_TRUE (run_until ([&] () { return _session->transport_rolling () && _session->audible_sample () > 12000; }));
	EXPECT_TRUE (run_until ([&] () { return sp->tooltip ().tip ().find ("L: 80 R: 20") == 0; })) << sp->tooltip ().tip ();
	ASSERT_TRUE (run_until ([&] () { return _session->audible_sample () > 60000; }));
	EXPECT_TRUE (run_until ([&] () { return sp->tooltip ().tip ().find ("L: 10 R: 90") == 0; })) << sp->tooltip ().tip ();
	_session->request_stop ();

	pannable->set_automation_state (Off);
	ASSERT_TRUE (run_until ([&] () { return area ().automation_state_button ().get_label () == "M"; }));
	EXPECT_TRUE (sp->sensitive ());
	EXPECT_TRUE (area ().panner_box ().get_sensitive ());
	holder.remove ();
}

/* A send unlinked from its route's panner has a pan of its own, whose
 * automation plays too and moves the send's widget (not the route's pan). */
TEST_F (SendPannerTest, AnUnlinkedSendsOwnPanAutomationPlays)
{
	std::shared_ptr<Send> s = stereo_send ();
	s->panner_shell ()->set_linked_to_route (false);
	open (s);
	StereoPanner* sp = area ().stereo_panner ();
	ASSERT_NE (sp, nullptr);
	std::shared_ptr<Pannable> own = s->panner_shell ()->unlinked_pannable ();
	ASSERT_EQ (sp->position_control (), own->pan_azimuth_control);
	std::shared_ptr<AutomationList> l = own->pan_azimuth_control->alist ();
	l->add (Temporal::timepos_t (0), 0.3);
	l->add (Temporal::timepos_t (48000), 0.3);
	l->add (Temporal::timepos_t (48001), 0.8);
	l->add (Temporal::timepos_t (10000000), 0.8);
	own->set_automation_state (Play);
	ASSERT_TRUE (run_until ([&] () { return !area ().stereo_panner () || !area ().stereo_panner ()->sensitive (); }));
	sp = area ().stereo_panner ();
	ASSERT_NE (sp, nullptr);
	_session->request_locate (0, false, MustRoll);
	ASSERT_TRUE (run_until ([&] () { return _session->transport_rolling () && _session->audible_sample () > 12000; }));
	EXPECT_TRUE (run_until ([&] () { return sp->tooltip ().tip ().find ("L: 70 R: 30") == 0; })) << sp->tooltip ().tip ();
	ASSERT_TRUE (run_until ([&] () { return _session->audible_sample () > 60000; }));
	EXPECT_TRUE (run_until ([&] () { return sp->tooltip ().tip ().find ("L: 20 R: 80") == 0; })) << "played, " << sp->tooltip ().tip ();
	EXPECT_NEAR (own->pan_azimuth_control->get_value (), 0.8, 1e-6);
	EXPECT_DOUBLE_EQ (_bus->pannable ()->pan_azimuth_control->get_value (), 0.5) << "the route's pan stays";
	_session->request_stop ();
}

/* The height of the stereo and mono widgets by GUI scale: never below that of
 * scale 1. */
TEST (PannerUIHeight, ByScale)
{
	struct Case {
		float scale;
		int height;
	} const cases[] = { { 0.5f, 35 }, { 1.f, 35 }, { 1.5f, 55 }, { 2.f, 70 } };
	for (auto const& c : cases) {
		EXPECT_EQ (PannerUI::panner_height (c.scale), c.height) << c.scale;
	}
}
