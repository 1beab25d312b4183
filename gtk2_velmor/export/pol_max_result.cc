#include <cstdio>

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include "zelt/compose.h"
#include "zelt/event_loop.h"

#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"

#include "config/i18n.h"

#include "export/pol_max_result.h"

using namespace VELMOR;

PolMaxResult::PolMaxResult (std::list<PolarityMaximizer::Src> const& srcs, std::vector<bool> const* polarities, float const* gains)
	: VelmorWindow (_("Polarity Optimizer"))
	, _sources (srcs)
{
	for (int i = 0; i < 6; ++i) {
		_sets[i] = polarities[i];
	}
	for (int i = 0; i < 7; ++i) {
		_gains[i] = gains[i];
	}
	std::vector<std::string> names;
	for (auto const& s : _sources) {
		const uint32_t n = s.route->n_inputs ().n_audio ();
		for (uint32_t c = 0; c < n; ++c) {
			_old.push_back (s.route->phase_control ()->inverted (c));
			names.push_back (n > 1 ? ZELT::string_compose ("%1 %2", s.route->name (), c + 1) : s.route->name ());
		}
		s.route->DropReferences.connect (_route_connections, ZELT::invalidator (*this), [this] () {
			Glib::signal_idle ().connect_once ([this] () { delete this; });
		}, ZELT::EventLoop::get_event_loop_for_thread ());
	}

	_table.resize (names.size () + 3, 8);
	_table.set_col_spacings (8);
	_table.set_row_spacings (2);
	_table.set_border_width (6);
	auto label = [this] (std::string const& t, int col, int row) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (t));
		_table.attach (*l, col, col + 1, row, row + 1, Gtk::FILL, Gtk::SHRINK);
	};
	label (_("Channel"), 0, 0);
	label (_("Old"), 1, 0);
	for (int i = 0; i < 6; ++i) {
		label (ZELT::string_compose ("%1", i + 1), i + 2, 0);
	}
	for (size_t c = 0; c < names.size (); ++c) {
		label (names[c], 0, c + 1);
		label (_old[c] ? "\u00D8" : "+", 1, c + 1);
		for (int i = 0; i < 6; ++i) {
			label (c < _sets[i].size () ? (_sets[i][c] ? "\u00D8" : "+") : "-", i + 2, c + 1);
		}
	}
	const int grow = names.size () + 1;
	label (_("Level"), 0, grow);
	char buf[32];
	snprintf (buf, sizeof (buf), "%.1f dB", _gains[6]);
	label (buf, 1, grow);
	for (int i = 0; i < 6; ++i) {
		snprintf (buf, sizeof (buf), "%.1f dB", _gains[i]);
		label (_sets[i].empty () ? "-" : buf, i + 2, grow);
	}
	for (int i = -1; i < 6; ++i) {
		Gtk::Button* b = Gtk::manage (new Gtk::Button (_("Apply")));
		b->set_sensitive (i < 0 || _sets[i].size () == _old.size ());
		b->signal_clicked ().connect (sigc::bind (sigc::mem_fun (*this, &PolMaxResult::apply), i));
		_table.attach (*b, i + 2, i + 3, grow + 1, grow + 2, Gtk::FILL, Gtk::SHRINK);
	}
	add (_table);
	show_all_children ();
}

PolMaxResult::~PolMaxResult ()
{
}

void
PolMaxResult::apply (int which)
{
	std::vector<bool> const& set = which < 0 ? _old : _sets[which];
	if (set.size () != _old.size ()) {
		return;
	}
	size_t k = 0;
	for (auto const& s : _sources) {
		const uint32_t n = s.route->n_inputs ().n_audio ();
		for (uint32_t c = 0; c < n; ++c, ++k) {
			s.route->phase_control ()->set_phase_invert (c, set[k]);
		}
	}
}

bool
PolMaxResult::on_delete_event (GdkEventAny*)
{
	Glib::signal_idle ().connect_once ([this] () { delete this; });
	return true;
}
