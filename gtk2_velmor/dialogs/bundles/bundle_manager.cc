/*
 * Lists the session's user bundles in a one-column tree view and lets the user create, edit and
 * delete them. The list model ties the parts together: a row holds a name and a shared pointer to
 * its bundle, and the handlers read the bundle back from the row they act on. add_bundle serves
 * both the first fill and newly made bundles, and subscribes to the bundle's changes, so a rename
 * made in the editor comes back through bundle_changed to the row. Adding or deleting touches the
 * session and the list side by side, and the two must stay in step.
 */
#include "dialogs/bundles/bundle_manager.h"

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/stock.h>

#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "dialogs/bundles/bundle_editor.h"

BundleManager::BundleManager (VELMOR::Session* session)
	: VelmorDialog (_("Bundle Manager"), false, false)
	, edit_button_ (_("Edit"))
	, delete_button_ (_("Delete"))
{
	set_session (session);

	_list_model = Gtk::ListStore::create (_list_model_columns);
	_tree_view.set_model (_list_model);
	_tree_view.append_column (_("Name"), _list_model_columns.name);
	_tree_view.set_headers_visible (false);

	// This reads _session, so set_session has to come first. Without a session the list starts
	// empty and the dialog is still built.
	if (_session) {
		std::shared_ptr<VELMOR::BundleList const> b = _session->bundles ();
		for (auto const& i : *b) {
			add_bundle (i);
		}
	}

	Gtk::VBox* buttons = Gtk::manage (new Gtk::VBox);
	buttons->set_spacing (8);
	new_button_ = Gtk::manage (new Gtk::Button (_("New")));
	new_button_->set_image (*Gtk::manage (new Gtk::Image (Gtk::Stock::NEW, Gtk::ICON_SIZE_BUTTON)));
	buttons->pack_start (*new_button_, false, false);
	edit_button_.set_image (*Gtk::manage (new Gtk::Image (Gtk::Stock::EDIT, Gtk::ICON_SIZE_BUTTON)));
	buttons->pack_start (edit_button_, false, false);
	delete_button_.set_image (*Gtk::manage (new Gtk::Image (Gtk::StockID ("gtk-delete"), Gtk::ICON_SIZE_BUTTON)));
	buttons->pack_start (delete_button_, false, false);

	Gtk::HBox* h = Gtk::manage (new Gtk::HBox);
	h->set_spacing (8);
	h->set_border_width (8);
	h->pack_start (_tree_view);
	h->pack_start (*buttons, false, false);

	get_vbox ()->set_spacing (8);
	get_vbox ()->pack_start (*h);

	set_default_size (480, 240);

	_tree_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &BundleManager::set_button_sensitivity));
	_tree_view.signal_row_activated ().connect (sigc::mem_fun (*this, &BundleManager::row_activated));
	new_button_->signal_clicked ().connect (sigc::mem_fun (*this, &BundleManager::new_clicked));
	edit_button_.signal_clicked ().connect (sigc::mem_fun (*this, &BundleManager::edit_clicked));
	delete_button_.signal_clicked ().connect (sigc::mem_fun (*this, &BundleManager::delete_clicked));

	// Connecting the selection handler does not call it, so the buttons get their first state
	// here.
	set_button_sensitivity ();
	show_all ();
}

void
BundleManager::set_button_sensitivity ()
{
	bool const sel = (_tree_view.get_selection ()->get_selected () != 0);
	edit_button_.set_sensitive (sel);
	delete_button_.set_sensitive (sel);
}

void
BundleManager::edit (std::shared_ptr<VELMOR::UserBundle> b)
{
	if (run_editor) {
		run_editor (b);
		return;
	}
	BundleEditor e (_session, b);
	e.run ();
}

void
BundleManager::new_clicked ()
{
	if (!_session) {
		return;
	}
	std::shared_ptr<VELMOR::UserBundle> b (new VELMOR::UserBundle (_("Bundle")));
	/* one channel of audio to start with */
	b->add_channel ("1", VELMOR::DataType::AUDIO);
	_session->add_bundle (b, true);
	add_bundle (b);
	// The editor comes last: the row and its change handler already exist by then, so a new name
	// given in the editor finds a row to update.
	edit (b);
}

void
BundleManager::edit_clicked ()
{
	Gtk::TreeModel::iterator i = _tree_view.get_selection ()->get_selected ();
	if (i) {
		std::shared_ptr<VELMOR::UserBundle> b = (*i)[_list_model_columns.bundle];
		edit (b);
	}
}

void
BundleManager::delete_clicked ()
{
	Gtk::TreeModel::iterator i = _tree_view.get_selection ()->get_selected ();
	if (i && _session) {
		std::shared_ptr<VELMOR::UserBundle> b = (*i)[_list_model_columns.bundle];
		// b is a copy of the row's pointer, so the bundle outlives the erase below.
		_session->remove_bundle (b);
		_list_model->erase (i);
	}
	set_button_sensitivity ();
}

void
BundleManager::add_bundle (std::shared_ptr<VELMOR::Bundle> b)
{
	std::shared_ptr<VELMOR::UserBundle> u = std::dynamic_pointer_cast<VELMOR::UserBundle> (b);
	if (!u) {
		return;
	}
	Gtk::TreeModel::Row r = *(_list_model->append ());
	r[_list_model_columns.name] = u->name ();
	r[_list_model_columns.bundle] = u;
	// The handler is stored with the bundle's own signal; a shared pointer in it would keep the
	// bundle alive through itself, so it gets a weak one.
	std::weak_ptr<VELMOR::UserBundle> w (u);
	u->Changed.connect (_bundle_connections, ZELT::invalidator (*this), [this, w] (VELMOR::Bundle::Change c) { bundle_changed (c, w); }, gui_loop ());
}

void
BundleManager::bundle_changed (VELMOR::Bundle::Change c, std::weak_ptr<VELMOR::UserBundle> w)
{
	std::shared_ptr<VELMOR::UserBundle> b = w.lock ();
	// The change is a set of flags, so a name change reported together with others still passes. A
	// bundle that has gone by the time the GUI loop delivers the call is ignored.
	if (!b || !(c & VELMOR::Bundle::NameChanged)) {
		return;
	}
	for (auto const& row : _list_model->children ()) {
		std::shared_ptr<VELMOR::UserBundle> x = row[_list_model_columns.bundle];
		// Rows are matched by bundle, not by name, because names may repeat: new_clicked calls
		// every new bundle "Bundle".
		if (x == b) {
			row[_list_model_columns.name] = b->name ();
			break;
		}
	}
}

void
BundleManager::row_activated (Gtk::TreeModel::Path const& p, Gtk::TreeViewColumn*)
{
	Gtk::TreeModel::iterator i = _list_model->get_iter (p);
	if (i) {
		std::shared_ptr<VELMOR::UserBundle> b = (*i)[_list_model_columns.bundle];
		edit (b);
	}
}
