/*
 * Descriptions of widgets are built by value and then matched against the live widget tree. Each
 * maker or refiner returns its own copy with a condition set, so a partly built description can be
 * kept and refined in several ways. find_all chooses where to start (the parent's matches, or the
 * shown top-level windows), walks the shown widgets below and keeps those that meet every
 * condition set. find and index_of count in the order it returns, so a number holds only while the
 * tree stays as it is.
 */
#include "look.h"

#include <algorithm>
#include <functional>

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include "widgets/velmor_button.h"
#include "zedor2ezu/activatable.h"

#include "app/ui/velmor_ui.h"

namespace journey {

namespace {

std::string
quoted (std::string const& s)
{
	return "\"" + s + "\"";
}

bool
shown (GtkWidget* w)
{
	return GTK_WIDGET_VISIBLE (w) && GTK_WIDGET_MAPPED (w);
}

/* the button or menu item a label belongs to (a stock button is a button
 * around an alignment around a box around the label) */
GtkWidget*
labelled (GtkWidget* label)
{
	GtkWidget* w = label;
	// In the nesting above, the box is one step up, the alignment two and the button three; the
	// fourth step leaves room for one more container. A label with no button or menu item that
	// near stands for itself.
	for (int up = 0; up < 4 && w; ++up) {
		w = gtk_widget_get_parent (w);
		if (w && (GTK_IS_BUTTON (w) || GTK_IS_MENU_ITEM (w))) {
			return w;
		}
	}
	return label;
}

std::string
window_title (GtkWidget* toplevel)
{
	if (!GTK_IS_WINDOW (toplevel)) {
		return std::string ();
	}
	char const* t = gtk_window_get_title (GTK_WINDOW (toplevel));
	return t ? t : "";
}

std::string
action_path (GtkAction* a)
{
	if (!a) {
		return std::string ();
	}
	std::string path = gtk_action_get_name (a);
	GtkActionGroup* g = nullptr;
	// g_object_get hands over a reference to the group, which has to be given back below. An
	// action without a group keeps its bare name, without a slash.
	g_object_get (a, "action-group", &g, nullptr);
	if (g) {
		path = std::string (gtk_action_group_get_name (g)) + "/" + path;
		g_object_unref (g);
	}
	return path;
}

std::string
related_action (GtkWidget* w)
{
	Gtk::Widget* cw = Glib::wrap (w);
	// The program's own activatable widgets are asked first, through their C++ object; one without
	// an action still gets the toolkit's own question below.
	if (Zedor2ezu::Activatable* act = dynamic_cast<Zedor2ezu::Activatable*> (cw)) {
		if (act->get_related_action ()) {
			return action_path (act->get_related_action ()->gobj ());
		}
	}
	if (GTK_IS_ACTIVATABLE (w)) {
		return action_path (gtk_activatable_get_related_action (GTK_ACTIVATABLE (w)));
	}
	return std::string ();
}

bool
action_matches (std::string const& have, std::string const& want)
{
	if (have.empty ()) {
		return false;
	}
	// "Transport/Record" is found by "Transport/Record" or by "Record" alone, but not by
	// "Transport/Rec": with a slash the whole path must be equal, without one the whole last part.
	if (want.find ('/') != std::string::npos) {
		return have == want;
	}
	std::string::size_type slash = have.rfind ('/');
	return (slash == std::string::npos ? have : have.substr (slash + 1)) == want;
}

void
walk (GtkWidget* w, std::function<void (GtkWidget*)> const& visit)
{
	// A hidden widget ends the walk for everything below it. A container is visited before its
	// children, which gives the order that index counts in.
	if (!shown (w)) {
		return;
	}
	visit (w);
	if (GTK_IS_CONTAINER (w)) {
		std::vector<GtkWidget*> children;
		gtk_container_forall (
		    GTK_CONTAINER (w), [] (GtkWidget* c, gpointer data) { static_cast<std::vector<GtkWidget*>*> (data)->push_back (c); }, &children);
		for (GtkWidget* c : children) {
			walk (c, visit);
		}
	}
	/* a menu item's submenu lives in a window of its own, walked as a top-level */
}

} // namespace

Look
Look::named (std::string const& n)
{
	Look l;
	l.want_name = n;
	return l;
}

Look
Look::text (std::string const& t)
{
	Look l;
	l.want_text = t;
	return l;
}

Look
Look::action (std::string const& a)
{
	Look l;
	l.want_action = a;
	return l;
}

Look
Look::tooltip (std::string const& t)
{
	Look l;
	l.want_tip = t;
	return l;
}

Look
Look::of_type (GType t)
{
	Look l;
	l.want_type = t;
	return l;
}

Look
Look::in (std::string const& w) const
{
	Look l (*this);
	l.window = w;
	return l;
}

Look
Look::in_main_window () const
{
	Look l (*this);
	l.main_window = true;
	return l;
}

Look
Look::within (Look const& ancestor) const
{
	Look l (*this);
	// The ancestor is copied, so changing or dropping the caller's description later has no effect
	// on this one.
	l.parent = std::make_shared<Look> (ancestor);
	return l;
}

Look
Look::nth (int i) const
{
	Look l (*this);
	l.index = i;
	return l;
}

Look
Look::kind (GType t) const
{
	Look l (*this);
	l.want_type = t;
	return l;
}

std::string
Look::describe () const
{
	std::string d = want_type ? g_type_name (want_type) : "widget";
	if (!want_name.empty ()) {
		d += " named " + quoted (want_name);
	}
	if (!want_text.empty ()) {
		d += " " + quoted (want_text);
	}
	if (!want_action.empty ()) {
		d += " of action " + quoted (want_action);
	}
	if (!want_tip.empty ()) {
		d += " with tooltip " + quoted (want_tip);
	}
	// Indexes start at 0 but messages count from 1: nth (1) reads "(number 2)".
	if (index) {
		d += " (number " + std::to_string (index + 1) + ")";
	}
	if (parent) {
		d += " inside " + parent->describe ();
	}
	if (!window.empty ()) {
		d += " in window " + quoted (window);
	}
	if (main_window) {
		d += " in the main window";
	}
	return d;
}

std::vector<GtkWidget*>
shown_toplevels ()
{
	std::vector<GtkWidget*> out;
	GList* all = gtk_window_list_toplevels ();
	for (GList* i = all; i; i = i->next) {
		GtkWidget* w = GTK_WIDGET (i->data);
		if (shown (w)) {
			out.push_back (w);
		}
	}
	g_list_free (all);
	return out;
}

std::string
shown_window_titles ()
{
	std::string s;
	for (GtkWidget* w : shown_toplevels ()) {
		std::string const t = window_title (w);
		if (t.empty ()) {
			continue; /* menus, tooltips, the drag windows */
		}
		s += (s.empty () ? "" : ", ") + quoted (t);
	}
	return s.empty () ? "none" : s;
}

std::string
widget_text (GtkWidget* w)
{
	if (GTK_IS_LABEL (w)) {
		char const* t = gtk_label_get_text (GTK_LABEL (w));
		return t ? t : "";
	}
	if (VelmorWidgets::VelmorButton* b = dynamic_cast<VelmorWidgets::VelmorButton*> (Glib::wrap (w))) {
		return b->get_text ();
	}
	return std::string ();
}

std::vector<GtkWidget*>
Look::find_all () const
{
	std::vector<GtkWidget*> roots;
	if (parent) {
		roots = parent->find_all ();
	} else {
		// Before the program's interface exists this is null, and a search limited to the main
		// window finds nothing.
		GtkWidget* main = VELMOR_UI::theVelmorUI ? GTK_WIDGET (VELMOR_UI::theVelmorUI->main_window_ref ().gobj ()) : nullptr;
		for (GtkWidget* t : shown_toplevels ()) {
			if (main_window && t != main) {
				continue;
			}
			if (window.empty () || window_title (t).find (window) != std::string::npos) {
				roots.push_back (t);
			}
		}
	}

	std::vector<GtkWidget*> out;
	for (GtkWidget* root : roots) {
		// Roots taken from a parent are not windows, so the title is checked on the window each of
		// them lies in.
		if (parent && !window.empty () && window_title (gtk_widget_get_toplevel (root)).find (window) == std::string::npos) {
			continue;
		}
		walk (root, [&] (GtkWidget* w) {
			// A widget does not lie inside itself, so the parent's own match is left out.
			if (w == root && parent) {
				return;
			}
			// The text is compared with the visited widget, the other conditions with the hit: for
			// a label in a button, name, action, tooltip and kind are those of the button.
			GtkWidget* hit = w;
			if (!want_text.empty ()) {
				if (widget_text (w) != want_text) {
					return;
				}
				if (GTK_IS_LABEL (w)) {
					hit = labelled (w);
				}
			}
			if (!want_name.empty ()) {
				char const* n = gtk_widget_get_name (hit);
				if (!n) {
					return;
				}
				bool const prefix = want_name.back () == '*';
				// "AudioTrackControlsBase*" compares only the 22 characters before the star; a
				// lone "*" takes every name.
				if (prefix ? std::string (n).compare (0, want_name.size () - 1, want_name, 0, want_name.size () - 1) != 0 : want_name != n) {
					return;
				}
			}
			if (!want_action.empty () && !action_matches (related_action (hit), want_action)) {
				return;
			}
			if (!want_tip.empty ()) {
				gchar* t = gtk_widget_get_tooltip_text (hit);
				bool const has = t && std::string (t).find (want_tip) != std::string::npos;
				g_free (t);
				if (!has) {
					return;
				}
			}
			if (want_type && !g_type_is_a (G_OBJECT_TYPE (hit), want_type)) {
				return;
			}
			if (want_class && !want_class (hit)) {
				return;
			}
			// Two equal labels in one button, or a root lying inside another, lead to the same
			// widget again; it is kept once so that indexes count widgets.
			if (std::find (out.begin (), out.end (), hit) == out.end ()) {
				out.push_back (hit);
			}
		});
	}
	return out;
}

GtkWidget*
Look::find () const
{
	std::vector<GtkWidget*> all = find_all ();
	return index < (int) all.size () ? all[index] : nullptr;
}

int
Look::index_of (GtkWidget* w) const
{
	std::vector<GtkWidget*> all = find_all ();
	for (size_t i = 0; i < all.size (); ++i) {
		if (all[i] == w) {
			return (int) i;
		}
	}
	return -1;
}

} // namespace journey
