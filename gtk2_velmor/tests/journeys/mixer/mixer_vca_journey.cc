/* The mixer with its properties pane on a 1600x1000 screen: two tracks and
 * two VCAs (added from a double click on the empty strip area) fit whole,
 * with the master's column and the pane, and are drawn. Clicks on the VCA
 * strips select by their rules (a plain click makes one the only selected
 * strip, the primary modifier adds or removes one); a double click on the
 * VCA pane's empty area opens the add dialog too, for a third VCA. A track and a VCA
 * selected together, the VCA's "Assign Selected Channels" puts the track
 * under the VCA; the saved session has the assignment and the selection,
 * and the saved strip elements' option lists the VCAs. */

#include <algorithm>

#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>

#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"

#include "zelt/xml.h"

#include "app/startup/splash.h"
#include "editing/properties/selection_properties_box.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "mixer/window/vca_master_strip.h"
#include "routing/io_button.h"
#include "strips/console/praxel_spill_slate.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: the session's VCAs by number */
std::vector<std::shared_ptr<VELMOR::VCA>>
vcas ()
{
	VELMOR::Session* s = program_session ();
	std::vector<std::shared_ptr<VELMOR::VCA>> v;
	if (s) {
		VELMOR::VCAList l = s->vca_manager ().vcas ();
		v.assign (l.begin (), l.end ());
	}
	std::sort (v.begin (), v.end (), [] (std::shared_ptr<VELMOR::VCA> const& a, std::shared_ptr<VELMOR::VCA> const& b) { return a->number () < b->number (); });
	return v;
}

/* GUI thread: where the name of the n-th VCA's strip is on the screen */
Area
vca_name (size_t n)
{
	std::vector<std::shared_ptr<VELMOR::VCA>> const v = vcas ();
	VCAMasterStrip* s = n < v.size () ? Mixer_UI::instance ()->vca_strip (v[n]) : nullptr;
	return s && s->get_mapped () ? on_screen (GTK_WIDGET (s->name_slate ().gobj ())) : Area ();
}

/* GUI thread: which of the VCAs (by number, 1 up) and tracks are selected */
std::string
selected ()
{
	std::string out;
	for (std::shared_ptr<VELMOR::VCA> const& v : vcas ()) {
		if (v->is_selected ()) {
			out += "V" + std::to_string (v->number ()) + " ";
		}
	}
	for (auto const& r : *program_session ()->get_routes ()) {
		if (std::dynamic_pointer_cast<VELMOR::Track> (r) && r->is_selected ()) {
			out += r->name () + " ";
		}
	}
	return out;
}

/* GUI thread: a widget is whole on the screen */
bool
whole (Gtk::Widget* w)
{
	if (!w || !w->get_mapped ()) {
		return false;
	}
	Area const a = on_screen (GTK_WIDGET (w->gobj ()));
	return a.width >= w->get_allocation ().get_width () && a.height >= w->get_allocation ().get_height () && a.y + a.height <= 1000;
}

/* the saved numbers of the VCAs a saved route is assigned to */
std::vector<uint32_t>
saved_masters (XMLTree const& tree, std::string const& route)
{
	std::vector<uint32_t> v;
	XMLNode const* routes = tree.root () ? tree.root ()->child ("Routes") : nullptr;
	for (XMLNode const* r : routes ? routes->children () : XMLNodeList ()) {
		std::string n;
		if (r->name () != "Route" || !r->get_property ("name", n) || n != route) {
			continue;
		}
		if (XMLNode const* sl = r->child ("Slavable")) {
			for (XMLNode const* m : sl->children ()) {
				uint32_t k;
				if (m->name () == "Master" && m->get_property ("number", k)) {
					v.push_back (k);
				}
			}
		}
	}
	return v;
}

} // namespace

TEST (Journeys, MixerFitsWithItsPropertiesPaneAndVcaStripsSelectAndAssign)
{
	JourneyHome home ("vcas");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const shots = std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens";
	g_mkdir_with_parents (shots.c_str (), 0755);
	std::string const dialog = "Add Track/Bus/VCA";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "vcas"));
		ASSERT_TRUE (add_audio_tracks (u, 2));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the strips of the tracks", [&] { return u.gui ([] { return mixer_strip_of ("Audio 2") && mixer_strip_of ("Audio 2")->get_mapped (); }); }));

		/* a double click on the empty area right of the last strip: two VCAs */
		Area const empty = u.gui ([] {
			Area const last = on_screen (GTK_WIDGET (mixer_strip_of ("Audio 2")->gobj ()));
			Area const pane = on_screen (GTK_WIDGET (Mixer_UI::instance ()->strip_scroller ().gobj ()));
			return Area { last.x + last.width + 4, pane.y + pane.height / 2, pane.x + pane.width - last.x - last.width - 8, 10 };
		});
		ASSERT_GT (empty.width, 8) << "no empty area beside the strips";
		u.click_point (empty.centre (), 1, 2);
		ASSERT_TRUE (u.wait_for_window (dialog));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (dialog), "VCA Masters"));
		ASSERT_TRUE (u.fill (Look::of<Gtk::SpinButton> ().in (dialog), "2"));
		ASSERT_TRUE (u.click (Look::text ("Add and Close").in (dialog)));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));
		ASSERT_TRUE (u.wait_until ("two VCA strips", [&] { return u.gui ([] { return !vca_name (0).empty () && !vca_name (1).empty (); }); }, 5000));

		/* the start-up splash, over the middle of the screen, goes */
		ASSERT_TRUE (u.wait_until ("the splash gone", [&] { return u.gui ([] { return !Splash::exists () || !Splash::instance ()->is_visible (); }); }, 10000));

		/* everything fits: the window, the pane with its room, the master's
		 * column down to its output button, every strip whole */
		EXPECT_TRUE (u.gui ([] { return Mixer_UI::instance ()->properties_pane_shown (); })) << "the pane shows from the start";
		ASSERT_TRUE (u.wait_until ("the window within the screen", [&] {
			return u.gui ([] {
				Gtk::Widget& pane = Mixer_UI::instance ()->properties_row ();
				int w = 0, h = 0;
				pane.get_size_request (w, h);
				/* the route's console strip fills the pane, scrolling there
				 * when the strips leave it less than its height */
				return pane.get_mapped () && pane.get_allocation ().get_height () >= h && whole (&pane);
			});
		}, 5000)) << "the pane has " << u.gui ([] { return Mixer_UI::instance ()->properties_row ().get_allocation ().get_height (); }) << " pixels";
		EXPECT_TRUE (u.gui ([] { return whole (&Mixer_UI::instance ()->strip_by_route (program_session ()->master_out ())->output_button ()); })) << "the master's output button";
		EXPECT_TRUE (u.gui ([] { return whole (Mixer_UI::instance ()->strip_by_route (program_session ()->master_out ())->fader_canvas ()); })) << "the master's fader";
		for (char const* t : { "Audio 1", "Audio 2" }) {
			EXPECT_TRUE (u.gui ([&] { return whole (mixer_strip_of (t)); })) << t;
		}
		for (size_t n : { 0u, 1u }) {
			EXPECT_TRUE (u.gui ([&] { return whole (Mixer_UI::instance ()->vca_strip (vcas ()[n])); })) << "VCA " << n + 1;
		}
		/* and drawn */
		Area const pane = u.gui ([] { return on_screen (GTK_WIDGET (Mixer_UI::instance ()->properties_box ().gobj ())); });
		Area const master = u.gui ([] { return on_screen (GTK_WIDGET (Mixer_UI::instance ()->strip_by_route (program_session ()->master_out ())->gobj ())); });
		Area const v2 = u.gui ([] { return on_screen (GTK_WIDGET (Mixer_UI::instance ()->vca_strip (vcas ()[1])->gobj ())); });
		EXPECT_GT (u.drawn_fraction (pane), 0.005) << "the pane is drawn";
		EXPECT_GT (u.drawn_fraction (master), 0.05) << "the master's strip is drawn";
		EXPECT_GT (u.drawn_fraction (v2), 0.05) << "the VCA's strip is drawn";
		EXPECT_TRUE (u.save_screen (shots + "/mixer-vcas-with-pane.png"));

		/* the VCA strips' click rules */
		struct Click {
			size_t vca;
			char const* modifiers;
			char const* after;
		} const clicks[] = {
			{ 0, "", "V1 " },
			{ 1, "<Control>", "V1 V2 " },
			{ 0, "", "V1 " },
			{ 1, "<Control>", "V1 V2 " },
			{ 0, "<Control>", "V2 " },
			{ 1, "<Control>", "" },
		};
		for (Click const& c : clicks) {
			SCOPED_TRACE (testing::Message () << "VCA " << c.vca + 1 << " " << c.modifiers);
			Area const a = u.gui ([&] { return vca_name (c.vca); });
			ASSERT_FALSE (a.empty ());
			u.click_point (a.centre (), 1, 1, c.modifiers);
			ASSERT_TRUE (u.wait_until (std::string ("selected: ") + c.after, [&] { return u.gui ([] { return selected (); }) == c.after; }, 5000))
			        << "selected: " << u.gui ([] { return selected (); });
		}

		/* the VCA pane's own empty area opens the add dialog: a third VCA */
		Area const filler = u.gui ([] { return on_screen (GTK_WIDGET (Mixer_UI::instance ()->vca_pane_filler ().gobj ())); });
		ASSERT_FALSE (filler.empty ()) << "no empty area after the VCAs";
		u.click_point (filler.centre (), 1, 2);
		ASSERT_TRUE (u.wait_for_window (dialog));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (dialog), "VCA Masters"));
		ASSERT_TRUE (u.fill (Look::of<Gtk::SpinButton> ().in (dialog), "1"));
		ASSERT_TRUE (u.click (Look::text ("Add and Close").in (dialog)));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));
		ASSERT_TRUE (u.wait_until ("a third VCA strip", [&] { return u.gui ([] { return !vca_name (2).empty (); }); }, 5000));

		/* Audio 1 and VCA 1 selected, VCA 1's "Assign Selected Channels" */
		Area const slate = u.gui ([] { return on_screen (GTK_WIDGET (mixer_strip_of ("Audio 1")->slate_canvas ()->gobj ())); });
		u.click_point (slate.centre ());
		ASSERT_TRUE (u.wait_until ("Audio 1 selected", [&] { return u.gui ([] { return selected (); }) == "Audio 1 "; }));
		u.click_point (u.gui ([] { return vca_name (0); }).centre (), 1, 1, "<Control>");
		ASSERT_TRUE (u.wait_until ("Audio 1 and VCA 1 selected", [&] { return u.gui ([] { return selected (); }) == "V1 Audio 1 "; }))
		        << "selected: " << u.gui ([] { return selected (); });
		u.click_point (u.gui ([] { return vca_name (0); }).centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Assign Selected Channels" }));
		ASSERT_TRUE (u.wait_until ("Audio 1 under VCA 1", [&] {
			return u.gui ([] { return program_session ()->route_by_name ("Audio 1")->gain_control ()->slaved_to (vcas ()[0]->gain_control ()); });
		}));
		EXPECT_FALSE (u.gui ([] { return program_session ()->route_by_name ("Audio 2")->gain_control ()->slaved_to (vcas ()[0]->gain_control ()); }));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "vcas" }, steps));

	XMLTree tree;
	ASSERT_TRUE (tree.read (home.home () + "/vcas/vcas.praxel"));
	EXPECT_EQ (saved_masters (tree, "Audio 1"), std::vector<uint32_t> { 1 }) << "Audio 1 saved under VCA 1";
	EXPECT_TRUE (saved_masters (tree, "Audio 2").empty ());
	/* the selection saved: VCA 1 and Audio 1 */
	std::string v1_id, audio1_id;
	for (XMLNode const* n : tree.root () ? tree.root ()->children () : XMLNodeList ()) {
		for (XMLNode const* c : n->children ()) {
			std::string name;
			uint32_t number = 0;
			if (n->name () == "VCAManager" && c->get_property ("number", number) && number == 1) {
				c->get_property ("id", v1_id);
			} else if (n->name () == "Routes" && c->get_property ("name", name) && name == "Audio 1") {
				c->get_property ("id", audio1_id);
			}
		}
	}
	ASSERT_FALSE (v1_id.empty () || audio1_id.empty ()) << "VCA 1 and Audio 1 saved";
	std::vector<std::string> sel;
	XMLNode const* s = tree.root () ? tree.root ()->child ("Selection") : nullptr;
	for (XMLNode const* c : s ? s->children () : XMLNodeList ()) {
		std::string id;
		if (c->get_property ("stripable", id)) {
			sel.push_back (id);
		}
	}
	std::sort (sel.begin (), sel.end ());
	std::vector<std::string> want { v1_id, audio1_id };
	std::sort (want.begin (), want.end ());
	EXPECT_EQ (sel, want);

	/* VCA strips showed when the program quit */
	EXPECT_EQ (saved_option (test_support::read_file (home.program_config () + "/ui_config"), "mixer-element-visibility"),
	           "Input,PhaseInvert,RecMon,SoloIsoLock,Output,Comments,VCA");
}
