#include <map>
#include <set>

#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/label.h>

#include "zelt/compose.h"

#include "velmor/backend/port.h"
#include "velmor/export/export_channel_configuration.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "config/i18n.h"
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
	_split_button.set_active (_state->config->get_split ());
	_channels_spinner.set_value (_state->config->get_n_chans ());
	/* forgotten first, so that the same configuration is shown again in full */
	_channel_view.set_config (ExportChannelConfigPtr ());
	fill_route_list ();
	_channel_view.set_config (_state->config);
}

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

bool
PortExportChannelSelector::channel_limit_reached () const
{
	return _channel_view.max_route_channel_count () > _channel_view.channel_count ();
}

void
PortExportChannelSelector::update_channel_count ()
{
	_channel_view.set_channel_count ((uint32_t) _channels_spinner.get_value_as_int ());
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

	static_columns = get_columns ().size ();
}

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
		pr[route_cols.port_cols.port] = std::weak_ptr<AudioPort> (io->audio (i));
		pr[route_cols.port_cols.label] = ZELT::string_compose ("Out-%1", i + 1);
	}
	Gtk::TreeModel::Row none = *ports->append ();
	none[route_cols.port_cols.selected] = false;
	none[route_cols.port_cols.port] = std::weak_ptr<AudioPort> ();
	none[route_cols.port_cols.label] = _("(none)");
}

void
PortExportChannelSelector::ChannelTreeView::set_channel_count (uint32_t channels)
{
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
		column->add_attribute (combo->property_model (), route_cols.port_list_col);
		column->add_attribute (combo->property_editable (), route_cols.selected);
		combo->signal_edited ().connect (sigc::bind (sigc::mem_fun (*this, &ChannelTreeView::update_selection_text), n));
		for (Gtk::TreeModel::Row row : route_list->children ()) {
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

void
PortExportChannelSelector::ChannelTreeView::update_config ()
{
	if (!config) {
		return;
	}
	config->clear_channels ();
	for (uint32_t i = 1; i <= n_channels; ++i) {
		std::shared_ptr<PortExportChannel> pec (new PortExportChannel);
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
		config->register_channel (pec);
	}
	CriticalSelectionChanged ();
}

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
		if (i > n_channels) {
			break;
		}
		std::shared_ptr<PortExportChannel> pec = std::dynamic_pointer_cast<PortExportChannel> (chan);
		if (!pec) {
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
	, _track_output_button (_("Apply track/bus processing"))
	, _split_button (_("Split into mono files"))
	, _ignore (false)
{
	route_list = Gtk::ListStore::create (cols);
	_view.set_model (route_list);
	const int c = _view.append_column_editable (_("Export"), cols.selected);
	if (Gtk::CellRendererToggle* t = dynamic_cast<Gtk::CellRendererToggle*> (_view.get_column_cell_renderer (c - 1))) {
		t->signal_toggled ().connect ([this] (Glib::ustring const&) { apply (); });
	}
	_view.append_column (_("Track/Bus"), cols.name);
	_scroller.add (_view);
	_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_scroller.set_size_request (-1, 160);
	pack_start (_scroller, true, true);
	pack_start (_track_output_button, false, false, 3);
	pack_start (_split_button, false, false, 3);
	_track_output_button.set_active (true);
	_track_output_button.signal_toggled ().connect (sigc::mem_fun (*this, &TrackExportChannelSelector::apply));
	_split_button.signal_toggled ().connect (sigc::mem_fun (*this, &TrackExportChannelSelector::apply));
}

void
TrackExportChannelSelector::fill_list ()
{
	route_list->clear ();
	if (!_session) {
		return;
	}
	for (auto const& r : *_session->get_routes ()) {
		if (r->is_monitor () || !r->output () || r->output ()->n_ports ().n_audio () == 0) {
			continue;
		}
		Gtk::TreeModel::Row row = *route_list->append ();
		row[cols.selected] = false;
		row[cols.name] = r->name ();
		row[cols.route] = r;
	}
}

void
TrackExportChannelSelector::sync_with_manager ()
{
	_ignore = true;
	fill_list ();
	/* what the configurations name comes back ticked */
	for (auto const& st : _manager->get_channel_configs ()) {
		for (auto const& row : route_list->children ()) {
			std::shared_ptr<Route> r = row[cols.route];
			if (r->name () == st->config->name ()) {
				row[cols.selected] = true;
			}
		}
	}
	_ignore = false;
	apply ();
}

void
TrackExportChannelSelector::select_route (std::shared_ptr<Route> r, bool yn)
{
	for (auto const& row : route_list->children ()) {
		if ((std::shared_ptr<Route>) row[cols.route] == r) {
			row[cols.selected] = yn;
		}
	}
	apply ();
}

void
TrackExportChannelSelector::apply ()
{
	if (_ignore) {
		return;
	}
	_manager->clear_channel_configs ();
	for (auto const& row : route_list->children ()) {
		if (!row[cols.selected]) {
			continue;
		}
		std::shared_ptr<Route> r = row[cols.route];
		ExportChannelConfigPtr cc = _manager->add_channel_config ()->config;
		cc->clear_channels ();
		if (track_output ()) {
			add_output_channels (cc, r);
		} else {
			std::list<ExportChannelPtr> chans;
			RouteExportChannel::create_from_route (chans, r);
			for (auto const& ch : chans) {
				cc->register_channel (ch);
			}
		}
		cc->set_name (r->name ());
		cc->set_split (_split_button.get_active ());
	}
	/* one file per track: its name carries the track's */
	for (auto const& fs : _manager->get_filenames ()) {
		fs->filename->include_channel_config = true;
	}
	CriticalSelectionChanged ();
}

/* ---- a region */

RegionExportChannelSelector::RegionExportChannelSelector (Session* s, ManagerPtr m, AudioRegion const&, AudioTrack& t)
	: ExportChannelSelector (s, m)
	, _track (t)
	, _track_button (_("Track output"))
{
	pack_start (_track_button, false, false, 6);
	_track_button.set_active (true);
}

void
RegionExportChannelSelector::sync_with_manager ()
{
	apply ();
}

void
RegionExportChannelSelector::apply ()
{
	ExportChannelConfigPtr cc = _manager->get_channel_configs ().front ()->config;
	cc->clear_channels ();
	if (std::shared_ptr<Route> r = _session ? _session->route_by_id (_track.id ()) : nullptr) {
		add_output_channels (cc, r);
	}
	cc->set_name (_track.name ());
	CriticalSelectionChanged ();
}
