/*
 * Fills a tree view with the engine's route templates and passes a chosen template's processor
 * state to the routes of the selected strips. The file path stored in each row links the parts:
 * activation and the context menu hand it to apply (), and a drag carries it as its data. apply ()
 * looks the templates up afresh instead of relying on the rows, so a path from elsewhere goes
 * through the same checks. Nothing is changed until those checks and the user's confirmation have
 * passed.
 */
#include "mixer/window/mixer_template_list.h"

#include <cstdlib>
#include <vector>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/session/template_utils.h"

#include "text/i18n.h"
#include "dialogs/session/template_dialog.h"
#include "text/i18n.h"
#include "mixer/window/mixer_scenes.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"

using namespace VELMOR;
using ZELT::string_compose;

namespace {
/* the file's real path, empty when there is none */
std::string
real_file (std::string const& p)
{
	// With a null buffer realpath () allocates the result, so it is freed here; on failure it
	// returns null, which free () accepts.
	char* r = realpath (p.c_str (), 0);
	std::string s = r ? r : std::string ();
	free (r);
	return s;
}
}

MixerTemplateList::MixerTemplateList (Mixer_UI& m)
	: _mixer (m)
{
	/* the route templates, to apply to strips or drag onto a processor list */
	_model = Gtk::ListStore::create (_columns);
	_list.set_model (_model);
	_list.append_column (_("Name"), _columns.name);
	// Column numbers follow the add () order in Columns: name 0, path 1, description 2. Reordering
	// them there would change the tooltip.
	_list.set_tooltip_column (2);
	_list.set_headers_visible (true);
	_list.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	std::vector<Gtk::TargetEntry> targets;
	targets.push_back (Gtk::TargetEntry ("x-velmor/route.template", Gtk::TARGET_SAME_APP));
	// Only button 1 starts a drag, and the target's same-application flag keeps other programs
	// from receiving it.
	_list.drag_source_set (targets, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY);
	/* the dragged row's picture, held at its left end */
	_list.signal_drag_begin ().connect ([this] (Glib::RefPtr<Gdk::DragContext> const& ctx) {
		Gtk::TreeModel::iterator i = _list.get_selection ()->get_selected ();
		if (!i) {
			return;
		}
		Glib::RefPtr<Gdk::Pixmap> icon = _list.create_row_drag_icon (_model->get_path (i));
		if (!icon) {
			return;
		}
		int w = 0, h = 0;
		icon->get_size (w, h);
		// Kept for drag_hot_spot_y (): a picture 21 pixels high gives 10, the same height as
		// passed to set_icon ().
		_drag_hot_spot_y = h / 2;
		ctx->set_icon (icon->get_colormap (), icon, Glib::RefPtr<Gdk::Bitmap> (), 4, h / 2);
	});
	_list.signal_drag_data_get ().connect ([this] (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData& data, guint, guint) {
		Gtk::TreeModel::iterator i = _list.get_selection ()->get_selected ();
		if (i && data.get_target () == "x-velmor/route.template") {
			// The data is the bare path, not the template's contents; with no row selected,
			// nothing is set.
			std::string const path = (*i)[_columns.path];
			data.set (data.get_target (), path);
		}
	});
	_list.signal_row_activated ().connect ([this] (Gtk::TreeModel::Path const& p, Gtk::TreeViewColumn*) {
		Gtk::TreeModel::iterator i = _model->get_iter (p);
		if (i) {
			apply ((*i)[_columns.path]);
		}
	});
	// Connected with false to run before the tree view's own handler; returning true then keeps
	// that handler from seeing the press.
	_list.signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerTemplateList::button_press), false);
	_scroller.add (_list);
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
}

void
MixerTemplateList::refill ()
{
	// Emptied first, since every template found is appended again; without this each refill would
	// duplicate the rows.
	_model->clear ();
	std::vector<TemplateInfo> templates;
	find_route_templates (templates);
	for (TemplateInfo const& t : templates) {
		Gtk::TreeModel::Row row = *_model->append ();
		row[_columns.name] = t.name;
		row[_columns.path] = t.path;
		row[_columns.description] = t.description;
	}
}

bool
MixerTemplateList::button_press (GdkEventButton* ev)
{
	if (ev->button != 3) {
		return false;
	}
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* col;
	int cx, cy;
	// A press below the last row finds no path and is left to the default handling.
	if (!_list.get_path_at_pos ((int) ev->x, (int) ev->y, path, col, cx, cy)) {
		return false;
	}
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return false;
	}
	_list.get_selection ()->select (i);
	// A copy, captured by the menu item, so it stays valid if refill () clears the rows while the
	// menu is open.
	std::string const p = (*i)[_columns.path];
	// popup () returns at once, so the menu must outlive this call; the member holds it until the
	// next one replaces it.
	_menu.reset (new Gtk::Menu);
	_menu->set_name ("VelmorContextMenu");
	using namespace Gtk::Menu_Helpers;
	MenuList& items = _menu->items ();
	if (!_mixer.targets ().empty ()) {
		items.push_back (MenuElem (_("Apply to Selected Strips"), [this, p] () { apply (p); }));
	} else {
		items.push_back (MenuElem (_("No Track/Bus is selected.")));
	}
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Manage Templates"), [] () {
		/* on its page of track and bus templates */
		TemplateDialog td (1);
		td.set_modal (true);
		td.run ();
	}));
	_menu->popup (ev->button, ev->time);
	return true;
}

bool
MixerTemplateList::apply (std::string const& path)
{
	std::vector<MixerStrip*> strips = _mixer.targets ();
	if (!_mixer.session () || strips.empty ()) {
		return false;
	}
	/* only a template the engine lists: the path comes from a drag or a script */
	std::vector<TemplateInfo> templates;
	find_route_templates (templates);
	std::string const wanted = real_file (path);
	bool known = false;
	for (TemplateInfo const& t : templates) {
		// Both sides are resolved, so "/a/../a/x" matches "/a/x". The test for empty matters
		// because two missing files would both resolve to empty and compare equal.
		known |= !wanted.empty () && real_file (t.path) == wanted;
	}
	if (!known) {
		ZELT::error << string_compose (_("Invalid route template file \"%1\""), path) << endmsg;
		return false;
	}
	XMLTree tree;
	// Reads the resolved path that was matched above, while messages show the path as it was
	// given.
	if (!tree.read (wanted)) {
		ZELT::error << string_compose (_("Could not understand state file \"%1\""), path) << endmsg;
		return false;
	}
	XMLNode* root = tree.root ();
	if (!root || root->name () != "Route") {
		ZELT::error << string_compose (_("Invalid route template file \"%1\""), path) << endmsg;
		return false;
	}
	std::string name;
	if (!root->get_property ("name", name)) {
		ZELT::error << string_compose (_("Route template file \"%1\" is unnamed"), path) << endmsg;
		return false;
	}
	// Asked once for all the strips, and last, so that the question can show the template's own
	// name; declining changes nothing.
	if (!MixerScenes::ask (string_compose (_("Apply Strip Template \"%1\" to selected track(s)?\nThis operation cannot be undone."), name), "no-strip-template-warning")) {
		return false;
	}
	for (MixerStrip* ms : strips) {
		if (std::shared_ptr<Route> r = ms->route ()) {
			r->set_processor_state (*root, ZELT::Stateful::current_state_version);
		}
	}
	return true;
}
