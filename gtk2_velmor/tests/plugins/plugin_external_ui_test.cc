/* An LV2 plug-in whose GUI opens a window of its own (the test plug-in "Ext
 * Gain" with an external-ui GUI): asking for its editor opens the GUI's
 * window titled as the plug-in window would be, while the plug-in window
 * stays hidden; a click in the GUI sets the insert's control and the
 * plug-in's parameter, and the GUI hears the new value back; closing the
 * GUI's window stops its updates; asking again opens a new GUI. */

#include <gtk/gtk.h>

#include "velmor/plugins/lv2_plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "plugins/windows/lv2_plugin_ui.h"
#include "plugins/windows/plugin_ui.h"

#include "plugin_test_util.h"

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
	if (G_TYPE_CHECK_INSTANCE_TYPE (top, type)) {
		return top;
	}
	if (!GTK_IS_CONTAINER (top)) {
		return nullptr;
	}
	GtkWidget* found = nullptr;
	GList* kids = gtk_container_get_children (GTK_CONTAINER (top));
	for (GList* i = kids; i && !found; i = i->next) {
		found = child_of_type (GTK_WIDGET (i->data), type);
	}
	g_list_free (kids);
	return found;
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
