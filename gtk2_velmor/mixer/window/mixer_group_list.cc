#include "mixer/window/mixer_group_list.h"

#include <list>
#include <vector>

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "text/i18n.h"
#include "mixer/window/mixer_group_tabs.h"
#include "mixer/window/mixer_ui.h"

using namespace VELMOR;

MixerGroupList::MixerGroupList (Mixer_UI& m)
	: _mixer (m)
{
	/* the route groups: shown or not, and their names */
	_model = Gtk::ListStore::create (_columns);
	_list.set_model (_model);
	Gtk::CellRendererToggle* gshow = Gtk::manage (new Gtk::CellRendererToggle);
	gshow->property_activatable () = true;
	gshow->signal_toggled ().connect ([this] (Glib::ustring const& path) {
		if (_mixer.group_rebuild_in_progress ()) {
			return;
		}
		Gtk::TreeModel::iterator i = _model->get_iter (path);
		if (i) {
			RouteGroup* g = (*i)[_columns.group];
			if (g) {
				set_shown (g, g->is_hidden ());
			}
		}
	});
	int const gc = _list.append_column (_("Show"), *gshow) - 1;
	_list.get_column (gc)->add_attribute (gshow->property_active (), _columns.shown);
	Gtk::CellRendererText* gname = Gtk::manage (new Gtk::CellRendererText);
	gname->property_editable () = true;
	gname->signal_edited ().connect ([this] (Glib::ustring const& path, Glib::ustring const& text) {
		Gtk::TreeModel::iterator i = _model->get_iter (path);
		if (!i) {
			return;
		}
		RouteGroup* g = (*i)[_columns.group];
		if (g && !text.empty () && text != g->name ()) {
			g->set_name (text);
		}
	});
	int const nc = _list.append_column (_("Group"), *gname) - 1;
	_list.get_column (nc)->add_attribute (gname->property_text (), _columns.label);
	_list.set_name ("MixerGroupList");
	/* rows dragged to a new place give the session's groups that order */
	_list.set_reorderable (true);
	_model->signal_row_deleted ().connect ([this] (Gtk::TreeModel::Path const&) { row_deleted (); });
	_list.signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerGroupList::button_press), false);
	_scroller.add (_list);
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
}

void
MixerGroupList::refill ()
{
	Gtk::TreeModel::Path unnamed;
	std::map<RouteGroup*, bool> hidden;
	std::vector<RouteGroup*> turned;
	{
		/* as it was again afterwards: strips loaded from a file hold it
		 * raised while groups they bring fill the list */
		Mixer_UI::GroupRebuild rebuilding (_mixer);
		_model->clear ();
		if (_mixer.session ()) {
			for (RouteGroup* g : _mixer.session ()->route_groups ()) {
				hidden[g] = g->is_hidden ();
				std::map<RouteGroup*, bool>::const_iterator was = _hidden.find (g);
				if (was != _hidden.end () && was->second != g->is_hidden ()) {
					turned.push_back (g);
				}
				Gtk::TreeModel::iterator i = _model->append ();
				Gtk::TreeModel::Row row = *i;
				row[_columns.shown] = !g->is_hidden ();
				row[_columns.group] = g;
				if (g->name ().empty ()) {
					/* a group without a name is named at once */
					row[_columns.label] = std::string (_("unnamed"));
					unnamed = _model->get_path (i);
				} else {
					row[_columns.label] = g->name ();
				}
			}
		}
		if (!unnamed.empty ()) {
			/* the name column has the focus: with the "Show" column focused the
			 * toolkit would activate its toggle instead of editing the name */
			_list.set_cursor (unnamed, *_list.get_column (1), *_list.get_column (1)->get_first_cell_renderer (), true);
		}
	}
	_hidden.swap (hidden);
	/* only a change of the flag: a group renamed or recoloured leaves the
	 * strips its user hid one by one hidden */
	for (RouteGroup* g : turned) {
		std::shared_ptr<RouteList> rl = g->route_list ();
		for (std::shared_ptr<Route> const& r : *rl) {
			_mixer.set_strip_shown (r, !g->is_hidden ());
		}
	}
	_mixer.group_tabs ()->set_dirty ();
}

void
MixerGroupList::row_deleted ()
{
	if (_mixer.group_rebuild_in_progress () || !_mixer.session ()) {
		return;
	}
	std::list<RouteGroup*> order;
	for (Gtk::TreeModel::Row const& row : _model->children ()) {
		if (RouteGroup* g = row[_columns.group]) {
			order.push_back (g);
		}
	}
	/* after the view's drag has finished with the model: the session's
	 * answer rebuilds the list */
	Glib::signal_idle ().connect_once ([this, order] () {
		if (_mixer.session ()) {
			_mixer.session ()->reorder_route_groups (order);
			_mixer.group_tabs ()->set_dirty ();
		}
	});
}

bool
MixerGroupList::button_press (GdkEventButton* ev)
{
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* column = nullptr;
	int cx, cy;
	if (!_list.get_path_at_pos ((int) ev->x, (int) ev->y, path, column, cx, cy) || !_model->get_iter (path)) {
		/* below the rows: the group menu without a group */
		if (ev->button == 3) {
			_mixer.group_tabs ()->get_menu (nullptr, false)->popup (ev->button, ev->time);
		}
		return true;
	}
	RouteGroup* g = (*_model->get_iter (path))[_columns.group];
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		_mixer.group_tabs ()->get_menu (g, false)->popup (ev->button, ev->time);
		return true;
	}
	/* the show column's toggle and the name's editing are the view's */
	return false;
}

void
MixerGroupList::activate_all ()
{
	if (_mixer.session ()) {
		for (RouteGroup* g : _mixer.session ()->route_groups ()) {
			g->set_active (true, &_mixer);
		}
	}
}

void
MixerGroupList::disable_all ()
{
	if (_mixer.session ()) {
		for (RouteGroup* g : _mixer.session ()->route_groups ()) {
			g->set_active (false, &_mixer);
		}
	}
}

void
MixerGroupList::remove_selected ()
{
	std::vector<Gtk::TreeModel::Path> rows = _list.get_selection ()->get_selected_rows ();
	if (!_mixer.session () || rows.empty ()) {
		return;
	}
	Gtk::TreeModel::iterator i = _model->get_iter (rows.front ());
	if (RouteGroup* g = i ? (RouteGroup*) (*i)[_columns.group] : nullptr) {
		_mixer.session ()->remove_route_group (g);
	}
}

void
MixerGroupList::set_shown (RouteGroup* g, bool yn)
{
	/* a hidden group hides its strips */
	g->set_hidden (!yn, &_mixer);
	std::shared_ptr<RouteList> rl = g->route_list ();
	for (std::shared_ptr<Route> const& r : *rl) {
		_mixer.set_strip_shown (r, yn);
	}
	refill ();
}
