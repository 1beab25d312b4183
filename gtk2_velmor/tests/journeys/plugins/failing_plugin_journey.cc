/* A LADSPA plug-in that is listed but refuses to start, inserted from the
 * plug-in selector: besides the selector's "Plugin Error", the plug-in's
 * own reason comes up in a message of its own, which can be answered while
 * the other is up and goes when it is answered. The track stays without
 * the plug-in. An LV2 plug-in whose library is damaged: the selector's
 * "Plugin Error" says why, and the selector stays with its list. */

#include "../../common/test_support.h"
#include "journey.h"

#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

#include "velmor/mixer/route.h"

#include "windows/velmor_message_dialog.h"
#include "plugins/selector/plugin_selector.h"

using namespace journey;

namespace {

std::string const told = "The LADSPA plug-in \"Failing\" could not be started (it refused to make an instance at ";

/* GUI thread: the message that tells it, if it is up */
VelmorMessageDialog*
reason_shown ()
{
	return test_support::find_toplevel<VelmorMessageDialog> ([] (VelmorMessageDialog* d) {
		return d->get_visible () && Glib::ustring (d->property_text ()).raw ().compare (0, told.size (), told) == 0;
	});
}

/* GUI thread: where its OK button is on the screen */
Area
reason_ok ()
{
	VelmorMessageDialog* d = reason_shown ();
	Gtk::Widget* ok = d ? d->get_widget_for_response (Gtk::RESPONSE_OK) : nullptr;
	return ok ? on_screen (GTK_WIDGET (ok->gobj ())) : Area ();
}

/* a new audio track, and the plug-in `name` chosen for it in the plug-in
 * selector (opened from its strip's processor list) and "Insert Plugin(s)"
 * pressed; the selector may stay */
::testing::AssertionResult
insert_on_a_new_track (User& u, std::string& track, std::string const& name)
{
	std::string const selector = "Plugin Selector";
	::testing::AssertionResult r = add_audio_track (u, track);
	if (r) {
		r = open_strip_menu (u, track);
	}
	if (r) {
		r = u.popup_entry ({ "New Plugin", "Plugin Selector..." });
	}
	if (r) {
		r = u.wait_for_window (selector);
	}
	if (r) {
		r = u.fill (Look::of<Gtk::Entry> ().in (selector), name);
	}
	if (r) {
		r = u.click_row (Look::of<Gtk::TreeView> ().in (selector), name, 2);
	}
	return r ? u.click (Look::text ("Insert Plugin(s)").in (selector)) : r;
}

} // namespace

TEST (Journeys, APluginThatRefusesToStartSaysWhy)
{
	LADSPAPathAs ladspa (PRAXEL_TEST_LADSPA_DIR); /* the build tree's and the one that fails */
	JourneyHome home ("failing-plugin");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const selector = "Plugin Selector";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "failing"));
		std::string track;
		ASSERT_TRUE (insert_on_a_new_track (u, track, "Failing"));

		ASSERT_TRUE (u.wait_for_window ("Plugin Error"));
		ASSERT_TRUE (u.wait_until ("the plug-in's reason", [&] { return u.gui ([] { return reason_shown () != nullptr; }); }));
		EXPECT_FALSE (u.gui ([] { return reason_shown ()->get_modal (); }));
		/* answered while the selector's message is still up: that one's
		 * modality does not hold it */
		Area const ok = u.gui (reason_ok);
		ASSERT_FALSE (ok.empty ());
		u.click_point (ok.centre ());
		ASSERT_TRUE (u.wait_until ("the reason gone", [&] { return u.gui ([] { return reason_shown () == nullptr; }); }));
		ASSERT_TRUE (u.click (Look::text ("OK").in ("Plugin Error")));
		ASSERT_TRUE (u.wait_for_window_gone ("Plugin Error"));
		/* the selector stays, with nothing inserted */
		ASSERT_TRUE (u.click (Look::text ("Close").in (selector)));
		ASSERT_TRUE (u.wait_for_window_gone (selector));
		EXPECT_FALSE (u.gui ([&] {
			std::shared_ptr<VELMOR::Route> r = route_named (track);
			for (uint32_t n = 0; r && r->nth_plugin (n); ++n) {
				if (r->nth_plugin (n)->name () == "Failing") {
					return true;
				}
			}
			return false;
		})) << "the plug-in is not on the track";
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "failing" }, steps));
}

TEST (Journeys, AnLv2PluginWhoseLibraryIsDamagedSaysWhyAndTheSelectorStays)
{
	JourneyHome home ("damaged-plugin");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	/* a bundle whose description is whole and whose library is not */
	std::string const bundle = home.path ("lv2/ext_gain.lv2");
	for (std::string const& f : files_in (std::string (PRAXEL_TEST_LV2_DIR) + "/ext_gain.lv2", ".ttl")) {
		test_support::write_file (bundle + "/" + Glib::path_get_basename (f), test_support::read_file (f));
	}
	std::string const library = bundle + "/ext_gain.so";
	test_support::write_file (library, std::string (4096, 'x'));
	LV2PathAs lv2 (home.path ("lv2"));
	std::string const selector = "Plugin Selector";
	std::string const told = "(the LV2 plug-in \"Ext Gain\" could not be loaded: " + library;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "damaged"));
		std::string track;
		ASSERT_TRUE (insert_on_a_new_track (u, track, "Ext Gain"));

		ASSERT_TRUE (u.wait_for_window ("Plugin Error"));
		std::vector<std::string> const said = shown_texts (u, "Plugin Error");
		std::string all;
		for (std::string const& t : said) {
			all += t + "\n";
		}
		EXPECT_NE (all.find ("The plugin \"Ext Gain\" could not be loaded"), std::string::npos) << all;
		EXPECT_NE (all.find (told), std::string::npos) << "the message does not say why: " << all;
		ASSERT_TRUE (u.click (Look::text ("OK").in ("Plugin Error")));
		ASSERT_TRUE (u.wait_for_window_gone ("Plugin Error"));
		/* the selector stays, its list as it was */
		EXPECT_TRUE (u.window_shown (selector));
		EXPECT_EQ (u.gui ([] {
			PluginSelector* s = test_support::find_toplevel<PluginSelector> ();
			return s ? s->to_add ().size () : 0u;
		}), 1u) << "the list to insert was emptied";
		ASSERT_TRUE (u.click (Look::text ("Close").in (selector)));
		ASSERT_TRUE (u.wait_for_window_gone (selector));
		EXPECT_FALSE (u.gui ([&] { return (bool) plugin_on (track, "Ext Gain"); })) << "the plug-in is on the track";
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "damaged" }, steps));
}
