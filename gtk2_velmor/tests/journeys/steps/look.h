/* What a user looks for on the screen: a widget told by its window, its
 * name, its visible text, the action it runs or its kind, and which of
 * several alike it is. Built in the journey's thread, searched for in the
 * GUI thread (find and find_all run there only):
 *
 *   Look::text ("Add and Close").in ("Add Track")    the add-track dialog's button
 *   Look::action ("Transport/Record")                the transport's record button
 *   Look::named ("MixerStripPane").of<Gtk::Paned> ()  a widget by its name and kind
 *   Look::text ("Fader").within (Look::text ("Audio 1"))
 *
 * A name that ends in '*' matches every name that starts so
 * (Look::named ("AudioTrackControlsBase*"), selected or not).
 *
 * Only shown widgets count (mapped, in a mapped window). A label found by
 * its text stands for the button or menu item it labels. */

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glib-object.h>
#include <glibmm/objectbase.h>

typedef struct _GtkWidget GtkWidget;

namespace journey {

struct Look {
	std::string window;  /* part of the title of its top-level window; empty: any */
	bool main_window = false; /* only in the program's main window */
	std::string want_name;   /* the widget's name (gtk_widget_get_name); "Prefix*" for a name that starts so */
	std::string want_text;   /* its visible text, whole */
	std::string want_action; /* its related action, "Group/name" or "name" */
	std::string want_tip;    /* part of its tooltip */
	GType want_type = 0;     /* its kind or a base of it */
	/* the program's own widget class it is (a class of ours shares the
	 * toolkit kind of the class it derives from: every Gtk::Alignment is
	 * an alignment, a bar controller or not); empty: any */
	std::function<bool (GtkWidget*)> want_class;
	int index = 0;       /* the n-th match, in the order of the widget tree */
	std::shared_ptr<Look> parent; /* a widget it lies inside */

	static Look named (std::string const&);
	static Look text (std::string const&);
	static Look action (std::string const&);
	static Look tooltip (std::string const&);
	static Look of_type (GType);
	template <typename W> static Look of ()
	{
		Look l = of_type (W::get_base_type ());
		l.want_class = is_a<W>;
		return l;
	}

	Look in (std::string const& window_title) const;
	Look in_main_window () const;
	Look within (Look const& ancestor) const;
	Look nth (int) const;
	Look kind (GType) const;
	template <typename W> Look is () const
	{
		Look l = kind (W::get_base_type ());
		l.want_class = is_a<W>;
		return l;
	}

	/* "button \"Apply\" in \"Welcome to\"", for messages */
	std::string describe () const;

	/* GUI thread: every match, or the index-th */
	std::vector<GtkWidget*> find_all () const;
	GtkWidget* find () const;
	/* GUI thread: where `w` stands among every match (-1 when it is not one) */
	int index_of (GtkWidget* w) const;

	/* GUI thread: whether the widget's C++ object is a W; a widget the
	 * toolkit made with none (a dialog's own parts) is taken by its kind */
	template <typename W> static bool is_a (GtkWidget* w)
	{
		Glib::ObjectBase* o = Glib::ObjectBase::_get_current_wrapper ((GObject*) w);
		return !o || dynamic_cast<W*> (o);
	}
};

/* GUI thread: the shown top-level windows, and the titles of them for messages */
std::vector<GtkWidget*> shown_toplevels ();
std::string shown_window_titles ();

/* GUI thread: what a widget shows as its text ("" for none) */
std::string widget_text (GtkWidget*);

} // namespace journey
