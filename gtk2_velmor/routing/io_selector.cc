#include "routing/io_selector.h"

#include "zelt/compose.h"

#include "velmor/backend/port.h"
#include "velmor/mixer/io.h"

#include "config/gui_loop.h"
#include "config/i18n.h"

IOSelectorWindow::IOSelectorWindow (VELMOR::Session* s, std::shared_ptr<VELMOR::IO> io, bool)
	: VelmorWindow (ZELT::string_compose (_("%1 input"), io->name ()))
	, _io (io)
{
	set_session (s);
	set_title (io->direction () == VELMOR::IO::Input ? ZELT::string_compose (_("%1 input"), io->name ())
	                                                  : ZELT::string_compose (_("%1 output"), io->name ()));
	_model = Gtk::ListStore::create (_columns);
	_view.set_model (_model);
	_view.append_column (_("Port"), _columns.port);
	_view.append_column (_("Connections"), _columns.connections);
	add (_view);
	_view.show ();

	auto refresh = [this] () { refill (); };
	io->changed.connect (_connections, ZELT::invalidator (*this), [refresh] (VELMOR::IOChange, void*) { refresh (); }, gui_loop ());
	io->ConnectionsChanged.connect (_connections, ZELT::invalidator (*this),
	                                [refresh] (std::shared_ptr<VELMOR::Port>, std::shared_ptr<VELMOR::Port>, bool) { refresh (); }, gui_loop ());
	refill ();
}

void
IOSelectorWindow::refill ()
{
	_model->clear ();
	std::shared_ptr<VELMOR::IO> io = _io.lock ();
	if (!io) {
		return;
	}
	uint32_t const n = io->n_ports ().n_total ();
	for (uint32_t i = 0; i < n; ++i) {
		std::shared_ptr<VELMOR::Port> p = io->nth (i);
		if (!p) {
			continue;
		}
		std::vector<std::string> c;
		p->get_connections (c);
		std::string joined;
		for (auto const& s : c) {
			joined += (joined.empty () ? "" : ", ") + s;
		}
		Gtk::TreeModel::Row row = *_model->append ();
		row[_columns.port] = p->name ();
		row[_columns.connections] = joined;
	}
}

std::vector<std::string>
IOSelectorWindow::rows () const
{
	std::vector<std::string> r;
	for (auto const& row : _model->children ()) {
		std::string const port = row[_columns.port];
		std::string const conn = row[_columns.connections];
		r.push_back (port + " → " + conn);
	}
	return r;
}
