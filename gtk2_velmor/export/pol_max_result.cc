/*
 * Builds a table of analysed channels against suggested polarity sets and writes the chosen column
 * to the routes' phase controls. One running channel number, counted route by route in the order
 * of _sources, indexes the old polarities and the sets: the constructor stores it in each row, and
 * switch_polarities counts it again in the same way. Selecting a row alters the sets themselves.
 * Closing, a lost route and a null session all end in delete_soon.
 */
#include "export/pol_max_result.h"

#include <climits>
#include <cstdio>

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include "zelt/compose.h"
#include "zelt/event_loop.h"

#include "velmor/control/controls.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"

#include "widgets/misc_widgets.h"

#include "text/i18n.h"

using namespace VELMOR;

namespace {

/* the short label and the tooltip of each suggested set, in its order */
struct SetLabel {
	char const* label;
	char const* tip;
};

// Entry k names _sets[k] and _gains[k], so the order must match the arrays given to the
// constructor. N_ only marks the text; the constructor translates it with _().
SetLabel const set_labels[6] = {
	{ N_("N/N"), N_("Not normalized") },
	{ N_("Peak"), N_("Peak normalized") },
	{ N_("RMS"), N_("RMS normalized") },
	{ N_("L:N/N"), N_("Low emphasis, not normalized") },
	{ N_("L:Peak"), N_("Low emphasis, peak normalized") },
	{ N_("L:RMS"), N_("Low emphasis, RMS normalized") },
};

char const* const inverted = "\u00D8";

std::string
polarity (bool inv)
{
	return inv ? inverted : "+";
}

std::string
gain_text (float g)
{
	char buf[64];
	snprintf (buf, sizeof (buf), "%.2f dB", g);
	return buf;
}

uint32_t
audio_inputs (std::shared_ptr<Route> const& r)
{
	return r->input () ? r->input ()->n_ports ().n_audio () : 0;
}

} // namespace

PolMaxResult::PolMaxResult (std::list<PolarityMaximizer::Src> const& srcs, std::vector<bool> const* polarities, float const* gains)
	: VelmorWindow (_("Polarity Optimization Results"))
	, _sources (srcs)
	, _old_button (_("Old"))
	, _applied (0)
	, _deleting (false)
{
	for (int i = 0; i < 6; ++i) {
		_sets[i] = polarities[i];
	}
	for (int i = 0; i < 7; ++i) {
		_gains[i] = gains[i];
	}
	for (int i = 0; i < 6; ++i) {
		_set_buttons[i] = Gtk::manage (new VelmorWidgets::VelmorButton (_(set_labels[i].label)));
		VelmorWidgets::set_tooltip (_set_buttons[i], _(set_labels[i].tip));
	}

	for (auto const& s : _sources) {
		s.route->DropReferences.connect (_route_connections, ZELT::invalidator (*this), [this] () { route_going_away (); }, ZELT::EventLoop::get_event_loop_for_thread ());
	}

	add (_vbox);
	_model = Gtk::ListStore::create (_columns);
	// The view shows this sorted wrapper while rows are added and rewritten in the store beneath,
	// so a row's place on screen does not give its channel; the channel column does.
	_sorted = Gtk::TreeModelSort::create (_model);
	_view.set_model (_sorted);
	_view.append_column (_("Name"), _columns.name);
	_view.append_column (_("Old"), _columns.old);
	for (int i = 0; i < 6; ++i) {
		_view.append_column (_(set_labels[i].label), _columns.set[i]);
	}
	_view.get_column (0)->set_expand (true);
	_view.get_column (1)->set_expand (false);
	_view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	_view.set_reorderable (false);
	_view.set_headers_visible (true);
	_view.set_headers_clickable (true);
	_view.set_can_focus (false);
	_sorted->set_sort_column (_columns.order, Gtk::SORT_ASCENDING);

	bool optimal = true;
	size_t c = 0;
	for (auto const& s : _sources) {
		uint32_t const n = audio_inputs (s.route);
		// c is not reset between routes: two stereo routes give channels 0 and 1, then 2 and 3.
		for (uint32_t i = 0; i < n; ++i, ++c) {
			bool const inv = s.route->phase_control ()->inverted (i);
			_old.push_back (inv);
			Gtk::TreeModel::Row row = *_model->append ();
			row[_columns.name] = n == 1 ? s.route->name () : ZELT::string_compose (_("%1 chn %2"), s.route->name (), i + 1);
			row[_columns.order] = (int) s.route->presentation_info ().order ();
			row[_columns.channel] = (unsigned int) c;
			row[_columns.old] = polarity (inv);
			for (int k = 0; k < 6; ++k) {
				row[_columns.set[k]] = polarity (bit (k, c));
				// Stays true only while all six sets agree with the present polarity on every
				// channel; one differing cell is enough to offer the choice.
				optimal = optimal && bit (k, c) == inv;
			}
		}
	}

	// With nothing to switch, no click or selection handler is connected and the routes are left
	// as they are.
	if (_old.empty () || optimal) {
		Gtk::HBox* box = Gtk::manage (new Gtk::HBox (false, 6));
		box->set_border_width (6);
		Gtk::Label* l = Gtk::manage (new Gtk::Label (_("Polarities are already optimal.")));
		box->pack_start (*l, true, true);
		_vbox.pack_start (*box, false, false);
		_vbox.pack_start (_view, true, true);
		_applied = -1;
		show_all_children ();
		return;
	}

	Gtk::TreeModel::Row sum = *_model->append ();
	// The largest int sorts the gain row to the bottom, and the channel number -1 lets
	// flip_selected tell it from a channel.
	sum[_columns.order] = INT_MAX;
	sum[_columns.channel] = (unsigned int) -1;
	sum[_columns.name] = _("-- approx. gain (RMS):");
	sum[_columns.old] = gain_text (_gains[6]);
	for (int k = 0; k < 6; ++k) {
		sum[_columns.set[k]] = gain_text (_gains[k]);
	}

	for (int k = -1; k < 6; ++k) {
		// Column 0 is the name, so k = -1 lands on column 1 (Old) and k = 5 on column 7.
		Gtk::TreeViewColumn* col = _view.get_column (k + 2);
		Gtk::Widget& b = header_button (k);
		b.show ();
		col->set_widget (b);
		col->set_alignment (0.5);
		col->set_expand (false);
		for (Gtk::CellRenderer* r : col->get_cell_renderers ()) {
			r->set_alignment (0.5, 0.5);
		}
		col->signal_clicked ().connect (sigc::bind (sigc::mem_fun (*this, &PolMaxResult::switch_polarities), k));
	}
	switch_polarities (0);
	_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &PolMaxResult::flip_selected));
	_vbox.pack_start (_view, true, true);
	show_all_children ();
}

PolMaxResult::~PolMaxResult ()
{
}

bool
PolMaxResult::bit (int set, size_t channel) const
{
	return channel < _sets[set].size () && _sets[set][channel];
}

void
PolMaxResult::switch_polarities (int set)
{
	if (_old.empty () || set < -1 || set > 5) {
		return;
	}
	_applied = set;
	for (int k = -1; k < 6; ++k) {
		header_button (k).set_active (k == set);
	}
	size_t c = 0;
	for (auto const& s : _sources) {
		uint32_t const n = audio_inputs (s.route);
		for (uint32_t i = 0; i < n; ++i, ++c) {
			s.route->phase_control ()->set_phase_invert (i, set < 0 ? _old[c] : bit (set, c));
		}
	}
}

void
PolMaxResult::flip_selected ()
{
	Gtk::TreeModel::iterator i = _view.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	unsigned int const c = (*i)[_columns.channel];
	if (c == (unsigned int) -1 || c >= _old.size ()) {
		return;
	}
	bool reapply = false;
	for (int k = 0; k < 6; ++k) {
		// A set that does not invert this channel stays as it is. One that does, say {1, 0, 1}
		// with channel 0 selected, becomes {0, 1, 0}.
		if (!bit (k, c)) {
			continue;
		}
		/* the whole set flipped: the same relative polarities, with the
		 * selected channel not inverted */
		_sets[k].resize (_old.size (), false);
		_sets[k].flip ();
		for (Gtk::TreeModel::Row row : _model->children ()) {
			unsigned int const rc = row[_columns.channel];
			// Passes over the gain row, whose figures still hold: negating every channel leaves
			// the level of the sum unchanged.
			if (rc < _old.size ()) {
				row[_columns.set[k]] = polarity (bit (k, rc));
			}
		}
		reapply = reapply || k == _applied;
	}
	// With the old polarities applied (-1) no set matches, so the routes are not touched.
	if (reapply) {
		switch_polarities (_applied);
	}
}

void
PolMaxResult::delete_soon ()
{
	// Several triggers can arrive before the idle call runs; a second one must not queue another
	// delete.
	if (_deleting) {
		return;
	}
	_deleting = true;
	_sources.clear ();
	_route_connections.drop_connections ();
	hide ();
	// The callers are still running inside this object's own handlers, so it has to outlive them.
	Glib::signal_idle ().connect_once ([this] () { delete this; });
}

void
PolMaxResult::route_going_away ()
{
	delete_soon ();
}

void
PolMaxResult::set_session (Session* s)
{
	if (!s) {
		delete_soon ();
	}
}

bool
PolMaxResult::on_delete_event (GdkEventAny*)
{
	delete_soon ();
	// Claims the event, so GTK does not destroy the window itself before the idle deletion.
	return true;
}
