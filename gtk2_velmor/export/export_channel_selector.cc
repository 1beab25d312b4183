#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/label.h>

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

/* ---- ports of one route */

PortExportChannelSelector::PortExportChannelSelector (Session* s, ManagerPtr m)
	: ExportChannelSelector (s, m)
	, _split_button (_("Split into mono files"))
	, _ignore (false)
{
	Gtk::HBox* row = Gtk::manage (new Gtk::HBox (false, 6));
	row->pack_start (*Gtk::manage (new Gtk::Label (_("Export the outputs of:"))), false, false);
	row->pack_start (_source_combo, false, false);
	pack_start (*row, false, false, 6);
	pack_start (_split_button, false, false, 6);
	_source_combo.signal_changed ().connect (sigc::mem_fun (*this, &PortExportChannelSelector::apply));
	_split_button.signal_toggled ().connect (sigc::mem_fun (*this, &PortExportChannelSelector::apply));
}

void
PortExportChannelSelector::fill_sources ()
{
	_sources.clear ();
	_source_combo.clear_items ();
	if (!_session) {
		return;
	}
	if (std::shared_ptr<Route> m = _session->master_out ()) {
		_sources.push_back (m);
	}
	for (auto const& r : *_session->get_routes ()) {
		if (r != _session->master_out () && r->output () && r->output ()->n_ports ().n_audio () > 0 && !r->is_monitor ()) {
			_sources.push_back (r);
		}
	}
	for (auto const& r : _sources) {
		_source_combo.append_text (r->name ());
	}
}

void
PortExportChannelSelector::sync_with_manager ()
{
	_ignore = true;
	fill_sources ();
	ExportChannelConfigPtr cc = _manager->get_channel_configs ().front ()->config;
	_split_button.set_active (cc->get_split ());
	/* the source whose outputs the configuration names, else the master */
	int found = 0;
	for (size_t i = 0; i < _sources.size (); ++i) {
		std::shared_ptr<IO> out = _sources[i]->output ();
		for (auto const& ch : cc->get_channels ()) {
			if (auto pc = std::dynamic_pointer_cast<PortExportChannel> (ch)) {
				for (auto const& wp : pc->get_ports ()) {
					std::shared_ptr<AudioPort> p = wp.lock ();
					if (p && out && out->ports ().contains (p)) {
						found = (int) i;
					}
				}
			}
		}
	}
	_source_combo.set_active (found);
	_ignore = false;
	apply ();
}

void
PortExportChannelSelector::apply ()
{
	if (_ignore) {
		return;
	}
	const int i = _source_combo.get_active_row_number ();
	if (i < 0 || i >= (int) _sources.size ()) {
		return;
	}
	ExportChannelConfigPtr cc = _manager->get_channel_configs ().front ()->config;
	cc->clear_channels ();
	add_output_channels (cc, _sources[i]);
	cc->set_split (_split_button.get_active ());
	cc->set_name (_sources[i]->name ());
	CriticalSelectionChanged ();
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
