/*
 * Builds the routing grid's table, tabs, scrollbars and cell menu, and keeps them in step with the
 * session. Session and engine signals set in init refill the lists through the subclass's
 * setup_ports; a change the lists report runs setup, which rebuilds tabs, body and scrollbars in
 * that order. What is on view follows from the tabs: visible_ports turns the current page of an
 * axis into a port group. Edits from the menu go through the virtual set_state, add_channel and
 * remove_channel. The channel pairs given to get_state and set_state are ordered by list (0, then
 * 1), not by row and column.
 */
#include "routing/port_matrix.h"

#include <glibmm/main.h>
#include <gtkmm/menu_elems.h>
#include <gtkmm/window.h>

#include "zelt/compose.h"

#include "velmor/backend/audioengine.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "windows/velmor_message_dialog.h"

#include "routing/port_group.h"
#include "routing/port_matrix_body.h"
#include "routing/port_matrix_component.h"

using namespace VELMOR;
using namespace VELMOR_UI_UTILS;

// Makes and shows the widgets but places none of the main ones in the table: select_arrangement
// does that from init. The arrangement and the two indices given here are provisional too, and
// init overwrites them before anything is laid out.
PortMatrix::PortMatrix (Gtk::Window* parent, Session* session, DataType type)
	: Gtk::Table (4, 4)
	, _parent (parent)
	, _type (type)
	, _menu (nullptr)
	, _arrangement (COLUMNS_TOP_ROWS_RIGHT)
	, _row_index (0)
	, _column_index (1)
	, _min_height_divisor (1)
	, _show_only_bundles (false)
	, _ignore_show_only_bundles_toggle (false)
	, _ignore_notebook_page_selected (false)
	, _scrollbar_signals_connected (false)
	, _list_signals_connected (false)
{
	set_session (session);

	_body = new PortMatrixBody (this);
	_body->DimensionsChanged.connect_same_thread (_body_connection, [this] () { body_dimensions_changed (); });

	// Both ranges start empty; setup_scrollbars gives them real bounds once the body knows its
	// size.
	_hscroll.set_adjustment (*manage (new Gtk::Adjustment (0, 0, 0)));
	_vscroll.set_adjustment (*manage (new Gtk::Adjustment (0, 0, 0)));

	_column_box.pack_start (_column_label, false, false);
	_column_box.pack_start (_column_notebook, false, false);
	_column_box.pack_end (_column_spacer, true, true);

	// gtkmm connects this handler to run after GTK's own, so by the time it runs get_current_page
	// already gives the new page. Both notebooks can share it because it ignores the page number
	// passed in.
	_row_notebook.signal_switch_page ().connect (sigc::mem_fun (*this, &PortMatrix::notebook_page_selected));
	_column_notebook.signal_switch_page ().connect (sigc::mem_fun (*this, &PortMatrix::notebook_page_selected));
	_row_notebook.property_tab_border () = 4;
	_column_notebook.property_tab_border () = 4;
	_row_notebook.set_name ("PortMatrixLabel");
	_column_notebook.set_name ("PortMatrixLabel");

	_row_label.set_use_markup ();
	_row_label.set_alignment (1, 1);
	_row_label.set_padding (4, 16);
	_row_label.set_name ("PortMatrixLabel");
	_column_label.set_use_markup ();
	_column_label.set_alignment (1, 0.5);
	_column_label.set_padding (16, 4);
	_column_label.set_name ("PortMatrixLabel");

	set_row_spacing (0, 8);
	set_row_spacing (2, 8);
	set_col_spacing (0, 8);
	set_col_spacing (2, 8);

	_body->show ();
	_row_box.show ();
	_column_box.show ();
	_hscroll.show ();
	_vscroll.show ();
	_row_label.show ();
	_column_label.show ();
	_row_spacer.show ();
	_column_spacer.show ();
	_row_notebook.show ();
	_column_notebook.show ();

	_ui_config_connection = UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &PortMatrix::parameter_changed));
}

PortMatrix::~PortMatrix ()
{
	// Connections are cut before the body is deleted, because their handlers use it. The body and
	// the menu are plain owned pointers, so they are deleted by hand; the other widgets are
	// members and go by themselves.
	_ui_config_connection.disconnect ();
	_changed_connections.drop_connections ();
	_route_connections.drop_connections ();
	_session_connections.drop_connections ();
	_bundle_changed_connections.drop_connections ();
	delete _body;
	delete _menu;
}

// The lists should be filled before this is called: the arrangement is chosen from their channel
// counts here, and setup does not choose it again when the counts change later.
void
PortMatrix::init ()
{
	select_arrangement ();

	// The flag keeps a second call from connecting the lists twice, which would run setup twice
	// for each change. The scrollbars below have a flag for the same reason.
	if (!_list_signals_connected) {
		for (int i = 0; i < 2; ++i) {
			// These run setup and not a refill: the lists already hold the change, and only the
			// display has to follow.
			_ports[i].Changed.connect (_changed_connections, ZELT::invalidator (*this), [this] () { setup (); }, gui_loop ());
			_ports[i].BundleChanged.connect (_changed_connections, ZELT::invalidator (*this), [this] (Bundle::Change) { setup (); }, gui_loop ());
		}
		_list_signals_connected = true;
	}

	if (_session) {
		// A new route goes through routes_changed and not straight to a refill, since its own
		// signals have to be followed as well.
		_session->RouteAdded.connect (_session_connections, ZELT::invalidator (*this), [this] (RouteList&) { routes_changed (); }, gui_loop ());
		_session->BundleAddedOrRemoved.connect (_session_connections, ZELT::invalidator (*this), [this] () { setup_global_ports (); }, gui_loop ());
		_session->IOPluginsChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { setup_global_ports (); }, gui_loop ());
		AudioEngine& e = _session->engine ();
		e.PortRegisteredOrUnregistered.connect (_session_connections, ZELT::invalidator (*this), [this] () { setup_global_ports (); }, gui_loop ());
		// A port's displayed name can stand in either list, so this refills both, not just the
		// global ones.
		e.PortPrettyNameChanged.connect (_session_connections, ZELT::invalidator (*this), [this] (std::string) { setup_all_ports (); }, gui_loop ());
		// A connection made or broken leaves the lists as they are, so just the grid and the tab
		// marks are redone.
		e.PortConnectedOrDisconnected.connect (
			_session_connections, ZELT::invalidator (*this),
			[this] (std::weak_ptr<Port>, std::string, std::weak_ptr<Port>, std::string, bool) { port_connected_or_disconnected (); }, gui_loop ());
		PresentationInfo::Change.connect (_session_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const&) { setup_global_ports_proxy (); },
		                                  gui_loop ());
	}

	if (!_scrollbar_signals_connected) {
		_hscroll.signal_value_changed ().connect (sigc::mem_fun (*this, &PortMatrix::hscroll_changed));
		_vscroll.signal_value_changed ().connect (sigc::mem_fun (*this, &PortMatrix::vscroll_changed));
		_scrollbar_signals_connected = true;
	}

	reconnect_to_routes ();
	setup ();
}

void
PortMatrix::reconnect_to_routes ()
{
	// All route connections are dropped and made anew, so that a route still present is not
	// followed twice and one that has gone is not followed at all.
	_route_connections.drop_connections ();
	if (!_session) {
		return;
	}
	std::shared_ptr<RouteList const> routes = _session->get_routes ();
	for (std::shared_ptr<Route> const& r : *routes) {
		r->processors_changed.connect (_route_connections, ZELT::invalidator (*this), [this] (RouteProcessorChange c) { route_processors_changed (c); },
		                               gui_loop ());
		r->DropReferences.connect (_route_connections, ZELT::invalidator (*this), [this] () { routes_changed (); }, gui_loop ());
	}
}

void
PortMatrix::route_processors_changed (RouteProcessorChange c)
{
	ensure_gui_thread ("PortMatrix::route_processors_changed");
	if (c.type == RouteProcessorChange::MeterPointChange) {
		return;
	}
	setup_global_ports ();
}

void
PortMatrix::routes_changed ()
{
	ensure_gui_thread ("PortMatrix::routes_changed");
	if (!_session) {
		return;
	}
	reconnect_to_routes ();
	setup_global_ports ();
}

// The order matters. The tabs come first because their current pages decide which groups
// visible_ports returns; the scrollbars come after the body because they read its sizes; the
// highlighting comes after the tabs because rebuilt tabs start with plain labels.
void
PortMatrix::setup ()
{
	if (!_session) {
		_route_connections.drop_connections ();
		return;
	}
	setup_notebooks ();
	_body->setup ();
	setup_scrollbars ();
	update_tab_highlighting ();
	queue_draw ();
}

void
PortMatrix::set_min_height_divisor (int f)
{
	_min_height_divisor = f;
	_body->queue_resize ();
}

void
PortMatrix::setup_scrollbars ()
{
	Gtk::Adjustment* a = _hscroll.get_adjustment ();
	a->set_lower (0);
	// The page size is the part of the body on view, so the scrollbar stops at full size minus
	// page size: with 600 pixels in all and 400 on view, the value runs from 0 to 200.
	a->set_page_size (_body->alloc_scroll_width ());
	a->set_step_increment (32);
	a->set_page_increment (128);
	// The position is reset just when the full size differs, so a setup that leaves the grid the
	// same size keeps the user's place.
	if (a->get_upper () != _body->full_scroll_width ()) {
		a->set_upper (_body->full_scroll_width ());
		a->set_value (0);
	}

	a = _vscroll.get_adjustment ();
	a->set_lower (0);
	a->set_page_size (_body->alloc_scroll_height ());
	a->set_step_increment (32);
	a->set_page_increment (128);
	if (a->get_upper () != _body->full_scroll_height ()) {
		a->set_upper (_body->full_scroll_height ());
		a->set_value (0);
	}
}

// Tries each shown channel of list 0 against each shown channel of list 1, so the work grows with
// the product of the two: 32 sources and 16 destinations make 512 calls of get_state.
void
PortMatrix::disassociate_all ()
{
	PortGroup::BundleList a = _ports[0].bundles ();
	PortGroup::BundleList b = _ports[1].bundles ();

	for (PortGroup::BundleRecord const* i : a) {
		for (uint32_t j = 0; j < i->bundle->n_total (); ++j) {
			if (!should_show (i->bundle->channel_type (j))) {
				continue;
			}
			for (PortGroup::BundleRecord const* k : b) {
				for (uint32_t l = 0; l < k->bundle->n_total (); ++l) {
					if (!should_show (k->bundle->channel_type (l))) {
						continue;
					}
					// Element 0 has to come from list 0 and element 1 from list 1, whichever of
					// them is along the rows.
					PortMatrixChannel c[2] = { PortMatrixChannel (i->bundle, j), PortMatrixChannel (k->bundle, l) };
					if (get_state (c) == PortMatrixNode::ASSOCIATED) {
						set_state (c, false);
					}
				}
			}
		}
	}
	// One rebuild after the loops, not one for each pair.
	_body->rebuild_and_draw_grid ();
}

// Sets the indices and the arrangement together, then moves the widgets to match. Other methods
// rely on the pairing: ROWS_LEFT_COLUMNS_BOTTOM goes with sources along the rows, and
// COLUMNS_TOP_ROWS_RIGHT with destinations along the rows.
void
PortMatrix::select_arrangement ()
{
	// Counting at least 1 makes an empty list equal to a list of one channel, and a tie puts the
	// columns on top. With 1 source and no destinations both counts are 1, so sources become the
	// columns; with 8 sources and 2 destinations the sources become the rows.
	uint32_t const N[2] = {
		count_of_our_type_min_1 (_ports[0].total_channels ()),
		count_of_our_type_min_1 (_ports[1].total_channels ()),
	};

	if (N[0] > N[1]) {
		_row_index = 0;
		_column_index = 1;
		_arrangement = ROWS_LEFT_COLUMNS_BOTTOM;
		_row_label.set_label (_("<b>Sources</b>"));
		_column_label.set_label (_("<b>Destinations</b>"));
		_row_label.set_angle (90);
	} else {
		_row_index = 1;
		_column_index = 0;
		_arrangement = COLUMNS_TOP_ROWS_RIGHT;
		_row_label.set_label (_("<b>Destinations</b>"));
		_column_label.set_label (_("<b>Sources</b>"));
		_row_label.set_angle (-90);
	}

	// A GTK widget can have one parent at a time, so each is taken out of the box before it is
	// packed again. This also makes a repeated call work.
	for (Gtk::Widget* w : { (Gtk::Widget*) &_row_label, (Gtk::Widget*) &_row_notebook, (Gtk::Widget*) &_row_spacer }) {
		if (w->get_parent ()) {
			_row_box.remove (*w);
		}
	}
	// pack_end puts the first widget packed nearest the end. Here the label is at the bottom with
	// the tabs above it; in the other branch the order is reversed and the label is at the top.
	if (_arrangement == ROWS_LEFT_COLUMNS_BOTTOM) {
		_row_box.pack_end (_row_label, false, false);
		_row_box.pack_end (_row_notebook, false, false);
		_row_box.pack_end (_row_spacer, true, true);
	} else {
		_row_box.pack_end (_row_spacer, true, true);
		_row_box.pack_end (_row_notebook, false, false);
		_row_box.pack_end (_row_label, false, false);
	}

	for (Gtk::Widget* w : { (Gtk::Widget*) _body, (Gtk::Widget*) &_hscroll, (Gtk::Widget*) &_vscroll, (Gtk::Widget*) &_row_box,
	                        (Gtk::Widget*) &_column_box }) {
		if (w->get_parent ()) {
			w->get_parent ()->remove (*w);
		}
	}

	// The numbers are left, right, top and bottom cell edges. The scrollbars stay in the last
	// column and last row either way; the body and the two boxes change places, so that row tabs
	// are left of the body or right of it, and column tabs below or above.
	Gtk::AttachOptions const ef = Gtk::EXPAND | Gtk::FILL;
	if (_arrangement == ROWS_LEFT_COLUMNS_BOTTOM) {
		attach (*_body, 2, 3, 1, 2, ef, ef);
		attach (_vscroll, 3, 4, 1, 2, Gtk::SHRINK, ef);
		attach (_hscroll, 2, 3, 3, 4, ef, Gtk::SHRINK);
		attach (_row_box, 1, 2, 1, 2, Gtk::SHRINK, ef);
		attach (_column_box, 2, 3, 2, 3, ef, Gtk::SHRINK);
	} else {
		attach (*_body, 1, 2, 2, 3, ef, ef);
		attach (_vscroll, 3, 4, 2, 3, Gtk::SHRINK, ef);
		attach (_hscroll, 1, 2, 3, 4, ef, Gtk::SHRINK);
		attach (_row_box, 2, 3, 2, 3, Gtk::SHRINK, ef);
		attach (_column_box, 1, 2, 1, 2, ef, Gtk::SHRINK);
	}
}

std::shared_ptr<PortGroup>
PortMatrix::visible_columns () const
{
	return visible_ports (_column_index);
}

std::shared_ptr<PortGroup>
PortMatrix::visible_rows () const
{
	return visible_ports (_row_index);
}

std::shared_ptr<PortGroup>
PortMatrix::visible_group_of (int d) const
{
	return visible_ports (d);
}

// Maps the current page of the axis that shows list d to a group of that list. The result is null
// when the notebook has no page, and also when the page number is beyond the list, as can happen
// after a list has shrunk and before the tabs are rebuilt.
std::shared_ptr<PortGroup>
PortMatrix::visible_ports (int d) const
{
	PortGroupList const& p = _ports[d];
	int n = 0;
	if (d == _row_index) {
		n = const_cast<Gtk::Notebook&> (_row_notebook).get_current_page ();
		if (_arrangement == ROWS_LEFT_COLUMNS_BOTTOM && n >= 0) {
			// Row tabs on the left are prepended by setup_notebooks, so pages run against the
			// list: of three groups, page 0 is index 3 - 0 - 1 = 2.
			n = (int) p.size () - n - 1;
		}
	} else {
		n = const_cast<Gtk::Notebook&> (_column_notebook).get_current_page ();
	}
	if (n < 0 || n >= (int) p.size ()) {
		return std::shared_ptr<PortGroup> ();
	}
	return *(p.begin () + n);
}

std::string
PortMatrix::menu_text (std::string const& t)
{
	/* as long as a 64-byte buffer holds, cut on a byte */
	return t.size () > 63 ? t.substr (0, 63) : t;
}

void
PortMatrix::popup_menu (PortMatrixChannel column, PortMatrixChannel row, uint32_t t)
{
	using namespace Gtk;
	using namespace Gtk::Menu_Helpers;

	// The previous menu is kept until the next one is asked for, or until the grid is destroyed,
	// and not deleted when it closes.
	delete _menu;
	_menu = new Menu;
	_menu->set_name ("VelmorContextMenu");
	MenuList& items = _menu->items ();

	// Turns the column and row into list order, so that dim below is the list number that the
	// disassociate calls expect.
	PortMatrixChannel bc[2];
	bc[_column_index] = column;
	bc[_row_index] = row;

	bool need_separator = false;

	for (int dim = 0; dim < 2; ++dim) {
		// An axis without a bundle adds no submenu; if neither has one, the menu starts with
		// "Rescan" and has no separator.
		if (!bc[dim].bundle) {
			continue;
		}
		Menu* m = manage (new Menu);
		MenuList& sub = m->items ();

		std::weak_ptr<Bundle> w (bc[dim].bundle);

		if (can_add_channels (bc[dim].bundle)) {
			/* the shown types first, then the others */
			std::vector<DataType> order;
			// The loop variable hides the parameter t, which is the event time that popup needs at
			// the end.
			for (DataType t : { DataType (DataType::AUDIO), DataType (DataType::MIDI) }) {
				if (should_show (t)) {
					order.push_back (t);
				}
			}
			for (DataType t : { DataType (DataType::AUDIO), DataType (DataType::MIDI) }) {
				if (!should_show (t)) {
					order.push_back (t);
				}
			}
			for (DataType t : order) {
				if (can_add_port_proxy (w, t)) {
					std::string const s = menu_text (ZELT::string_compose (_("Add %1 %2"), t.to_i18n_string (), channel_noun ()));
					sub.push_back (MenuElem (s, sigc::bind (sigc::mem_fun (*this, &PortMatrix::add_channel_proxy), w, t)));
				}
			}
		}

		// A channel of -1 stands for the bundle as a whole, so there is no single channel to
		// rename. The remove and disassociate parts below make the same distinction.
		if (can_rename_channels (bc[dim].bundle) && bc[dim].channel != -1) {
			// GTK menu labels take an underscore as the mark of a mnemonic, so underscores in
			// names are escaped to be shown.
			std::string const s = menu_text (ZELT::string_compose (_("Rename '%1'..."), escape_underscores (bc[dim].bundle->channel_name (bc[dim].channel))));
			sub.push_back (MenuElem (s, sigc::bind (sigc::mem_fun (*this, &PortMatrix::rename_channel_proxy), w, bc[dim].channel)));
		}

		if (can_remove_channels (bc[dim].bundle) && bc[dim].bundle->n_total () > 0) {
			if (bc[dim].channel != -1) {
				add_remove_option (sub, w, bc[dim].channel);
			} else {
				sub.push_back (MenuElem (_("Remove all"), sigc::bind (sigc::mem_fun (*this, &PortMatrix::remove_all_channels), w)));
				// With a single channel, "Remove all" already says everything, so entries for
				// single channels are added just for two or more.
				if (bc[dim].bundle->n_total () > 1) {
					for (uint32_t i = 0; i < bc[dim].bundle->n_total (); ++i) {
						if (should_show (bc[dim].bundle->channel_type (i))) {
							add_remove_option (sub, w, i);
						}
					}
				}
			}
		}

		// Counts channels of the grid's type alone. For a bundle with two such channels, a click
		// on one gives one entry for it, while a click on the bundle gives the "all" entry and one
		// for each channel. With one channel, or with only bundles shown, the "all" entry stands
		// alone.
		uint32_t const c = count_of_our_type (bc[dim].bundle->nchannels ());
		if ((_show_only_bundles && c > 0) || c == 1) {
			std::string const s = menu_text (ZELT::string_compose (_("%1 all"), disassociation_verb ()));
			sub.push_back (MenuElem (s, sigc::bind (sigc::mem_fun (*this, &PortMatrix::disassociate_all_on_bundle), w, dim)));
		} else if (c != 0) {
			if (bc[dim].channel != -1) {
				add_disassociate_option (sub, w, dim, bc[dim].channel);
			} else {
				std::string const s = menu_text (ZELT::string_compose (_("%1 all"), disassociation_verb ()));
				sub.push_back (MenuElem (s, sigc::bind (sigc::mem_fun (*this, &PortMatrix::disassociate_all_on_bundle), w, dim)));
				for (uint32_t i = 0; i < bc[dim].bundle->n_total (); ++i) {
					if (should_show (bc[dim].bundle->channel_type (i))) {
						add_disassociate_option (sub, w, dim, i);
					}
				}
			}
		}

		items.push_back (MenuElem (escape_underscores (bc[dim].bundle->name ()), *m));
		need_separator = true;
	}

	if (need_separator) {
		items.push_back (SeparatorElem ());
	}

	items.push_back (MenuElem (_("Rescan"), sigc::mem_fun (*this, &PortMatrix::setup_all_ports)));

	items.push_back (CheckMenuElem (_("Show individual ports"), sigc::mem_fun (*this, &PortMatrix::toggle_show_only_bundles)));
	CheckMenuItem* i = dynamic_cast<CheckMenuItem*> (&items.back ());
	// The entry is ticked when _show_only_bundles is false. Setting the tick activates the entry
	// and so calls toggle_show_only_bundles; the flag makes that call return at once, or opening
	// the menu would change the mode.
	_ignore_show_only_bundles_toggle = true;
	i->set_active (!_show_only_bundles);
	_ignore_show_only_bundles_toggle = false;

	items.push_back (MenuElem (_("Flip"), sigc::mem_fun (*this, &PortMatrix::flip)));
	items.back ().set_sensitive (can_flip ());

	/* as from the right button, so that releasing it over an entry chooses it */
	_menu->popup (3, t);
}

void
PortMatrix::remove_channel_proxy (std::weak_ptr<Bundle> b, uint32_t c)
{
	std::shared_ptr<Bundle> sb = b.lock ();
	if (!sb) {
		return;
	}
	remove_channel (PortMatrixChannel (sb, c));
}

void
PortMatrix::rename_channel_proxy (std::weak_ptr<Bundle> b, uint32_t c)
{
	std::shared_ptr<Bundle> sb = b.lock ();
	if (!sb) {
		return;
	}
	rename_channel (PortMatrixChannel (sb, c));
}

void
PortMatrix::disassociate_all_on_bundle (std::weak_ptr<Bundle> bundle, int dim)
{
	std::shared_ptr<Bundle> sb = bundle.lock ();
	if (!sb) {
		return;
	}
	for (uint32_t i = 0; i < sb->n_total (); ++i) {
		if (should_show (sb->channel_type (i))) {
			disassociate_all_on_channel (bundle, i, dim);
		}
	}
}

// The channel given belongs to list dim, so its partners come from list 1 - dim: for dim 0 the
// loop walks the destinations.
void
PortMatrix::disassociate_all_on_channel (std::weak_ptr<Bundle> bundle, uint32_t channel, int dim)
{
	std::shared_ptr<Bundle> sb = bundle.lock ();
	if (!sb) {
		return;
	}
	PortGroup::BundleList a = _ports[1 - dim].bundles ();
	for (PortGroup::BundleRecord const* i : a) {
		for (uint32_t j = 0; j < i->bundle->n_total (); ++j) {
			if (!should_show (i->bundle->channel_type (j))) {
				continue;
			}
			PortMatrixChannel c[2];
			c[dim] = PortMatrixChannel (sb, channel);
			c[1 - dim] = PortMatrixChannel (i->bundle, j);
			if (get_state (c) == PortMatrixNode::ASSOCIATED) {
				set_state (c, false);
			}
		}
	}
	_body->rebuild_and_draw_grid ();
}

void
PortMatrix::setup_global_ports ()
{
	// The check comes before any refill because the lists are filled from the session's objects,
	// which are going away during deletion. The signals that lead here can still arrive then.
	if (!_session || _session->deletion_in_progress ()) {
		return;
	}
	ensure_gui_thread ("PortMatrix::setup_global_ports");
	for (int i = 0; i < 2; ++i) {
		if (list_is_global (i)) {
			setup_ports (i);
		}
	}
}

void
PortMatrix::setup_global_ports_proxy ()
{
	/* once, when the GUI is idle: presentation changes come in bursts */
	Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &PortMatrix::setup_global_ports), 200);
}

// Just deletion stops this. With no session at all both setup_ports calls still happen, so a
// subclass's setup_ports has to cope with a null _session.
void
PortMatrix::setup_all_ports ()
{
	if (_session && _session->deletion_in_progress ()) {
		return;
	}
	ensure_gui_thread ("PortMatrix::setup_all_ports");
	setup_ports (0);
	setup_ports (1);
}

void
PortMatrix::toggle_show_only_bundles ()
{
	if (_ignore_show_only_bundles_toggle) {
		return;
	}
	ensure_gui_thread ("PortMatrix::toggle_show_only_bundles");
	_show_only_bundles = !_show_only_bundles;
	setup ();
	if (_session && !_session->deletion_in_progress ()) {
		setup_ports (0);
		setup_ports (1);
	}
}

// Starts from the size the body wants and adds the scrollbars, the tab boxes, the table's spacing
// and its border. For scrollbars and boxes it takes the larger of the requested and the allocated
// size, so a stale smaller allocation cannot make the result too small.
std::pair<uint32_t, uint32_t>
PortMatrix::max_size () const
{
	std::pair<uint32_t, uint32_t> m = _body->max_size ();
	Gtk::Requisition const vs = const_cast<Gtk::VScrollbar&> (_vscroll).size_request ();
	Gtk::Requisition const hs = const_cast<Gtk::HScrollbar&> (_hscroll).size_request ();
	/* the table puts its spacing between all its columns and rows, and its
	 * border around them: room the body does not get */
	int across = 2 * (int) get_border_width ();
	// Four columns have three gaps. With the constructor's spacing of 8 in gaps 0 and 2, none in
	// gap 1 and no border, this comes to 16.
	for (guint c = 0; c + 1 < property_n_columns (); ++c) {
		across += (int) get_col_spacing (c);
	}
	int down = 2 * (int) get_border_width ();
	for (guint r = 0; r + 1 < property_n_rows (); ++r) {
		down += (int) get_row_spacing (r);
	}
	/* the tabs' boxes by what they ask for: their allocations lag behind
	 * while a resize is under way */
	Gtk::Requisition const rb = const_cast<Gtk::VBox&> (_row_box).size_request ();
	Gtk::Requisition const cb = const_cast<Gtk::HBox&> (_column_box).size_request ();
	m.first += std::max (vs.width, const_cast<Gtk::VScrollbar&> (_vscroll).get_width ()) + std::max (rb.width, const_cast<Gtk::VBox&> (_row_box).get_width ()) + across;
	m.second += std::max (hs.height, const_cast<Gtk::HScrollbar&> (_hscroll).get_height ()) + std::max (cb.height, const_cast<Gtk::HBox&> (_column_box).get_height ()) + down;
	return m;
}

std::pair<uint32_t, uint32_t>
PortMatrix::max_size_in (Gtk::Window const& w) const
{
	std::pair<uint32_t, uint32_t> m = max_size ();
	/* what the window asks for beyond the grid (its border, what it holds
	 * beside the grid), not the allocations: the window's is the new size as
	 * soon as the server tells it, the grid's only once it is laid out
	 * again, and in between their difference is no room at all */
	Gtk::Requisition const outer = const_cast<Gtk::Window&> (w).size_request ();
	Gtk::Requisition const inner = const_cast<PortMatrix&> (*this).size_request ();
	// The sizes are compared first because the differences are added to unsigned numbers. If the
	// window asks for 700 across and the grid for 600, 100 is added; if the grid is not inside the
	// window, or asks for more than it, just the window's border is counted, once for each side.
	if (is_ancestor (const_cast<Gtk::Window&> (w)) && outer.width >= inner.width && outer.height >= inner.height) {
		m.first += outer.width - inner.width;
		m.second += outer.height - inner.height;
	} else {
		m.first += 2 * w.get_border_width ();
		m.second += 2 * w.get_border_width ();
	}
	return m;
}

// Moves the scrollbars, whose value signals then shift the body. The scrollbar keeps the value in
// range: with a limit of 200, a step of 24 from 190 stops at 200. It returns true for every
// direction, so the event is not passed on.
bool
PortMatrix::on_scroll_event (GdkEventScroll* ev)
{
	double const h = _hscroll.get_value ();
	double const v = _vscroll.get_value ();
	double const g = PortMatrixComponent::grid_spacing ();

	switch (ev->direction) {
		case GDK_SCROLL_UP:
			_vscroll.set_value (v - g);
			break;
		case GDK_SCROLL_DOWN:
			_vscroll.set_value (v + g);
			break;
		case GDK_SCROLL_LEFT:
			_hscroll.set_value (h - g);
			break;
		case GDK_SCROLL_RIGHT:
			_hscroll.set_value (h + g);
			break;
		default:
			break;
	}
	return true;
}

std::shared_ptr<IO>
PortMatrix::io_from_bundle (std::shared_ptr<Bundle> b) const
{
	std::shared_ptr<IO> io = _ports[0].io_from_bundle (b);
	if (!io) {
		io = _ports[1].io_from_bundle (b);
	}
	return io;
}

bool
PortMatrix::can_add_channels (std::shared_ptr<Bundle> b) const
{
	return io_from_bundle (b) != nullptr;
}

bool
PortMatrix::can_add_port (std::shared_ptr<Bundle> b, DataType t) const
{
	std::shared_ptr<IO> io = io_from_bundle (b);
	return io && io->can_add_port (t);
}

bool
PortMatrix::can_add_port_proxy (std::weak_ptr<Bundle> w, DataType t) const
{
	std::shared_ptr<Bundle> b = w.lock ();
	return b && can_add_port (b, t);
}

void
PortMatrix::add_channel (std::shared_ptr<Bundle> b, DataType t)
{
	std::shared_ptr<IO> io = io_from_bundle (b);
	if (!io) {
		return;
	}
	// A result of -1 is a refusal by the IO, told to the user in a box that blocks until it is
	// closed.
	if (io->add_port ("", this, t) == -1) {
		VelmorMessageDialog msg (_("It is not possible to add a port here."));
		msg.set_title (_("Cannot add port"));
		msg.run ();
	}
}

bool
PortMatrix::can_remove_channels (std::shared_ptr<Bundle> b) const
{
	return io_from_bundle (b) != nullptr;
}

void
PortMatrix::remove_channel (PortMatrixChannel b)
{
	std::shared_ptr<IO> io = io_from_bundle (b.bundle);
	// A negative channel means a whole bundle and not a port, so nothing is removed.
	if (!io || b.channel < 0) {
		return;
	}
	std::shared_ptr<Port> p = io->nth (b.channel);
	if (!p) {
		return;
	}

	std::string errmsg;
	// Ports of all types count here, not just the grid's: an IO with one audio and one MIDI port
	// can still lose its audio port in an audio grid.
	if (io->n_ports ().n_total () == 1) {
		errmsg = _("The last port cannot be removed");
	} else if (io->remove_port (p, this) == -1) {
		errmsg = _("This port cannot be removed.");
	}

	if (!errmsg.empty ()) {
		/* the cause is shown under the refusal */
		VelmorMessageDialog msg (_("Port removal not allowed"));
		msg.set_secondary_text (errmsg);
		msg.run ();
	}
}

// Each channel goes through the virtual remove_channel, so a subclass's own way of removing
// applies here too; the default one refuses to remove an IO's last port.
void
PortMatrix::remove_all_channels (std::weak_ptr<Bundle> w)
{
	std::shared_ptr<Bundle> b = w.lock ();
	if (!b) {
		return;
	}
	/* from the last port down, so that the indices stay valid */
	for (int i = (int) b->n_total () - 1; i >= 0; --i) {
		if (should_show (b->channel_type (i))) {
			remove_channel (PortMatrixChannel (b, i));
		}
	}
}

void
PortMatrix::add_channel_proxy (std::weak_ptr<Bundle> w, DataType t)
{
	std::shared_ptr<Bundle> b = w.lock ();
	if (!b) {
		return;
	}
	add_channel (b, t);
}

// Rebuilds both sets of tabs from the lists and restores the pages by number, not by group name:
// if a group is added or removed ahead of the shown one, the same page number shows a different
// group.
void
PortMatrix::setup_notebooks ()
{
	// Read before the pages are removed, since removal loses the current page.
	int const h_current_page = _column_notebook.get_current_page ();
	int const v_current_page = _row_notebook.get_current_page ();

	// Removing and adding pages makes GTK report page switches. The flag keeps
	// notebook_page_selected from setting up the body while the tabs are half built.
	_ignore_notebook_page_selected = true;

	remove_notebook_pages (_column_notebook);
	remove_notebook_pages (_row_notebook);

	for (std::shared_ptr<PortGroup> const& g : _ports[_row_index]) {
		// The notebooks serve just for their tabs; each page is an empty box, and the grid itself
		// is the one body in the table.
		Gtk::HBox* dummy = manage (new Gtk::HBox);
		dummy->show ();
		Gtk::Label* label = manage (new Gtk::Label (""));
		label->set_use_markup ();
		label->set_text (g->name);
		label->show ();
		if (_arrangement == ROWS_LEFT_COLUMNS_BOTTOM) {
			// Prepending reverses the order: groups A, B and C end up as C, B, A from the top.
			// Every place that turns a row page into a list index, or back, has to undo this:
			// visible_ports, check_flip and update_tab_highlighting.
			label->set_angle (90);
			_row_notebook.prepend_page (*dummy, *label);
		} else {
			label->set_angle (-90);
			_row_notebook.append_page (*dummy, *label);
		}
	}

	for (std::shared_ptr<PortGroup> const& g : _ports[_column_index]) {
		Gtk::HBox* dummy = manage (new Gtk::HBox);
		dummy->show ();
		Gtk::Label* label = manage (new Gtk::Label (""));
		label->set_use_markup ();
		label->set_text (g->name);
		label->show ();
		_column_notebook.append_page (*dummy, *label);
	}

	_ignore_notebook_page_selected = false;

	if (_arrangement == ROWS_LEFT_COLUMNS_BOTTOM) {
		_row_notebook.set_tab_pos (Gtk::POS_LEFT);
		_column_notebook.set_tab_pos (Gtk::POS_BOTTOM);
	} else {
		_row_notebook.set_tab_pos (Gtk::POS_RIGHT);
		_column_notebook.set_tab_pos (Gtk::POS_TOP);
	}

	// The old page is kept if its number still exists: page 2 survives with three tabs but falls
	// back to page 0 with two.
	if (h_current_page != -1 && _column_notebook.get_n_pages () > h_current_page) {
		_column_notebook.set_current_page (h_current_page);
	} else {
		_column_notebook.set_current_page (0);
	}

	if (v_current_page != -1 && _row_notebook.get_n_pages () > v_current_page) {
		_row_notebook.set_current_page (v_current_page);
	} else {
		_row_notebook.set_current_page (0);
	}

	// A lone group needs no tab, so the whole box is hidden, and the axis label and spacer inside
	// it go as well.
	if (_column_notebook.get_n_pages () < 2) {
		_column_box.hide ();
	} else {
		_column_box.show ();
	}

	if (_row_notebook.get_n_pages () < 2) {
		_row_box.hide ();
	} else {
		_row_box.show ();
	}
}

void
PortMatrix::remove_notebook_pages (Gtk::Notebook& n)
{
	int const N = n.get_n_pages ();
	for (int i = 0; i < N; ++i) {
		// The remaining pages move down after each removal, so page 0 is the right one every time.
		n.remove_page (0);
	}
}

// The arguments are not needed, since the shown group is looked up from the notebooks' current
// pages. The tabs themselves are left alone; rebuilding them here would switch pages again.
void
PortMatrix::notebook_page_selected (GtkNotebookPage*, guint)
{
	if (_ignore_notebook_page_selected) {
		return;
	}
	_body->setup ();
	setup_scrollbars ();
	queue_draw ();
}

// With _session null, setup, setup_global_ports and update_tab_highlighting return early, so the
// grid keeps its last look and no longer asks the engine.
void
PortMatrix::session_going_away ()
{
	SessionHandlePtr::session_going_away ();
	_session = nullptr;
}

void
PortMatrix::body_dimensions_changed ()
{
	int w, h;
	_column_spacer.get_size_request (w, h);
	if (w != (int) _body->column_labels_border_x () || h != -1) {
		_column_spacer.set_size_request (_body->column_labels_border_x (), -1);
	}
	// With the rows on the left the spacer is hidden; with the columns on top it asks for the
	// height of the body's column labels.
	if (_arrangement == ROWS_LEFT_COLUMNS_BOTTOM) {
		_row_spacer.hide ();
	} else {
		_row_spacer.get_size_request (w, h);
		if (w != -1 || h != (int) _body->column_labels_height ()) {
			_row_spacer.set_size_request (-1, _body->column_labels_height ());
		}
		_row_spacer.show ();
	}

	/* the window grows when the grid comes to need more room, and only
	 * then: a resize lays the body out again with the same need, so a
	 * window the user made smaller keeps its size and scrolls */
	if (_parent && _parent->get_realized ()) {
		std::pair<uint32_t, uint32_t> const m = max_size_in (*_parent);
		if (m == _last_need) {
			return;
		}
		_last_need = m;
		int cw, ch;
		_parent->get_size (cw, ch);
		// Each side is the larger of need and present size: a need of 700 by 400 in a window of
		// 800 by 300 asks for 800 by 400.
		int const w = std::max ((int) m.first, cw);
		int const h = std::max ((int) m.second, ch);
		if (w != cw || h != ch) {
			resize_window_to_proportion_of_monitor (_parent, w, h);
		}
	}
}

// Returns the pages to show as (row page, column page), or nothing if either name is absent from
// the opposite list or an axis shows no group. Groups are matched by name, and the first match
// wins.
std::optional<std::pair<int, int>>
PortMatrix::check_flip () const
{
	std::shared_ptr<PortGroup> const r = visible_rows ();
	if (!r) {
		return std::nullopt;
	}
	int new_column = -1;
	int n = 0;
	for (std::shared_ptr<PortGroup> const& g : _ports[_column_index]) {
		if (g->name == r->name) {
			new_column = n;
			break;
		}
		++n;
	}
	if (new_column == -1) {
		return std::nullopt;
	}

	std::shared_ptr<PortGroup> const c = visible_columns ();
	if (!c) {
		return std::nullopt;
	}
	int new_row = -1;
	n = 0;
	for (std::shared_ptr<PortGroup> const& g : _ports[_row_index]) {
		if (g->name == c->name) {
			new_row = n;
			break;
		}
		++n;
	}
	if (new_row == -1) {
		return std::nullopt;
	}
	if (_arrangement == ROWS_LEFT_COLUMNS_BOTTOM) {
		// From list index to page number, as the row tabs run backwards here: of three groups,
		// index 0 is page 2.
		new_row = (int) _ports[_row_index].size () - new_row - 1;
	}
	return std::make_pair (new_row, new_column);
}

bool
PortMatrix::can_flip () const
{
	return check_flip ().has_value ();
}

void
PortMatrix::flip ()
{
	std::optional<std::pair<int, int>> const n = check_flip ();
	if (!n) {
		return;
	}
	// Changing the pages is all that is needed: each real switch reports back to
	// notebook_page_selected, which sets up the body and the scrollbars.
	_row_notebook.set_current_page (n->first);
	_column_notebook.set_current_page (n->second);
}

bool
PortMatrix::key_press (GdkEventKey* k)
{
	// Just the lower-case key value matches, so an upper-case F is passed on. The key counts as
	// taken even when no flip is possible.
	if (k->keyval == GDK_KEY_f) {
		flip ();
		return true;
	}
	return false;
}

void
PortMatrix::parameter_changed (std::string const& p)
{
	if (p == "font-scale") {
		setup ();
	}
}

bool
PortMatrix::bundle_with_channels (std::shared_ptr<Bundle> b)
{
	return b && b->nchannels () != ChanCount::ZERO;
}

// With single channels shown this is just get_state. With bundles it looks at every pair of shown
// channels and calls a pair with equal indices diagonal. Two stereo bundles joined 1-1 and 2-2 are
// ASSOCIATED; joined just 1-1, or crossed 1-2, they are PARTIAL; with no pair joined they are
// NOT_ASSOCIATED.
PortMatrixNode::State
PortMatrix::get_association (PortMatrixNode node) const
{
	if (!_show_only_bundles) {
		PortMatrixChannel c[2];
		c[_column_index] = node.column;
		c[_row_index] = node.row;
		return get_state (c);
	}

	if (!node.row.bundle || node.row.bundle->n_total () == 0 || !node.column.bundle) {
		return PortMatrixNode::NOT_ASSOCIATED;
	}

	bool have_off_diagonal_association = false;
	bool have_diagonal_association = false;
	bool have_diagonal_not_association = false;

	for (uint32_t i = 0; i < node.row.bundle->n_total (); ++i) {
		for (uint32_t j = 0; j < node.column.bundle->n_total (); ++j) {
			if (!should_show (node.row.bundle->channel_type (i)) || !should_show (node.column.bundle->channel_type (j))) {
				continue;
			}
			PortMatrixChannel c[2];
			c[_row_index] = PortMatrixChannel (node.row.bundle, i);
			c[_column_index] = PortMatrixChannel (node.column.bundle, j);
			PortMatrixNode::State const s = get_state (c);
			if ((i == j && s == PortMatrixNode::ASSOCIATED)) {
				have_diagonal_association = true;
			} else if (i == j && s == PortMatrixNode::NOT_ASSOCIATED) {
				have_diagonal_not_association = true;
			} else if (i != j && s == PortMatrixNode::ASSOCIATED) {
				have_off_diagonal_association = true;
			}
		}
	}

	// Unjoined pairs off the diagonal do not count against the bundle: a two-channel row against a
	// one-channel column is ASSOCIATED when the first channels are joined, because the second has
	// no partner of its own index.
	if (have_diagonal_association && !have_off_diagonal_association && !have_diagonal_not_association) {
		return PortMatrixNode::ASSOCIATED;
	}
	if (have_diagonal_association || have_off_diagonal_association) {
		return PortMatrixNode::PARTIAL;
	}
	return PortMatrixNode::NOT_ASSOCIATED;
}

void
PortMatrix::add_remove_option (Gtk::Menu_Helpers::MenuList& m, std::weak_ptr<Bundle> w, int c)
{
	std::shared_ptr<Bundle> b = w.lock ();
	if (!b) {
		return;
	}
	std::string const s = menu_text (ZELT::string_compose (_("Remove '%1'"), escape_underscores (b->channel_name (c))));
	m.push_back (Gtk::Menu_Helpers::MenuElem (s, sigc::bind (sigc::mem_fun (*this, &PortMatrix::remove_channel_proxy), w, c)));
}

void
PortMatrix::add_disassociate_option (Gtk::Menu_Helpers::MenuList& m, std::weak_ptr<Bundle> w, int d, int c)
{
	std::shared_ptr<Bundle> b = w.lock ();
	if (!b) {
		return;
	}
	std::string const s = menu_text (ZELT::string_compose (_("%1 all from '%2'"), disassociation_verb (), escape_underscores (b->channel_name (c))));
	// The bound order is channel, then list, as disassociate_all_on_channel takes them; this
	// method's own parameters come the other way round, and both are int, so a swap would still
	// compile.
	m.push_back (Gtk::Menu_Helpers::MenuElem (s, sigc::bind (sigc::mem_fun (*this, &PortMatrix::disassociate_all_on_channel), w, c, d)));
}

void
PortMatrix::port_connected_or_disconnected ()
{
	_body->rebuild_and_draw_grid ();
	update_tab_highlighting ();
}

// Goes through each list beside its notebook and makes the tab of a group bold when at least one
// of its bundles is connected to anything, on the other axis or not.
void
PortMatrix::update_tab_highlighting ()
{
	if (!_session) {
		return;
	}

	for (int i = 0; i < 2; ++i) {
		Gtk::Notebook* notebook = (_row_index == i) ? &_row_notebook : &_column_notebook;
		int k = 0;
		for (std::shared_ptr<PortGroup> const& g : _ports[i]) {
			bool has_connection = false;
			for (PortGroup::BundleRecord const* r : g->bundles ()) {
				if (r->bundle->connected_to_anything (_session->engine ())) {
					has_connection = true;
					break;
				}
			}

			// Finds the page of group k: with three left-hand row tabs, group 0 is on page 3 - 1 -
			// 0 = 2; otherwise page and index agree.
			int const page = (_row_index == i && _arrangement == ROWS_LEFT_COLUMNS_BOTTOM) ? notebook->get_n_pages () - 1 - k : k;
			++k;
			Gtk::Widget* child = notebook->get_nth_page (page);
			Gtk::Label* label = child ? dynamic_cast<Gtk::Label*> (notebook->get_tab_label (*child)) : nullptr;
			// There is no label when the tabs do not yet match a list that has changed; that group
			// is left for the next setup.
			if (!label) {
				continue;
			}
			Glib::ustring const c = label->get_label ();
			if (c.empty ()) {
				continue;
			}
			// The label's raw text tells its present state, since the bold form starts with a tag.
			// A tab that is already right is not touched.
			if (!has_connection && c[0] == '<') {
				label->set_text (g->name);
			} else if (has_connection && c[0] != '<') {
				// The name is escaped because it is placed inside markup, where a name such as "A
				// & B" would otherwise not parse.
				label->set_markup (ZELT::string_compose ("<b>%1</b>", Zedor2ezu::markup_escape_text (g->name)));
			}
		}
	}
}

std::string
PortMatrix::channel_noun () const
{
	return _("channel");
}

bool
PortMatrix::should_show (DataType t) const
{
	return (_type == DataType::NIL || t == _type);
}

uint32_t
PortMatrix::count_of_our_type (ChanCount c) const
{
	if (_type == DataType::NIL) {
		return c.n_total ();
	}
	return c.get (_type);
}

// The floor of 1 lets select_arrangement compare an empty list as if it had one channel.
uint32_t
PortMatrix::count_of_our_type_min_1 (ChanCount c) const
{
	uint32_t n = count_of_our_type (c);
	if (n == 0) {
		n = 1;
	}
	return n;
}

void
PortMatrix::hscroll_changed ()
{
	// The fraction is dropped, as the body is moved by whole pixels: 190.7 becomes 190.
	_body->set_xoffset ((uint32_t) _hscroll.get_adjustment ()->get_value ());
}

void
PortMatrix::vscroll_changed ()
{
	_body->set_yoffset ((uint32_t) _vscroll.get_adjustment ()->get_value ());
}
