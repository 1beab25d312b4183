#include "editing/dialogs/strip_silence_dialog.h"

#include <cmath>
#include <limits>

#include <gtkmm/box.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "zelt/compose.h"

#include "velmor/media/audioregion.h"
#include "velmor/session/session.h"

#include "config/i18n.h"

#include "editing/regions/audio_region_view.h"
#include "editing/regions/time_axis_view_item.h"

using namespace VELMOR;

StripSilenceDialog::StripSilenceDialog (Session* s, std::vector<AudioRegionView*> const& views)
        : VelmorDialog (_("Strip Silence"), true)
{
	set_session (s);
	for (AudioRegionView* v : views) {
		if (std::shared_ptr<AudioRegion> r = v->audio_region ()) {
			_views.push_back (ViewInfo { v, r, {} });
		}
	}
	get_vbox ()->set_spacing (6);
	get_vbox ()->set_border_width (12);
	Gtk::Table* t = Gtk::manage (new Gtk::Table (5, 2));
	t->set_spacings (6);
	int row = 0;
	auto add_row = [&] (std::string const& label, Gtk::Widget& w) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (label, Gtk::ALIGN_RIGHT));
		t->attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::FILL);
		t->attach (w, 1, 2, row, row + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
		++row;
	};
	_threshold.set_range (-120, 0);
	_threshold.set_increments (1, 10);
	_threshold.set_digits (1);
	_threshold.set_value (-60);
	_minimum_length.set_range (0, 60000);
	_minimum_length.set_increments (10, 100);
	_minimum_length.set_value (1000);
	_fade_length.set_range (0, 10000);
	_fade_length.set_increments (1, 10);
	_fade_length.set_digits (1);
	_fade_length.set_value (1.3);
	add_row (_("Threshold (dBFS)"), _threshold);
	add_row (_("Minimum length (ms)"), _minimum_length);
	add_row (_("Fade length (ms)"), _fade_length);
	add_row (_("Shortest silence:"), _shortest_silence);
	add_row (_("Shortest audible:"), _shortest_audible);
	_shortest_silence.set_alignment (0, 0.5);
	_shortest_audible.set_alignment (0, 0.5);
	get_vbox ()->pack_start (*t, false, false);
	get_vbox ()->pack_start (_progress, false, false);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::APPLY, Gtk::RESPONSE_OK);
	set_default_response (Gtk::RESPONSE_OK);
	for (Gtk::SpinButton* sb : { &_threshold, &_minimum_length, &_fade_length }) {
		sb->signal_value_changed ().connect (sigc::mem_fun (*this, &StripSilenceDialog::queue_update));
	}
	show_all_children ();
	queue_update ();
}

StripSilenceDialog::~StripSilenceDialog ()
{
	_idle.disconnect ();
	drop_rects ();
}

samplecnt_t
StripSilenceDialog::minimum_length () const
{
	const double rate = _session ? _session->sample_rate () : 48000;
	return (samplecnt_t) std::llround (_minimum_length.get_value () * rate / 1000.0);
}

samplecnt_t
StripSilenceDialog::fade_length () const
{
	const double rate = _session ? _session->sample_rate () : 48000;
	return (samplecnt_t) std::llround (_fade_length.get_value () * rate / 1000.0);
}

StripSilence::SilenceMap
StripSilenceDialog::silences () const
{
	StripSilence::SilenceMap m;
	for (ViewInfo const& v : _views) {
		m[v.region] = v.silences;
	}
	return m;
}

void
StripSilenceDialog::queue_update ()
{
	if (!_idle.connected ()) {
		_idle = Glib::signal_idle ().connect (sigc::mem_fun (*this, &StripSilenceDialog::idle_update));
	}
}

bool
StripSilenceDialog::idle_update ()
{
	update_silences ();
	return false;
}

std::string
StripSilenceDialog::duration_text (samplecnt_t n) const
{
	const double rate = _session ? _session->sample_rate () : 48000;
	return ZELT::string_compose (_("%1 ms"), (long long) std::llround (n * 1000.0 / rate));
}

void
StripSilenceDialog::update_silences ()
{
	_idle.disconnect ();
	const float threshold = std::pow (10.f, (float) _threshold.get_value () / 20.f);
	samplecnt_t shortest_silence = std::numeric_limits<samplecnt_t>::max ();
	samplecnt_t shortest_audible = std::numeric_limits<samplecnt_t>::max ();
	for (ViewInfo& v : _views) {
		v.silences = v.region->find_silence (threshold, std::max<samplecnt_t> (1, minimum_length ()), fade_length ());
		for (auto const& s : v.silences) {
			shortest_silence = std::min (shortest_silence, s.second - s.first);
		}
		for (auto const& p : StripSilence::audible_pieces (v.region->position_sample (), v.region->length_samples (), v.silences)) {
			shortest_audible = std::min (shortest_audible, p.second - p.first);
		}
	}
	const bool any = shortest_silence != std::numeric_limits<samplecnt_t>::max ();
	_shortest_silence.set_text (any ? duration_text (shortest_silence) : std::string (_("none")));
	_shortest_audible.set_text (any && shortest_audible != std::numeric_limits<samplecnt_t>::max () ? duration_text (shortest_audible) : std::string (_("none")));
	draw_rects ();
}

void
StripSilenceDialog::drop_rects ()
{
	for (VelmorCanvas::Rectangle* r : _rects) {
		delete r;
	}
	_rects.clear ();
}

void
StripSilenceDialog::draw_rects ()
{
	drop_rects ();
	for (ViewInfo const& v : _views) {
		const double spp = v.view->get_samples_per_pixel ();
		if (spp <= 0) {
			continue;
		}
		const samplepos_t pos = v.region->position_sample ();
		for (auto const& s : v.silences) {
			VelmorCanvas::Rectangle* r = new VelmorCanvas::Rectangle (v.view->get_canvas_group ());
			r->set (VelmorCanvas::Rect ((s.first - pos) / spp, TimeAxisViewItem::NAME_HEIGHT > 0 ? 1.0 : 0.0, (s.second - pos) / spp,
			                            std::max (2.0, v.view->content_height ())));
			r->set_fill_color (0xcc333366);
			r->set_outline (false);
			_rects.push_back (r);
		}
	}
}

void
StripSilenceDialog::update_progress_gui (float p)
{
	_progress.set_fraction (std::max (0.f, std::min (1.f, p)));
}
