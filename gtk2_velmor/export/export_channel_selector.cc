/*
 * Lets the user pick what is exported and writes each choice straight into the channel
 * configurations of the export profile manager. One selector is a grid whose columns are the
 * channels of a single configuration, one is a list that makes a configuration per checked route,
 * and one offers a region raw or processed. In each, sync_with_manager loads the manager's state
 * into the widgets, and the widget handlers clear the channels, build them again and emit
 * CriticalSelectionChanged. Setting a widget from code fires its handler too, so the grid detaches
 * its configuration while it is loaded and the route list raises sync_in_progress.
 */
#include <map>
#include <set>
#include <stdexcept>

#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/label.h>
#include <gtkmm/separatormenuitem.h>

#include "zelt/compose.h"

#include "velmor/backend/port.h"
#include "velmor/export/export_channel_configuration.h"
#include "velmor/media/audioregion.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "export/export_channel_selector.h"

using namespace VELMOR;

namespace {

/* one channel per audio output port of the route */
void
add_output_channels (ExportChannelConfigPtr cc, std::shared_ptr<Route> r)
{
	std::shared_ptr<IO> out = r->output ();
	if (!out) {
		return;
	}
	for (uint32_t i = 0; i < out->n_ports ().n_audio (); ++i) {
		std::shared_ptr<PortExportChannel> ch (new PortExportChannel);
		ch->add_port (out->audio (i));
		cc->register_channel (ch);
	}
}

} // namespace

ExportChannelSelector::ExportChannelSelector (Session* s, ManagerPtr m)
	: _manager (m)
{
	set_session (s);
}

ExportChannelSelector::~ExportChannelSelector ()
{
}

/* ---- ports of the busses and tracks */

void
PortExportChannelSelector::RouteCols::add_channels (uint32_t count)
{
	for (uint32_t i = 0; i < count; ++i) {
		_channels.emplace_back ();
		add (_channels.back ().port);
		add (_channels.back ().label);
	}
}

// Channels count from 1 here, as in the column titles, and 0 is taken as 1. The channel must not
// exceed the count given to add_channels, since the iterator is advanced without a check.
PortExportChannelSelector::RouteCols::Channel&
PortExportChannelSelector::RouteCols::get_channel (uint32_t channel)
{
	auto it = _channels.begin ();
	std::advance (it, std::max<uint32_t> (1, channel) - 1);
	return *it;
}

PortExportChannelSelector::PortExportChannelSelector (Session* s, ManagerPtr m)
	: ExportChannelSelector (s, m)
	, _channels_label (_("Channels:"), Gtk::ALIGN_LEFT)
	, _channels_adjustment (2, 1, max_channels, 1, 2, 0)
	, _channels_spinner (_channels_adjustment)
	, _split_button (_("Split to mono files"))
	, _channel_alignment (0.5, 0.5, 1, 1)
	, _channel_view (max_channels)
{
	_channels_hbox.pack_start (_channels_label, false, false);
	_channels_hbox.pack_end (_channels_spinner, false, false);
	_left.pack_start (_channels_hbox, false, false);
	_left.pack_start (_split_button, false, false, 6);

	_channel_scroller.add (_channel_view);
	_channel_scroller.set_size_request (-1, 130);
	_channel_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_channel_alignment.add (_channel_scroller);
	_channel_alignment.set_padding (0, 0, 12, 0);

	_page.pack_start (_left, false, false);
	_page.pack_start (_channel_alignment, true, true);
	pack_start (_page, true, true);

	_channels_spinner.set_digits (0);
	_channels_spinner.set_increments (1, 2);
	_channels_spinner.set_range (1, max_channels);
	_channels_spinner.set_value (2);

	// Connected after the start values are set, so building the widgets runs none of these
	// handlers. The view has no channel columns yet; they come with the first set_channel_count,
	// normally from sync_with_manager through fill_route_list.
	_channels_spinner.signal_value_changed ().connect (sigc::mem_fun (*this, &PortExportChannelSelector::update_channel_count));
	_split_button.signal_toggled ().connect (sigc::mem_fun (*this, &PortExportChannelSelector::update_split_state));
	_channel_view.CriticalSelectionChanged.connect (CriticalSelectionChanged.make_slot ());

	show_all_children ();
}

void
PortExportChannelSelector::sync_with_manager ()
{
	/* (an empty list throws, before anything here changed) */
	_state = _manager->get_channel_configs ().front ();
	if (!_state) {
		return;
	}
	/* the configuration shown so far is let go of first: the widgets set
	 * below write into the one shown (and it is shown again in full when it
	 * is the same) */
	_channel_view.set_config (ExportChannelConfigPtr ());
	_split_button.set_active (_state->config->get_split ());
	_channels_spinner.set_value (_state->config->get_n_chans ());
	fill_route_list ();
	// Has to come last: set_config checks rows and fills cells, so the rows and columns must
	// exist. Were the configuration attached before fill_route_list, set_channel_count would end
	// in update_config and overwrite its channels from the new, still unchecked rows.
	_channel_view.set_config (_state->config);
}

// A single one of these flags is enough to keep a route out; a route with none of them may be
// offered.
bool
PortExportChannelSelector::offered_as_source (uint32_t flags)
{
	uint32_t const not_sources = PresentationInfo::MasterOut | PresentationInfo::MonitorOut | PresentationInfo::Auditioner | PresentationInfo::Hidden
	                             | PresentationInfo::FoldbackBus | PresentationInfo::TriggerTrack | PresentationInfo::SurroundMaster;
	return (flags & not_sources) == 0;
}

void
PortExportChannelSelector::fill_route_list ()
{
	_channel_view.clear_routes ();
	if (_session) {
		RouteList routes = _session->get_routelist (false, PresentationInfo::MixerRoutes);
		std::shared_ptr<Route> master = _session->master_out ();
		if (master) {
			_channel_view.add_route (master->output ().get ());
		}
		routes.sort (Stripable::Sorter (false));
		if (!master) {
			for (auto const& r : routes) {
				if (!offered_as_source (r->presentation_info ().flags ())) {
					continue;
				}
				if (!r->output () || r->output ()->n_ports ().n_audio () == 0) {
					continue;
				}
				_channel_view.add_route (r->output ().get ());
			}
		}
	}
	_channel_view.set_channel_count ((uint32_t) _channels_spinner.get_value_as_int ());
	CriticalSelectionChanged ();
}

// True when some checked row has more audio outputs than the grid has columns: a row with 6
// outputs and 2 columns gives 6 > 2. Unchecked rows do not count.
bool
PortExportChannelSelector::channel_limit_reached () const
{
	return _channel_view.max_route_channel_count () > _channel_view.channel_count ();
}

void
PortExportChannelSelector::update_channel_count ()
{
	_channel_view.set_channel_count ((uint32_t) _channels_spinner.get_value_as_int ());
	// Emitted here as well, because the view's update_config returns without a signal while no
	// configuration is attached.
	CriticalSelectionChanged ();
}

void
PortExportChannelSelector::update_split_state ()
{
	if (!_state) {
		return;
	}
	_state->config->set_split (_split_button.get_active ());
	CriticalSelectionChanged ();
}

PortExportChannelSelector::ChannelTreeView::ChannelTreeView (uint32_t max_channels)
	: static_columns (0)
	, n_channels (0)
{
	// The column types of a list store are fixed when it is created, so a port and a label column
	// for every possible channel are added first. Later changes of the channel count only add or
	// remove columns of the view, not of the store.
	route_cols.add_channels (max_channels);
	route_list = Gtk::ListStore::create (route_cols);
	set_model (route_list);

	append_column_editable (_("Export"), route_cols.selected);
	Gtk::CellRendererToggle* toggle = dynamic_cast<Gtk::CellRendererToggle*> (get_column_cell_renderer (0));
	toggle->property_xalign () = 0.0;
	toggle->property_yalign () = 0.5;
	/* after the view's own handler has stored the new value */
	toggle->signal_toggled ().connect_notify (sigc::mem_fun (*this, &ChannelTreeView::update_toggle_selection), true);

	Gtk::CellRendererText* text = Gtk::manage (new Gtk::CellRendererText);
	text->property_editable () = false;
	text->property_xalign () = 0.0;
	text->property_yalign () = 0.5;
	Gtk::TreeViewColumn* name_col = Gtk::manage (new Gtk::TreeViewColumn (_("Bus or Track")));
	name_col->pack_start (*text, true);
	name_col->add_attribute (text->property_text (), route_cols.name);
	name_col->set_expand (true);
	append_column (*name_col);

	// The number of columns in front of the channels. With the two made above, channel 1 is view
	// column 2 and channel n is column static_columns + n - 1, which is how set_channel_count
	// finds the one to remove.
	static_columns = get_columns ().size ();
}

// Adds an unchecked row with its own small list of ports, which serves as the drop-down of every
// channel cell in that row. A null io gives a nameless row that offers only "(none)".
void
PortExportChannelSelector::ChannelTreeView::add_route (IO* io)
{
	Gtk::TreeModel::Row row = *route_list->append ();
	row[route_cols.selected] = false;
	row[route_cols.name] = io ? io->name () : std::string ();
	row[route_cols.io] = io;
	Glib::RefPtr<Gtk::ListStore> ports = Gtk::ListStore::create (route_cols.port_cols);
	row[route_cols.port_list_col] = ports;
	const uint32_t n = io ? io->n_ports ().n_audio () : 0;
	for (uint32_t i = 0; i < n; ++i) {
		Gtk::TreeModel::Row pr = *ports->append ();
		pr[route_cols.port_cols.selected] = false;
		// Held weakly, so the list does not keep a port alive; the readers lock it and treat an
		// expired port as no port.
		pr[route_cols.port_cols.port] = std::weak_ptr<AudioPort> (io->audio (i));
		// Numbered from 1 and different within the row, which update_selection_text relies on: it
		// finds the chosen port by this text alone.
		pr[route_cols.port_cols.label] = ZELT::string_compose ("Out-%1", i + 1);
	}
	// The last entry has an empty port, so that choosing it takes the row out of that channel
	// without unchecking the row.
	Gtk::TreeModel::Row none = *ports->append ();
	none[route_cols.port_cols.selected] = false;
	none[route_cols.port_cols.port] = std::weak_ptr<AudioPort> ();
	none[route_cols.port_cols.label] = _("(none)");
}

// Adds or removes channel columns at the right-hand end until there are as many as asked for.
// Going from 2 to 4 gives an offset of 2 and makes columns 3 and 4; going from 4 to 1 gives -3 and
// removes 4, 3 and 2. The count must stay within the channels added in the constructor, which the
// spinner's range sees to.
void
PortExportChannelSelector::ChannelTreeView::set_channel_count (uint32_t channels)
{
	// Both counts are made signed first, since an unsigned difference would wrap round when
	// columns are to be removed.
	int offset = (int) channels - (int) n_channels;
	while (offset > 0) {
		const uint32_t n = ++n_channels;
		RouteCols::Channel& ch = route_cols.get_channel (n);
		Gtk::CellRendererCombo* combo = Gtk::manage (new Gtk::CellRendererCombo);
		combo->property_text_column () = 2;
		combo->property_has_entry () = false;
		Gtk::TreeViewColumn* column = Gtk::manage (new Gtk::TreeViewColumn (ZELT::string_compose ("%1", n)));
		column->pack_start (*combo, true);
		column->add_attribute (combo->property_text (), ch.label);
		// Model and editability come from the row: each cell offers the ports of its own route,
		// and can be changed only while the row is checked.
		column->add_attribute (combo->property_model (), route_cols.port_list_col);
		column->add_attribute (combo->property_editable (), route_cols.selected);
		// The channel number is bound to the slot, because the edited signal itself tells only the
		// row and the text.
		combo->signal_edited ().connect (sigc::bind (sigc::mem_fun (*this, &ChannelTreeView::update_selection_text), n));
		for (Gtk::TreeModel::Row row : route_list->children ()) {
			// The store keeps the cells of a column that was removed from the view, so a column
			// that comes back is reset here; otherwise it would bring back the ports it had
			// before.
			row[ch.label] = row[route_cols.selected] ? std::string (_("(none)")) : std::string ();
			row[ch.port] = std::weak_ptr<AudioPort> ();
		}
		column->set_min_width (80);
		append_column (*column);
		--offset;
	}
	while (offset < 0) {
		if (Gtk::TreeViewColumn* c = get_column (static_columns + n_channels - 1)) {
			remove_column (*c);
		}
		--n_channels;
		++offset;
	}
	// Brings the configuration to exactly one channel per column, also when a column was only
	// added or removed.
	update_config ();
}

uint32_t
PortExportChannelSelector::ChannelTreeView::max_route_channel_count () const
{
	uint32_t m = 0;
	for (Gtk::TreeModel::Row row : route_list->children ()) {
		if (!row[route_cols.selected]) {
			continue;
		}
		IO* io = row[route_cols.io];
		if (io) {
			m = std::max (m, io->n_ports ().n_audio ());
		}
	}
	return m;
}

// Runs after the check box has stored its new value. A newly checked row is spread over the
// channels in order: with 2 outputs and 4 columns, channels 1 and 2 get "Out-1" and "Out-2",
// channel 3 meets the "(none)" entry at the end of the list, and channel 4 finds no entry and
// keeps the "(none)" set beforehand.
void
PortExportChannelSelector::ChannelTreeView::update_toggle_selection (std::string const& path)
{
	Gtk::TreeModel::iterator it = route_list->get_iter (path);
	if (!it) {
		return;
	}
	Gtk::TreeModel::Row row = *it;
	const bool selected = row[route_cols.selected];
	for (uint32_t i = 1; i <= n_channels; ++i) {
		RouteCols::Channel& ch = route_cols.get_channel (i);
		if (!selected) {
			/* the port stays: it is not read while the row takes no part */
			row[ch.label] = std::string ();
			continue;
		}
		row[ch.label] = std::string (_("(none)"));
		row[ch.port] = std::weak_ptr<AudioPort> ();
		/* channel i takes the row's i-th output */
		Glib::RefPtr<Gtk::ListStore> ports = row[route_cols.port_list_col];
		uint32_t pos = 1;
		for (Gtk::TreeModel::Row pr : ports->children ()) {
			if (pos == i) {
				row[ch.label] = (std::string) pr[route_cols.port_cols.label];
				row[ch.port] = (std::weak_ptr<AudioPort>) pr[route_cols.port_cols.port];
				break;
			}
			++pos;
		}
	}
	update_config ();
}

// Stores the port picked in one cell. The text is looked up in the row's own port list, and
// "(none)" is an entry there like the others, so choosing it stores an empty port. A path without
// a row, or a channel whose column is gone, is ignored.
void
PortExportChannelSelector::ChannelTreeView::update_selection_text (std::string const& path, std::string const& new_text, uint32_t channel)
{
	Gtk::TreeModel::iterator it = route_list->get_iter (path);
	if (!it || channel < 1 || channel > n_channels) {
		return;
	}
	Gtk::TreeModel::Row row = *it;
	RouteCols::Channel& ch = route_cols.get_channel (channel);
	row[ch.label] = new_text;
	Glib::RefPtr<Gtk::ListStore> ports = row[route_cols.port_list_col];
	for (Gtk::TreeModel::Row pr : ports->children ()) {
		if ((std::string) pr[route_cols.port_cols.label] == new_text) {
			row[ch.port] = (std::weak_ptr<AudioPort>) pr[route_cols.port_cols.port];
		}
	}
	update_config ();
}

// Rebuilds the whole configuration from the grid: column i becomes channel i and collects the port
// of each checked row in that column. With two rows checked and "Out-1" in column 1 of both,
// channel 1 holds two ports. Does nothing while no configuration is attached, which is what lets
// sync_with_manager set the widgets freely.
void
PortExportChannelSelector::ChannelTreeView::update_config ()
{
	if (!config) {
		return;
	}
	config->clear_channels ();
	for (uint32_t i = 1; i <= n_channels; ++i) {
		std::shared_ptr<PortExportChannel> pec (new PortExportChannel);
		// Several rows may name the same port; the set lets it into a channel once.
		std::set<std::shared_ptr<AudioPort>> held;
		RouteCols::Channel& ch = route_cols.get_channel (i);
		for (Gtk::TreeModel::Row row : route_list->children ()) {
			if (!row[route_cols.selected]) {
				continue;
			}
			std::shared_ptr<AudioPort> p = ((std::weak_ptr<AudioPort>) row[ch.port]).lock ();
			if (p && held.insert (p).second) {
				pec->add_port (p);
			}
		}
		// Registered even when no row feeds it, so the number of channels and their positions keep
		// matching the columns.
		config->register_channel (pec);
	}
	CriticalSelectionChanged ();
}

// Shows a configuration in the grid, channel by channel, by finding the rows whose ports it uses.
// The cells are written directly and update_config is not called, so the configuration being read
// is not changed. Passing the one already attached does nothing; to load it again it has to be
// detached with an empty pointer first. Rows the configuration does not use are left as they are,
// so it expects freshly filled rows.
void
PortExportChannelSelector::ChannelTreeView::set_config (ExportChannelConfigPtr c)
{
	if (c == config) {
		return;
	}
	config = c;
	if (!config) {
		return;
	}
	const std::list<ExportChannelPtr> channels = config->get_channels ();
	uint32_t i = 1;
	for (ExportChannelPtr const& chan : channels) {
		// Channels beyond the last column have no cell to go into and are not shown.
		if (i > n_channels) {
			break;
		}
		std::shared_ptr<PortExportChannel> pec = std::dynamic_pointer_cast<PortExportChannel> (chan);
		if (!pec) {
			/* no port of a row feeds it, but it keeps its column: the
			 * channels after it stay in theirs */
			for (Gtk::TreeModel::Row row : route_list->children ()) {
				if (row[route_cols.selected]) {
					RouteCols::Channel& ch = route_cols.get_channel (i);
					row[ch.port] = std::weak_ptr<AudioPort> ();
					row[ch.label] = std::string (_("(none)"));
				}
			}
			++i;
			continue;
		}
		std::set<std::shared_ptr<AudioPort>> wanted;
		for (auto const& wp : pec->get_ports ()) {
			if (std::shared_ptr<AudioPort> p = wp.lock ()) {
				wanted.insert (p);
			}
		}
		for (Gtk::TreeModel::Row row : route_list->children ()) {
			Glib::RefPtr<Gtk::ListStore> ports = row[route_cols.port_list_col];
			// The "(none)" entry has no port and so lands under the null key; only ports that
			// could be locked are looked up, so it never counts as a match.
			std::map<std::shared_ptr<AudioPort>, std::string> labels;
			for (Gtk::TreeModel::Row pr : ports->children ()) {
				std::shared_ptr<AudioPort> p = ((std::weak_ptr<AudioPort>) pr[route_cols.port_cols.port]).lock ();
				labels[p] = pr[route_cols.port_cols.label];
			}
			std::set<std::shared_ptr<AudioPort>> common;
			for (auto const& p : wanted) {
				if (p && labels.count (p)) {
					common.insert (p);
				}
			}
			if (common.empty ()) {
				continue;
			}
			if (!row[route_cols.selected]) {
				row[route_cols.selected] = true;
				// The row first appears at channel i, so its earlier cells are still blank. A row
				// first used by channel 3 gets "(none)" in columns 1 and 2, as if it had been
				// checked by hand and set so.
				for (uint32_t k = 1; k < i; ++k) {
					RouteCols::Channel& before = route_cols.get_channel (k);
					row[before.port] = std::weak_ptr<AudioPort> ();
					row[before.label] = std::string (_("(none)"));
				}
			}
			RouteCols::Channel& ch = route_cols.get_channel (i);
			std::shared_ptr<AudioPort> first = *common.begin ();
			row[ch.port] = std::weak_ptr<AudioPort> (first);
			auto l = labels.find (first);
			row[ch.label] = l != labels.end () ? l->second : std::string ("error");
		}
		++i;
	}
}

/* ---- stems */

TrackExportChannelSelector::TrackExportChannelSelector (Session* s, ManagerPtr m)
	: ExportChannelSelector (s, m)
	, cols (track_cols)
	, route_list (track_list)
	, main_layout (false, 0)
	, options_box (false, 8)
	, track_output_button (_("Apply track/bus processing"))
	, _split_button (_("Split into mono files"))
	, select_menu (VelmorWidgets::VelmorButton::default_elements)
	, exclude_hidden (Gtk::manage (new Gtk::CheckMenuItem (_("Exclude Hidden"))))
	, exclude_muted (Gtk::manage (new Gtk::CheckMenuItem (_("Exclude Muted"))))
	, sync_in_progress (false)
{
	pack_start (main_layout, true, true);

	select_menu.set_text (_("Selection Actions"));
	select_menu.disable_scrolling ();
	struct Action {
		char const* label;
		std::function<void ()> run;
	};
	// The numbers are the bits that select_rows tests: 1 lets audio tracks in and 2 MIDI tracks,
	// so 3 takes both.
	const Action actions[] = {
		{ _("Select all tracks"), [this] () { select_tracks (3); } },
		{ _("Select audio tracks"), [this] () { select_tracks (1); } },
		{ _("Select MIDI tracks"), [this] () { select_tracks (2); } },
		{ _("Select busses"), [this] () { select_busses (); } },
		{ _("Deselect all"), [this] () { select_none (); } },
	};
	/* the items go into the menu directly: the button keeps its own text */
	for (auto const& a : actions) {
		Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (a.label));
		// Copied and captured by value, because the array of actions ends with the constructor
		// while the menu item lives on.
		std::function<void ()> run = a.run;
		mi->signal_activate ().connect ([run] () { run (); });
		select_menu.menu ().append (*mi);
	}
	select_menu.menu ().append (*Gtk::manage (new Gtk::SeparatorMenuItem));
	// These two are read when one of the select actions runs; toggling them changes no row. At the
	// start hidden routes are taken along and muted ones are passed over.
	exclude_hidden->set_active (false);
	exclude_muted->set_active (true);
	select_menu.menu ().append (*exclude_hidden);
	select_menu.menu ().append (*exclude_muted);
	select_menu.menu ().show_all ();

	options_box.pack_start (track_output_button, false, false);
	options_box.pack_start (select_menu, false, false);
	options_box.pack_start (_split_button, false, false);
	main_layout.pack_start (options_box, false, false);
	main_layout.pack_start (track_scroller, true, true);
	track_scroller.add (track_view);
	track_scroller.set_size_request (-1, 130);
	track_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	track_output_button.set_active (false);

	track_list = Gtk::ListStore::create (track_cols);
	// The store sorts by order_key, so this decides the order of the rows, whichever way fill_list
	// appends them, and with it the order in which update_config makes the configurations.
	track_list->set_sort_column (track_cols.order_key, Gtk::SORT_ASCENDING);
	track_view.set_model (track_list);
	track_view.set_headers_visible (true);
	{
		// append_column_editable returns the new number of columns, hence n - 1 for the index of
		// this one.
		const int n = track_view.append_column_editable (_("Export"), track_cols.selected);
		if (Gtk::CellRendererToggle* t = dynamic_cast<Gtk::CellRendererToggle*> (track_view.get_column_cell_renderer (n - 1))) {
			t->property_xalign () = 0.0;
			t->property_yalign () = 0.5;
			// Connected after the view's own handler and so run after it: the row already holds
			// the new value when update_config reads it.
			t->signal_toggled ().connect ([this] (Glib::ustring const&) { update_config (); });
		}
	}
	{
		Gtk::CellRendererText* r = Gtk::manage (new Gtk::CellRendererText);
		r->property_editable () = false;
		r->property_xalign () = 0.0;
		r->property_yalign () = 0.5;
		Gtk::TreeViewColumn* c = Gtk::manage (new Gtk::TreeViewColumn (_("Track name")));
		c->pack_start (*r, false);
		c->add_attribute (r->property_text (), track_cols.label);
		track_view.append_column (*c);
	}
	track_output_button.signal_clicked ().connect (sigc::mem_fun (*this, &TrackExportChannelSelector::track_outputs_selected));
	_split_button.signal_toggled ().connect (sigc::mem_fun (*this, &TrackExportChannelSelector::track_outputs_selected));
	// Fills the rows only; the manager's configurations stay untouched until a sync or a change of
	// the selection.
	fill_list ();
	show_all_children ();
}

TrackExportChannelSelector::~TrackExportChannelSelector ()
{
}

// Makes the rows anew from the session. A route that is selected in the program starts checked,
// and such checks later take precedence over what the manager holds (see sync_with_manager_state).
// Inactive routes get no row, and without a session the list stays empty.
void
TrackExportChannelSelector::fill_list ()
{
	track_list->clear ();
	if (!_session) {
		return;
	}
	RouteList routes = _session->get_routelist (false, PresentationInfo::MixerRoutes);
	CoreSelection& sel = _session->selection ();
	/* the busses first, then the tracks */
	for (auto const& r : routes) {
		if (std::dynamic_pointer_cast<Track> (r)) {
			continue;
		}
		const uint32_t f = r->presentation_info ().flags ();
		if (((f & (0x20 | 0x40 | 0x2000)) == 0 || (f & 0x8000)) && r->active ()) {
			add_track (r, sel.selected (r));
		}
	}
	for (auto const& r : routes) {
		if ((std::dynamic_pointer_cast<AudioTrack> (r) || std::dynamic_pointer_cast<MidiTrack> (r)) && r->active ()) {
			add_track (r, sel.selected (r));
		}
	}
}

void
TrackExportChannelSelector::add_track (std::shared_ptr<Route> r, bool selected)
{
	Gtk::TreeModel::Row row = *track_list->append ();
	row[track_cols.selected] = selected;
	row[track_cols.label] = r->name ();
	row[track_cols.route] = r;
	row[track_cols.order_key] = r->presentation_info ().order ();
}

// Checks the rows of one kind, tracks or busses, and leaves all others as they are, so successive
// actions add up: audio tracks first and busses next leaves both checked. The flags matter for
// tracks only. A row passed over because it is muted or hidden keeps a check it already had.
void
TrackExportChannelSelector::select_rows (bool tracks, int flags)
{
	const bool no_hidden = exclude_hidden->get_active ();
	const bool no_muted = exclude_muted->get_active ();
	for (Gtk::TreeModel::Row row : track_list->children ()) {
		std::shared_ptr<Route> r = row[track_cols.route];
		const bool is_track = (bool) std::dynamic_pointer_cast<Track> (r);
		if (is_track != tracks) {
			continue;
		}
		if (tracks) {
			if (std::dynamic_pointer_cast<AudioTrack> (r) && !(flags & 1)) {
				continue;
			}
			if (std::dynamic_pointer_cast<MidiTrack> (r) && !(flags & 2)) {
				continue;
			}
		}
		if (no_muted && r->muted ()) {
			continue;
		}
		if (no_hidden && (r->presentation_info ().flags () & 0x100)) {
			continue;
		}
		row[track_cols.selected] = true;
	}
	// Writing a cell from code does not fire the check box's toggled signal, so the configurations
	// have to be rebuilt explicitly; once after the loop is enough for all rows.
	update_config ();
}

void
TrackExportChannelSelector::select_tracks (int flags)
{
	select_rows (true, flags);
}

void
TrackExportChannelSelector::select_busses ()
{
	select_rows (false, 0);
}

void
TrackExportChannelSelector::select_none ()
{
	for (Gtk::TreeModel::Row row : track_list->children ()) {
		row[track_cols.selected] = false;
	}
	update_config ();
}

void
TrackExportChannelSelector::track_outputs_selected ()
{
	// During a sync the buttons are set from code and end up here. Rebuilding then would clear the
	// manager's configurations while sync_with_manager_state is still reading them.
	if (!sync_in_progress) {
		update_config ();
	}
}

// Checks or unchecks the row of one route and rebuilds the configurations; a route without a row
// changes no check.
void
TrackExportChannelSelector::select_route (std::shared_ptr<Route> r, bool yn)
{
	for (Gtk::TreeModel::Row row : track_list->children ()) {
		if ((std::shared_ptr<Route>) row[track_cols.route] == r) {
			row[track_cols.selected] = yn;
		}
	}
	update_config ();
}

bool
TrackExportChannelSelector::route_selected (std::shared_ptr<Route> r) const
{
	for (auto const& row : track_list->children ()) {
		if ((std::shared_ptr<Route>) row[track_cols.route] == r) {
			return row[track_cols.selected];
		}
	}
	return false;
}

std::vector<std::string>
TrackExportChannelSelector::row_labels () const
{
	std::vector<std::string> out;
	for (auto const& row : track_list->children ()) {
		out.push_back ((std::string) row[track_cols.label]);
	}
	return out;
}

// Drops the manager's configurations and makes one for each checked row that has something to
// export, in the order of the list. The rows and the two option buttons are the only source, so
// they must be up to date before the call. With no row checked the manager is left without a
// configuration.
void
TrackExportChannelSelector::update_config ()
{
	_manager->clear_channel_configs ();
	/* a track's number: its place among the tracks, in the mixer's order */
	std::map<std::shared_ptr<Route>, uint32_t> numbers;
	if (_session) {
		uint32_t n = 0;
		// Counts the tracks whether or not they are checked, so a track's number does not depend
		// on what else is exported: if the third track is the only one checked, its file still
		// gets 3.
		for (auto const& r : _session->get_routelist (true, PresentationInfo::MixerRoutes)) {
			if (std::dynamic_pointer_cast<Track> (r)) {
				numbers[r] = ++n;
			}
		}
	}
	for (Gtk::TreeModel::Row row : track_list->children ()) {
		if (!row[track_cols.selected]) {
			continue;
		}
		std::shared_ptr<Route> r = row[track_cols.route];
		ExportChannelConfigPtr cc;
		// Makes the configuration when the first channel needs it, so a route without channels
		// leaves no empty one behind in the manager. It is cleared at once so that it holds the
		// channels of this route alone.
		auto config = [&] () {
			if (!cc) {
				cc = _manager->add_channel_config ()->config;
				cc->clear_channels ();
			}
			return cc;
		};
		std::list<ExportChannelPtr> chans;
		// Either the ports the route sends to, or channels taken from the route itself;
		// sync_with_manager_state tells the two apart again by the type of the channels.
		if (track_output ()) {
			PortExportChannel::create_from_outputs (chans, r);
			std::shared_ptr<IO> out = r->output ();
			if (out && out->n_ports ().n_audio () == 0) {
				/* a route that sends MIDI only (a MIDI track without an instrument) */
				for (uint32_t i = 0; i < out->n_ports ().n_midi (); ++i) {
					if (std::shared_ptr<MidiPort> p = out->midi (i)) {
						std::shared_ptr<PortExportMIDI> ch (new PortExportMIDI);
						ch->set_port (p);
						chans.push_back (ch);
					}
				}
			}
		} else {
			RouteExportChannel::create_from_route (chans, r);
		}
		for (auto const& ch : chans) {
			config ()->register_channel (ch);
		}
		if (!cc) {
			/* nothing of this route can be exported */
			continue;
		}
		// Busses are not in the map and get 0, which means the plain name. A track with number 3
		// called "Vox" becomes "3-Vox" when the session puts numbers into track names.
		const uint32_t number = numbers.count (r) ? numbers[r] : 0;
		if (_session && _session->config.get_track_name_number () && number > 0) {
			cc->set_name (ZELT::string_compose ("%1-%2", number, r->name ()));
		} else {
			cc->set_name (r->name ());
		}
		cc->set_split (_split_button.get_active ());
	}
	/* one file per track: its name carries the track's */
	for (auto const& fs : _manager->get_filenames ()) {
		fs->filename->include_channel_config = true;
	}
	CriticalSelectionChanged ();
}

// Loads first and writes afterwards: update_config clears the manager's configurations, so
// whatever they say must be in the rows and buttons by then. It also runs when there was nothing
// to load, which gives the rows checked by fill_list their configurations.
void
TrackExportChannelSelector::sync_with_manager ()
{
	sync_with_manager_state ();
	update_config ();
}

void
TrackExportChannelSelector::sync_with_manager_state ()
{
	/* after "Deselect all" the manager holds no configuration: the rows
	 * stand as they are (asking for the empty list would end the program) */
	try {
		_manager->get_channel_configs ();
	} catch (std::runtime_error const&) {
		return;
	}
	auto const& states = _manager->get_channel_configs ();
	ExportProfileManager::ChannelConfigStatePtr first = states.front ();
	if (!first || !first->config) {
		return;
	}
	// Counted before the configurations are looked at, since the loop below checks rows itself.
	size_t checked = 0;
	for (auto const& row : track_list->children ()) {
		if (row[track_cols.selected]) {
			++checked;
		}
	}
	// Remembered rather than simply set to false at the end, so that an enclosing sync would keep
	// its guard.
	const bool was = sync_in_progress;
	sync_in_progress = true;
	auto const& chans = first->config->get_channels ();
	_split_button.set_active (first->config->get_split ());
	// The first configuration speaks for all of them, as update_config gives each the same split
	// setting and kind of channel. The button goes on when its first channel is not taken from a
	// route directly, and off when there is no channel at all.
	track_output_button.set_active (!(chans.empty () || std::dynamic_pointer_cast<RouteExportChannel> (chans.front ())));
	if (checked > 0) {
		/* the rows checked (routes selected elsewhere in the program) win */
		sync_in_progress = was;
		return;
	}
	// Finds the row behind each channel according to its type: by the route itself, by a MIDI
	// port, or by a shared audio port. Channels that match no row are passed over.
	for (auto const& st : states) {
		if (!st || !st->config) {
			continue;
		}
		for (auto const& ch : st->config->get_channels ()) {
			if (!ch) {
				continue;
			}
			if (std::shared_ptr<RouteExportChannel> rc = std::dynamic_pointer_cast<RouteExportChannel> (ch)) {
				for (Gtk::TreeModel::Row row : track_list->children ()) {
					if ((std::shared_ptr<Route>) row[track_cols.route] == rc->route ()) {
						row[track_cols.selected] = true;
						break;
					}
				}
			} else if (std::shared_ptr<PortExportMIDI> mc = std::dynamic_pointer_cast<PortExportMIDI> (ch)) {
				std::shared_ptr<MidiPort> mp = mc->port ();
				for (Gtk::TreeModel::Row row : track_list->children ()) {
					std::shared_ptr<Route> r = row[track_cols.route];
					std::shared_ptr<IO> out = r->output ();
					// Routes with audio outputs are left out, because update_config makes MIDI
					// channels only for routes that have none.
					if (!mp || !out || out->n_ports ().n_audio () > 0) {
						continue;
					}
					for (uint32_t i = 0; i < out->n_ports ().n_midi (); ++i) {
						if (out->midi (i) == mp) {
							row[track_cols.selected] = true;
						}
					}
				}
			} else if (std::shared_ptr<PortExportChannel> pc = std::dynamic_pointer_cast<PortExportChannel> (ch)) {
				for (Gtk::TreeModel::Row row : track_list->children ()) {
					std::shared_ptr<Route> r = row[track_cols.route];
					std::shared_ptr<IO> out = r->output ();
					// One port in common is enough. Only a port that exists is compared, so an
					// expired pointer on the configuration's side cannot match an empty one here.
					bool shares = false;
					for (uint32_t i = 0; out && i < out->n_ports ().n_audio () && !shares; ++i) {
						std::shared_ptr<AudioPort> p = out->audio (i);
						for (auto const& w : pc->get_ports ()) {
							shares = shares || (p && w.lock () == p);
						}
					}
					if (shares) {
						row[track_cols.selected] = true;
						break;
					}
				}
			}
		}
	}
	sync_in_progress = was;
}

/* ---- a region */

RegionExportChannelSelector::RegionExportChannelSelector (Session* s, ManagerPtr m, AudioRegion const& r, AudioTrack& t)
	: ExportChannelSelector (s, m)
	, region (r)
	, track (t)
	, region_chans (r.n_channels ())
	, raw_button (type_group)
	, fades_button (type_group)
{
	pack_start (vbox, true, true);
	fades_button.set_active (true);
	raw_button.set_label (ZELT::string_compose (_("Region contents without fades nor region gain (channels: %1)"), region_chans));
	fades_button.set_label (ZELT::string_compose (_("Region contents with fades and region gain (channels: %1)"), region_chans));
	// Switching fires toggled on both buttons, the one going off and the one going on, so
	// handle_selection runs twice. It starts from an empty configuration each time, and the second
	// run does not add channels to those of the first.
	raw_button.signal_toggled ().connect (sigc::mem_fun (*this, &RegionExportChannelSelector::handle_selection));
	fades_button.signal_toggled ().connect (sigc::mem_fun (*this, &RegionExportChannelSelector::handle_selection));
	vbox.pack_start (raw_button, false, false);
	vbox.pack_start (fades_button, false, false);
	show_all_children ();
}

void
RegionExportChannelSelector::sync_with_manager ()
{
	state = _manager->get_channel_configs ().front ();
	if (!state) {
		return;
	}
	switch (state->config->region_processing_type ()) {
	case RegionExportChannelFactory::RegionProcessed:
		fades_button.set_active (true);
		break;
	case RegionExportChannelFactory::UnprocessedRaw:
		raw_button.set_active (true);
		break;
	default:
		break;
	}
	// Called explicitly because set_active emits nothing when the button is already on, as the
	// fades button is from the start; the configuration would then not be filled.
	handle_selection ();
}

// Rebuilds the configuration from the chosen button: processing type, the region's name and one
// channel per region channel. Before the first sync there is no state to write into, and it
// returns.
void
RegionExportChannelSelector::handle_selection ()
{
	if (!state) {
		return;
	}
	state->config->clear_channels ();
	RegionExportChannelFactory::Type type;
	if (raw_button.get_active ()) {
		type = RegionExportChannelFactory::UnprocessedRaw;
	} else if (fades_button.get_active ()) {
		type = RegionExportChannelFactory::RegionProcessed;
	} else {
		CriticalSelectionChanged ();
		return;
	}
	// The type is fixed when the factory is made, so each choice needs a new one. The earlier
	// factory is released only here, after its channels were taken out of the configuration above.
	factory.reset (new RegionExportChannelFactory (_session, region, track, type));
	state->config->set_region_processing_type (type);
	state->config->set_name (region.name ());
	// Region channels count from 0, unlike the columns of the port grid: a stereo region asks the
	// factory for 0 and 1.
	for (uint32_t c = 0; c < region_chans; ++c) {
		state->config->register_channel (factory->create (c));
	}
	CriticalSelectionChanged ();
}
