/* A region follows a change of the colour theme at once, as a user trying
 * themes expects: the tone imported and spread over the timeline, then
 * Window > Preferences, Appearance > Colors, and the light theme chosen from its
 * "Color Theme" choice ("Light"). The region's waves take the light theme's waveform
 * colours (fill with its alpha, outline, clip marks and zero line), its
 * body the theme's region colour and its frame the theme's frame colour,
 * with nothing else done to it. */

#include <cstdlib>
#include <functional>

#include <gtkmm/treeview.h>

#include "editor_steps.h"
#include "journey.h"

#include "canvas/rectangle.h"
#include "waveview/wave_view.h"

#include "config/ui_config.h"
#include "editing/regions/audio_region_view.h"

using namespace journey;

namespace {

/* GUI thread: the "Color Theme" choice of the preferences, or null */
GtkWidget*
theme_choice ()
{
	GtkWidget* label = Look::text ("Color Theme").find ();
	GtkWidget* box = label ? gtk_widget_get_parent (label) : nullptr;
	GtkWidget* found = nullptr;
	std::function<void (GtkWidget*)> walk = [&] (GtkWidget* w) {
		if (found) {
			return;
		}
		if (GTK_IS_COMBO_BOX (w)) {
			found = w;
		} else if (GTK_IS_CONTAINER (w)) {
			GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
			for (GList* k = kids; k; k = k->next) {
				walk (GTK_WIDGET (k->data));
			}
			g_list_free (kids);
		}
	};
	if (box) {
		walk (box);
	}
	return found;
}

/* GUI thread: the row of a theme in that choice, by its name in any case (-1: not offered) */
int
theme_row (std::string const& name)
{
	GtkWidget* c = theme_choice ();
	GtkTreeModel* m = c ? gtk_combo_box_get_model (GTK_COMBO_BOX (c)) : nullptr;
	GtkTreeIter it;
	int n = 0;
	for (bool ok = m && gtk_tree_model_get_iter_first (m, &it); ok; ok = gtk_tree_model_iter_next (m, &it), ++n) {
		gchar* s = nullptr;
		gtk_tree_model_get (m, &it, 0, &s, -1);
		const bool same = s && g_ascii_strcasecmp (name.c_str (), s) == 0;
		g_free (s);
		if (same) {
			return n;
		}
	}
	return -1;
}

/* GUI thread: whether the region's items show what the theme says */
bool
in_theme_colours ()
{
	AudioRegionView* v = dynamic_cast<AudioRegionView*> (only_region_view ());
	if (!v || v->wave_views ().empty () || !v->get_canvas_frame ()) {
		return false;
	}
	UIConfiguration& ui = UIConfiguration::instance ();
	for (VelmorWaveView::WaveView* w : v->wave_views ()) {
		if (w->fill_color () != ui.color_mod ("waveform fill", "waveform alpha") || w->outline_color () != ui.color ("waveform outline")
		    || w->clip_color () != ui.color ("clipped waveform") || w->zero_color () != ui.color ("zero line")) {
			return false;
		}
	}
	return v->get_canvas_frame ()->outline_color () == ui.color ("time axis frame") && v->get_canvas_frame ()->fill_color () == v->get_fill_color ();
}

} // namespace

TEST (Journeys, ARegionTakesTheColoursOfATheme)
{
	JourneyHome home ("theme-region");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mix"));
		ASSERT_TRUE (tone_across_the_timeline (u));
		ASSERT_TRUE (u.wait_until ("the region's waves", [&] { return u.gui ([] { return in_theme_colours (); }); }));
		/* the light theme's waveform outline, as it is in its file */
		const uint32_t light_wave = 0x283040;
		ASSERT_NE (u.gui ([] { return UIConfiguration::instance ().color ("waveform outline") & 0xffffff00; }), light_wave << 8);

		ASSERT_TRUE (u.open_menu ("Window"));
		ASSERT_TRUE (u.click (Look::action ("Common/menu-show-preferences")));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in_main_window (), "Colors"));
		ASSERT_TRUE (u.wait_until ("the theme choice", [&] { return u.gui ([] { return theme_choice () != nullptr && theme_row ("light") >= 0; }); }));
		const int row = u.gui ([] { return theme_row ("light"); });
		Area const choice = u.gui ([] { return on_screen (theme_choice ()); });
		ASSERT_FALSE (choice.empty ());
		ASSERT_TRUE (pick_in_choice (u, choice, row, "the light theme"));
		ASSERT_TRUE (u.wait_until ("the light theme in use", [&] {
			return u.gui ([] { return UIConfiguration::instance ().color ("waveform outline") & 0xffffff00; }) == light_wave << 8;
		}));
		EXPECT_TRUE (u.wait_until ("the region in the light theme's colours", [&] { return u.gui ([] { return in_theme_colours (); }); }));
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "mix" }, steps));
}
