/* The test plug-in "Ext Gain": its GUI opens a window of its own, and its
 * factory presets are named with bank and type tags.
 *
 * An LV2 plug-in whose GUI opens a window of its own (the test plug-in "Ext
 * Gain" with an external-ui GUI): asking for its editor opens the GUI's
 * window titled as the plug-in window would be, while the plug-in window
 * stays hidden; a click in the GUI sets the insert's control and the
 * plug-in's parameter, and the GUI hears the new value back; closing the
 * GUI's window stops its updates; asking again opens a new GUI. */

#include <algorithm>
#include <cmath>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "velmor/plugins/lv2_plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "plugins/windows/lv2_plugin_ui.h"
#include "plugins/windows/plugin_presets_ui.h"
#include "plugins/windows/plugin_ui.h"

#include "plugin_test_util.h"
#include "../common/x_pointer.h"

using namespace VELMOR;
using namespace PluginsTest;

namespace {

std::string const ext_uri = "urn:praxel:test:ext-gain";

/* the toplevel GTK window titled `title` that is shown, or null */
GtkWidget*
shown_window (std::string const& title)
{
	GtkWidget* found = nullptr;
	GList* all = gtk_window_list_toplevels ();
	for (GList* i = all; i; i = i->next) {
		GtkWidget* w = GTK_WIDGET (i->data);
		char const* t = gtk_window_get_title (GTK_WINDOW (w));
		if (t && title == t && gtk_widget_get_mapped (w)) {
			found = w;
		}
	}
	g_list_free (all);
	return found;
}

GtkWidget*
child_of_type (GtkWidget* top, GType type)
{
	return PluginsTest::find_widget (top, type, std::string ());
}

class PluginExternalUiTest : public PluginFixture
{
};

} // namespace

TEST_F (PluginExternalUiTest, ExternalLV2GuiOpensItsOwnWindowAndSetsTheControl)
{
	std::shared_ptr<Route> bus = input_bus ("Ext");
	std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, load (LV2, ext_uri)));
	ASSERT_EQ (bus->add_processor (pi, PreFader), 0);
	run_cycles (8);
	std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (pi->plugin ());
	ASSERT_TRUE (lv2);
	ASSERT_TRUE (PluginUIWindow::has_editor (lv2));
	uint32_t const gain = port (lv2, "gain");

	std::unique_ptr<PluginUIWindow> w (new PluginUIWindow (pi, false, true));
	ASSERT_FALSE (w->is_generic ());
	LV2PluginUI* ui = dynamic_cast<LV2PluginUI*> (w->pluginui ());
	ASSERT_TRUE (ui && ui->ok ());
	EXPECT_TRUE (ui->is_external ());
	EXPECT_FALSE (ui->is_external_visible ()) << "no GUI before its window is asked for";
	w->set_title ("Ext: Ext Gain");
	w->show ();
	drain ();
	GtkWidget* gui = nullptr;
	ASSERT_TRUE (run_until ([&] { return (gui = shown_window ("Ext: Ext Gain")) != nullptr && gui != GTK_WIDGET (w->gobj ()); }, 5000)) << "the GUI's own window";
	EXPECT_FALSE (w->get_mapped ()) << "the plug-in window stays hidden";
	EXPECT_TRUE (ui->is_external_visible ());
	EXPECT_TRUE (ui->updating ());

	/* the GUI's button: the insert's control and the plug-in's parameter */
	GtkWidget* label = child_of_type (gui, GTK_TYPE_LABEL);
	ASSERT_TRUE (label);
	EXPECT_TRUE (run_until ([&] { return std::string (gtk_label_get_text (GTK_LABEL (label))) == "gain 1.00"; })) << gtk_label_get_text (GTK_LABEL (label));
	GtkWidget* button = child_of_type (gui, GTK_TYPE_BUTTON);
	ASSERT_TRUE (button);
	gtk_button_clicked (GTK_BUTTON (button));
	EXPECT_DOUBLE_EQ (pi->plugin_control (gain)->get_value (), 1.5);
	EXPECT_TRUE (run_until ([&] { run_cycles (1); return lv2->get_parameter (gain) == 1.5f; })) << lv2->get_parameter (gain);
	/* a change made elsewhere reaches the GUI */
	pi->plugin_control (gain)->set_value (0.5, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] { return std::string (gtk_label_get_text (GTK_LABEL (label))) == "gain 0.50"; })) << gtk_label_get_text (GTK_LABEL (label));

	/* the GUI closes its window: no more updates, the GUI goes */
	GdkEvent* ev = gdk_event_new (GDK_DELETE);
	ev->any.window = GDK_WINDOW (g_object_ref (gui->window));
	gtk_main_do_event (ev);
	gdk_event_free (ev);
	drain ();
	EXPECT_FALSE (ui->is_external_visible ());
	EXPECT_FALSE (ui->updating ());

	/* asked again: a new GUI with the value the plug-in has */
	w->hide ();
	w->show ();
	drain ();
	ASSERT_TRUE (run_until ([&] { return (gui = shown_window ("Ext: Ext Gain")) != nullptr; }, 5000));
	EXPECT_TRUE (ui->is_external_visible ());
	label = child_of_type (gui, GTK_TYPE_LABEL);
	ASSERT_TRUE (label);
	EXPECT_TRUE (run_until ([&] { return std::string (gtk_label_get_text (GTK_LABEL (label))) == "gain 0.50"; })) << gtk_label_get_text (GTK_LABEL (label));
	w.reset ();
	drain ();
	EXPECT_EQ (shown_window ("Ext: Ext Gain"), nullptr) << "the GUI goes with the plug-in window";
}

/* Which of its own GUIs the engine chooses for a plug-in, of what kind, and
 * whether the plug-in window may be resized around it (a GUI that asks for
 * no resizing by the user keeps its window fixed). */
TEST_F (PluginExternalUiTest, TheEngineChoosesEachPluginsGuiAndItsKind)
{
	struct Case {
		char const* uri;
		bool has_ui;
		char const* type;
		bool external;
		bool kx;
		bool resizable;
	} const cases[] = {
		{ "urn:praxel:test:atom-echo", true, "http://lv2plug.in/ns/extensions/ui#GtkUI", false, false, false },
		{ "urn:praxel:test:ext-gain", true, "http://kxstudio.sf.net/ns/lv2ext/external-ui#Widget", true, true, true },
		{ "urn:praxel:test:tone-synth", false, "", false, false, false },
	};
	std::shared_ptr<Route> bus = input_bus ("Kinds");
	for (Case const& c : cases) {
		SCOPED_TRACE (c.uri);
		std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, load (LV2, c.uri)));
		ASSERT_EQ (bus->add_processor (pi, PreFader), 0);
		std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (pi->plugin ());
		ASSERT_TRUE (lv2);
		EXPECT_EQ (PluginUIWindow::has_editor (lv2), c.has_ui);
		EXPECT_EQ (lv2->c_ui () != nullptr, c.has_ui);
		EXPECT_EQ (lv2->c_ui_type () ? std::string (lilv_node_as_uri (lv2->c_ui_type ())) : std::string (), c.type);
		EXPECT_EQ (lv2->is_external_ui (), c.external);
		EXPECT_EQ (lv2->is_external_kx (), c.kx);
		EXPECT_EQ (lv2->ui_is_resizable (), c.resizable);
		if (!c.has_ui || c.external) {
			continue;
		}
		/* an embedded GUI: its window follows it, and the plug-in's messages
		 * are handed over on their own timer while the GUI is up */
		std::unique_ptr<PluginUIWindow> w (new PluginUIWindow (pi, false, true));
		LV2PluginUI* ui = dynamic_cast<LV2PluginUI*> (w->pluginui ());
		ASSERT_TRUE (ui && ui->ok ());
		EXPECT_FALSE (ui->has_instance ()) << "the GUI is made when the window shows";
		w->show ();
		ASSERT_TRUE (ui->has_instance ());
		EXPECT_EQ (w->get_resizable (), c.resizable);
		EXPECT_EQ (ui->receiving_messages (), lv2->has_message_output ());
		w->hide ();
		EXPECT_FALSE (ui->has_instance ());
		EXPECT_FALSE (ui->receiving_messages ()) << "nothing is handed to a GUI that is gone";
		w.reset ();
		drain ();
	}
}

/* The preset browser of "Ext Gain" (four factory presets, three named
 * "Bank - Type - Name"): the bank and type lists come from the labels and
 * narrow the list; a preset's description shows; loading one marks it bold
 * on green until a parameter changes, and "Load" is off while the loaded one
 * is chosen; a user preset goes under "-User-" */
TEST_F (PluginExternalUiTest, PresetBrowserFiltersByTagsAndMarksTheLoadedPreset)
{
	std::shared_ptr<Route> bus = input_bus ("Presets");
	std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, load (LV2, ext_uri)));
	ASSERT_EQ (bus->add_processor (pi, PreFader), 0);
	run_cycles (4);
	PluginPresetsUI b (pi);
	Gtk::Window holder;
	holder.add (b);
	holder.show_all ();
	drain ();

	std::vector<std::string> const all = { "Acme - Bass - Deep Sub", "Acme - Lead & Solo - Bright", "Plain", "Zeta - Bass - Round" };
	EXPECT_EQ (b.labels (), all);
	EXPECT_TRUE (b.banks_shown ());
	EXPECT_TRUE (b.types_shown ());
	EXPECT_EQ (b.banks (), (std::vector<std::string> { "-All-", "Acme", "Zeta" }));
	EXPECT_EQ (b.types (), (std::vector<std::string> { "-All-", "Bass", "Lead & Solo" }));

	struct Case {
		char const* bank;
		char const* type;
		std::vector<std::string> shown;
	} const cases[] = {
		{ "Acme", "-All-", { "Acme - Bass - Deep Sub", "Acme - Lead & Solo - Bright" } },
		{ "Acme", "Bass", { "Acme - Bass - Deep Sub" } },
		{ "-All-", "Bass", { "Acme - Bass - Deep Sub", "Zeta - Bass - Round" } },
		{ "-All-", "Lead & Solo", { "Acme - Lead & Solo - Bright" } },
		{ "-All-", "-All-", all },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.bank) + " / " + c.type);
		ASSERT_TRUE (b.select_bank (c.bank));
		ASSERT_TRUE (b.select_type (c.type));
		EXPECT_EQ (b.labels (), c.shown);
	}

	/* chosen, described, loaded, marked */
	ASSERT_TRUE (b.select ("Acme - Bass - Deep Sub"));
	EXPECT_EQ (b.description (), "Half the level");
	EXPECT_TRUE (b.load_button ().is_sensitive ());
	b.load_selected ();
	uint32_t const gain = port (pi->plugin (), "gain");
	EXPECT_TRUE (run_until ([&] { return std::fabs (pi->plugin_control (gain)->get_value () - 0.5) < 1e-6; }));
	EXPECT_TRUE (run_until ([&] { return b.row_markup ("Acme - Bass - Deep Sub") == "<span weight=\"bold\"  background=\"green\">Acme - Bass - Deep Sub</span>"; }))
	        << b.row_markup ("Acme - Bass - Deep Sub");
	EXPECT_EQ (b.row_markup ("Acme - Lead & Solo - Bright"), "Acme - Lead &amp; Solo - Bright") << "escaped, not marked";
	EXPECT_FALSE (b.load_button ().is_sensitive ()) << "the loaded preset is chosen";
	pi->plugin_control (gain)->set_value (0.9, ZELT::Controllable::NoGroup);
	pi->plugin ()->parameter_changed_externally ();
	EXPECT_TRUE (run_until ([&] { return b.row_markup ("Acme - Bass - Deep Sub") == "Acme - Bass - Deep Sub"; })) << "a change clears the mark";
	ASSERT_TRUE (b.select ("Plain"));
	EXPECT_TRUE (b.load_button ().is_sensitive ());

	/* a user preset */
	pi->plugin ()->save_preset ("Mine");
	EXPECT_TRUE (run_until ([&] { auto v = b.banks (); return std::find (v.begin (), v.end (), "-User-") != v.end (); }));
	ASSERT_TRUE (b.select_bank ("-User-"));
	EXPECT_EQ (b.labels (), (std::vector<std::string> { "Mine" }));
	ASSERT_TRUE (b.select ("Mine"));
	EXPECT_EQ (b.description (), "(user preset)");
	holder.remove ();
}

/* In the preset browser a double click on a preset's row, or Enter on the
 * chosen row, loads that preset, as "Load" does; on the preset loaded and
 * unchanged (where "Load" is off) neither loads it again. */
TEST_F (PluginExternalUiTest, ADoubleClickOrEnterOnAPresetRowLoadsIt)
{
	ASSERT_TRUE (ServerPointer::available ());
	std::shared_ptr<Route> bus = input_bus ("Presets");
	std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, load (LV2, ext_uri)));
	ASSERT_EQ (bus->add_processor (pi, PreFader), 0);
	run_cycles (4);
	PluginPresetsUI b (pi);
	Gtk::Window holder;
	holder.set_default_size (500, 300);
	holder.add (b);
	holder.show_all ();
	ASSERT_TRUE (run_until ([&] { return b.view ().get_mapped () && b.view ().get_height () > 40; }));
	drain ();
	Gtk::TreeView& view = b.view ();
	uint32_t const gain = port (pi->plugin (), "gain");
	auto loaded = [&] () { return pi->plugin ()->last_preset ().valid ? pi->plugin ()->last_preset ().label : std::string (); };
	/* the pointer on a preset's row, as the list shows it now */
	auto to_row = [&] (std::string const& label) {
		std::vector<std::string> const shown = b.labels ();
		auto at = std::find (shown.begin (), shown.end (), label);
		if (at == shown.end ()) {
			return false;
		}
		Gdk::Rectangle r;
		view.get_cell_area (Gtk::TreePath (std::to_string (at - shown.begin ())), *view.get_column (0), r);
		int wx = 0, wy = 0;
		gtk_tree_view_convert_bin_window_to_widget_coords (view.gobj (), r.get_x () + 10, r.get_y () + r.get_height () / 2, &wx, &wy);
		return ServerPointer::move_to (view, wx, wy);
	};
	pi->plugin_control (gain)->set_value (0.9, ZELT::Controllable::NoGroup);
	ASSERT_EQ (loaded (), "");

	/* a double click loads the row's preset */
	ASSERT_TRUE (to_row ("Acme - Bass - Deep Sub"));
	ServerPointer::click (1, 2);
	EXPECT_TRUE (run_until ([&] { return loaded () == "Acme - Bass - Deep Sub"; })) << loaded ();
	EXPECT_TRUE (run_until ([&] { return std::fabs (pi->plugin_control (gain)->get_value () - 0.5) < 1e-6; })) << "the preset's gain";

	/* again on the loaded one: nothing loads (its gain moved meanwhile stays) */
	pi->plugin_control (gain)->set_value (0.7, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (b.select ("Acme - Bass - Deep Sub"));
	ASSERT_FALSE (b.load_button ().is_sensitive ());
	ASSERT_TRUE (to_row ("Acme - Bass - Deep Sub"));
	ServerPointer::click (1, 2);
	drain ();
	EXPECT_NEAR (pi->plugin_control (gain)->get_value (), 0.7, 1e-6) << "not loaded again";

	/* Enter on another chosen row loads that one */
	ASSERT_TRUE (to_row ("Plain"));
	ServerPointer::click (1);
	ASSERT_TRUE (b.load_button ().is_sensitive ()) << "the click chose it";
	EXPECT_EQ (loaded (), "Acme - Bass - Deep Sub") << "a single click only chooses";
	ServerPointer::key (GDK_Return);
	EXPECT_TRUE (run_until ([&] { return loaded () == "Plain"; })) << loaded ();
	holder.remove ();
}
