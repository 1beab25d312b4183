/* What the LV2 GUI host gives a plug-in's own GUI beside the plug-in's
 * features (the test plug-in "Sample Picker", whose embedded GUI asks for a
 * file): the GUI's container as its parent, and value requests. A request
 * for the plug-in's file property opens one file dialog titled with the
 * property's label, preselected with the plug-in's current file; a second
 * request while it is open is refused as busy; cancelling leaves the
 * property; opening a file sets it on the plug-in. Requests for a property
 * the plug-in lacks, or for one that is not a file, are refused. */

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <dlfcn.h>

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <gtkmm/filechooserdialog.h>

#include "velmor/plugins/lv2_plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/uri_map.h"
#include "velmor/session/session.h"
#include "velmor/util/variant.h"
#include "velmor/util/velmor.h"

#include "plugins/windows/generic_pluginui.h"
#include "plugins/windows/lv2_plugin_ui.h"
#include "plugins/windows/plugin_ui.h"

#include "../common/test_support.h"
#include "plugin_test_util.h"

using namespace VELMOR;
using namespace PluginsTest;

namespace {

std::string const picker_uri = "urn:praxel:test:sample-picker";

using PluginsTest::find_widget;

class PluginLv2GuiHostTest : public PluginFixture
{
protected:
	static uint32_t key (char const* which) { return URIMap::instance ().uri_to_id ((picker_uri + "#" + which).c_str ()); }
};

} // namespace

TEST_F (PluginLv2GuiHostTest, TheGuiGetsItsParentAndAFileItAsksFor)
{
	std::string const dir = test_support::make_temp_dir ("praxel-lv2-request");
	ASSERT_FALSE (dir.empty ());
	std::string const first = dir + "/first.wav";
	std::string const second = dir + "/second.wav";
	for (std::string const& f : { first, second }) {
		std::ofstream (f) << "RIFF";
	}

	std::shared_ptr<Route> bus = input_bus ("Pick");
	std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, load (LV2, picker_uri)));
	ASSERT_EQ (bus->add_processor (pi, PreFader), 0);
	run_cycles (8);
	std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (pi->plugin ());
	ASSERT_TRUE (lv2);
	ASSERT_TRUE (lv2->set_property (key ("sample"), Variant (Variant::PATH, first)));

	std::unique_ptr<PluginUIWindow> w (new PluginUIWindow (pi, false, true));
	ASSERT_FALSE (w->is_generic ());
	LV2PluginUI* ui = dynamic_cast<LV2PluginUI*> (w->pluginui ());
	ASSERT_TRUE (ui && ui->ok ());
	ASSERT_FALSE (ui->is_external ());
	w->show ();
	drain ();
	GtkWidget* top = GTK_WIDGET (w->gobj ());
	GtkWidget* choose = nullptr;
	ASSERT_TRUE (run_until ([&] { return (choose = find_widget (top, GTK_TYPE_BUTTON, "Choose Sample...")) && gtk_widget_get_mapped (choose); }, 5000));

	/* the container the GUI sits in is the parent it was given */
	ASSERT_TRUE (ui->gui_container ());
	EXPECT_TRUE (gtk_widget_is_ancestor (choose, GTK_WIDGET (ui->gui_container ()->gobj ())));
	char given[64];
	snprintf (given, sizeof (given), "parent: %p", (void*) ui->gui_container ()->gobj ());
	EXPECT_TRUE (find_widget (top, GTK_TYPE_LABEL, given)) << "the GUI was given its container";
	GtkWidget* status = find_widget (top, GTK_TYPE_LABEL, "no request yet");
	ASSERT_TRUE (status);
	auto status_is = [&] (std::string const& s) { return s == gtk_label_get_text (GTK_LABEL (status)); };

	/* refused: no such property, not a file */
	struct Refusal {
		char const* what;
		uint32_t key;
		LV2UI_Request_Value_Status status;
	} const refused[] = {
		{ "a key the plug-in lacks", URIMap::instance ().uri_to_id ("urn:praxel:test:no-such-property"), LV2UI_REQUEST_VALUE_ERR_UNKNOWN },
		{ "a text property", key ("title"), LV2UI_REQUEST_VALUE_ERR_UNSUPPORTED },
	};
	for (Refusal const& r : refused) {
		EXPECT_EQ (ui->request_value (r.key), r.status) << r.what;
		EXPECT_EQ (ui->request_dialog (r.key), nullptr) << r.what;
	}

	/* asked from the GUI: one dialog, with the plug-in's file */
	gtk_button_clicked (GTK_BUTTON (choose));
	EXPECT_TRUE (status_is ("request 0")) << gtk_label_get_text (GTK_LABEL (status));
	Gtk::FileChooserDialog* d = ui->request_dialog (key ("sample"));
	ASSERT_TRUE (d);
	EXPECT_EQ (d->get_title (), "Sample");
	EXPECT_EQ (static_cast<Gtk::FileChooser*> (d)->get_action (), Gtk::FILE_CHOOSER_ACTION_OPEN);
	EXPECT_TRUE (run_until ([&] { return d->get_mapped (); }));
	EXPECT_TRUE (run_until ([&] { return d->get_filename () == first; })) << d->get_filename ();
	gtk_button_clicked (GTK_BUTTON (choose));
	EXPECT_TRUE (status_is ("request 1")) << "busy while its dialog is open";
	EXPECT_EQ (ui->request_dialog (key ("sample")), d);

	/* cancelled: the property stays, the key is free again */
	d->response (Gtk::RESPONSE_CANCEL);
	EXPECT_EQ (ui->request_dialog (key ("sample")), nullptr);
	drain ();
	EXPECT_EQ (lv2->get_property (key ("sample")).get_string (), first);

	/* another file opened: the plug-in has it */
	gtk_button_clicked (GTK_BUTTON (choose));
	EXPECT_TRUE (status_is ("request 0"));
	d = ui->request_dialog (key ("sample"));
	ASSERT_TRUE (d);
	d->set_filename (second);
	ASSERT_TRUE (run_until ([&] { return d->get_filename () == second; })) << d->get_filename ();
	d->response (Gtk::RESPONSE_ACCEPT);
	EXPECT_EQ (ui->request_dialog (key ("sample")), nullptr);
	EXPECT_TRUE (run_until ([&] { return lv2->get_property (key ("sample")).get_string () == second; })) << lv2->get_property (key ("sample")).get_string ();

	/* a dialog left open goes with the GUI's window */
	gtk_button_clicked (GTK_BUTTON (choose));
	ASSERT_TRUE (ui->request_dialog (key ("sample")));
	w.reset ();
	drain ();
	EXPECT_EQ (lv2->get_property (key ("sample")).get_string (), second);
	g_remove (first.c_str ());
	g_remove (second.c_str ());
	g_rmdir (dir.c_str ());
}

/* The GUI is told the program's look among its options, as the theme last
 * set it when the GUI is made: an embedded GUI made again at the next show
 * of its window has the look of that time. */
TEST_F (PluginLv2GuiHostTest, TheGuiGetsTheProgramsLookAsItIsWhenMade)
{
	struct Look {
		uint32_t background, foreground, contrasting;
		float scale;
		bool boxy, flat;
		char const* shown;
	} const looks[] = {
		{ 0x1e1e22ff, 0xe0e0e0ff, 0x33ff33ff, 1.0f, false, true, "look: bg 1e1e22ff fg e0e0e0ff contrast 33ff33ff scale 1.00 boxy 0 flat 1" },
		{ 0x40506aff, 0x101010ff, 0xff8000ff, 1.5f, true, false, "look: bg 40506aff fg 101010ff contrast ff8000ff scale 1.50 boxy 1 flat 0" },
	};
	uint32_t const saved[] = { LV2Plugin::_ui_background_color, LV2Plugin::_ui_foreground_color, LV2Plugin::_ui_contrasting_color };
	bool const saved_boxy = LV2Plugin::_ui_style_boxy, saved_flat = LV2Plugin::_ui_style_flat;
	float const saved_scale = global_ui_scale_factor ();

	std::shared_ptr<Route> bus = input_bus ("Look");
	std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, load (LV2, picker_uri)));
	ASSERT_EQ (bus->add_processor (pi, PreFader), 0);
	run_cycles (4);
	std::unique_ptr<PluginUIWindow> w (new PluginUIWindow (pi, false, true));
	LV2PluginUI* ui = dynamic_cast<LV2PluginUI*> (w->pluginui ());
	ASSERT_TRUE (ui && ui->ok ());
	ASSERT_FALSE (ui->is_external ());
	GtkWidget* top = GTK_WIDGET (w->gobj ());
	for (Look const& l : looks) {
		LV2Plugin::_ui_background_color = l.background;
		LV2Plugin::_ui_foreground_color = l.foreground;
		LV2Plugin::_ui_contrasting_color = l.contrasting;
		LV2Plugin::_ui_style_boxy = l.boxy;
		LV2Plugin::_ui_style_flat = l.flat;
		set_global_ui_scale_factor (l.scale);
		w->show ();
		GtkWidget* shown = nullptr;
		EXPECT_TRUE (run_until ([&] { return (shown = find_widget (top, GTK_TYPE_LABEL, l.shown)) && gtk_widget_get_mapped (shown); }, 5000))
		        << l.shown;
		w->hide ();
		drain ();
	}
	w.reset ();
	drain ();
	LV2Plugin::_ui_background_color = saved[0];
	LV2Plugin::_ui_foreground_color = saved[1];
	LV2Plugin::_ui_contrasting_color = saved[2];
	LV2Plugin::_ui_style_boxy = saved_boxy;
	LV2Plugin::_ui_style_flat = saved_flat;
	set_global_ui_scale_factor (saved_scale);
}

/* The GUI is made once for each show of its window, never beside it only to
 * see whether it can be (many GUIs take a second instance of themselves
 * badly): opening the window makes one instance, hiding and showing it
 * again one more. A GUI that cannot be made when the window shows leaves
 * the generic controls in the window. */
TEST_F (PluginLv2GuiHostTest, TheGuiIsMadeOnceForEachShowAndOneThatFailsLeavesTheGenericControls)
{
	std::shared_ptr<Route> bus = input_bus ("Once");
	std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, load (LV2, picker_uri)));
	ASSERT_EQ (bus->add_processor (pi, PreFader), 0);
	run_cycles (4);

	/* the GUI's library, as suil loads it, and its count of instances */
	std::string gui_library;
	std::string const path = PRAXEL_TEST_LV2_PATH;
	for (std::string::size_type b = 0, e; b <= path.size (); b = e + 1) {
		e = std::min (path.find (':', b), path.size ());
		std::string const f = path.substr (b, e - b) + "/sample_picker.lv2/sample_picker_ui.so";
		if (test_support::exists (f)) {
			gui_library = f;
		}
	}
	ASSERT_FALSE (gui_library.empty ());
	void* lib = dlopen (gui_library.c_str (), RTLD_NOW);
	ASSERT_TRUE (lib) << dlerror ();
	int const* made = static_cast<int const*> (dlsym (lib, "sample_picker_ui_instances"));
	ASSERT_TRUE (made);
	int const before = *made;

	std::unique_ptr<PluginUIWindow> w (new PluginUIWindow (pi, false, true));
	ASSERT_FALSE (w->is_generic ());
	LV2PluginUI* ui = dynamic_cast<LV2PluginUI*> (w->pluginui ());
	ASSERT_TRUE (ui && ui->ok ());
	EXPECT_EQ (*made, before) << "a window not yet shown has made no GUI";
	w->show ();
	ASSERT_TRUE (run_until ([&] { return ui->gui_widget () && ui->gui_widget ()->get_mapped (); }, 5000));
	EXPECT_EQ (*made, before + 1) << "the window's first show";
	w->hide ();
	drain ();
	w->show ();
	ASSERT_TRUE (run_until ([&] { return ui->gui_widget () && ui->gui_widget ()->get_mapped (); }, 5000));
	EXPECT_EQ (*made, before + 2) << "shown again: one more";
	w->hide ();
	drain ();
	w.reset ();
	drain ();
	EXPECT_EQ (*made, before + 2);

	/* a GUI that refuses to be made: the generic controls show instead */
	g_setenv ("SAMPLE_PICKER_UI_FAILS", "1", TRUE);
	std::unique_ptr<PluginUIWindow> failing (new PluginUIWindow (pi, false, true));
	EXPECT_FALSE (failing->is_generic ()) << "the GUI is only tried when the window shows";
	failing->show ();
	g_unsetenv ("SAMPLE_PICKER_UI_FAILS");
	EXPECT_TRUE (failing->is_generic ());
	EXPECT_TRUE (dynamic_cast<GenericPluginUI*> (failing->pluginui ()));
	EXPECT_TRUE (run_until ([&] { return failing->get_mapped (); }, 5000)) << "the window shows its generic controls";
	EXPECT_EQ (*made, before + 2);
	failing.reset ();
	drain ();
	dlclose (lib);
}
