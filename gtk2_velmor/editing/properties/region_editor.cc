#include <cinttypes>
#include <cstdio>

#include "zelt/compose.h"
#include "zelt/event_loop.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/region.h"
#include "velmor/media/source.h"
#include "velmor/session/session.h"
#include "velmor/session/session_object.h"

#include "config/i18n.h"
#include "editing/properties/audio_region_editor.h"
#include "editing/regions/audio_region_view.h"
#include "editing/properties/region_editor.h"
#include "editing/properties/region_fx_box.h"
#include "editing/regions/region_view.h"

RegionEditor::RegionEditor (VELMOR::Session* s, std::shared_ptr<VELMOR::Region> r)
	: SessionHandlePtr (s)
	, _region (r)
	, _table (7, 4, false)
	, _name_label (_("Name:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _sources_label (_("Sources:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _sources_value ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, _clock_table (5, 2, false)
	, _position_label (_("Position:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _position_value ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, _end_label (_("End:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _end_value ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, _length_label (_("Length:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _length_value ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, _sync_label (_("Sync point (absolute):"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _sync_value ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, _start_label (_("File start:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _start_value ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, _fx_label (_("Region Effects"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, _alive (std::make_shared<int> (0))
{
	set_shadow_type (Gtk::SHADOW_NONE);
	_table.set_col_spacings (12);
	_table.set_row_spacings (6);
	_table.set_border_width (6);
	_clock_table.set_col_spacings (6);
	_clock_table.set_row_spacings (2);

	_name_entry.set_width_chars (24);

	_table.attach (_name_label, 0, 1, 0, 1, Gtk::FILL, Gtk::FILL);
	_table.attach (_name_entry, 1, 2, 0, 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
	_table.attach (_sources_label, 0, 1, 1, 2, Gtk::FILL, Gtk::FILL);
	_table.attach (_sources_value, 1, 2, 1, 2, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);

	Gtk::Label* clock_labels[] = { &_position_label, &_end_label, &_length_label, &_sync_label, &_start_label };
	Gtk::Label* clock_values[] = { &_position_value, &_end_value, &_length_value, &_sync_value, &_start_value };
	for (int i = 0; i < 5; ++i) {
		_clock_table.attach (*clock_labels[i], 0, 1, i, i + 1, Gtk::FILL, Gtk::FILL);
		_clock_table.attach (*clock_values[i], 1, 2, i, i + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
	}
	_table.attach (_clock_table, 1, 2, 2, 3, Gtk::FILL, Gtk::FILL);
	/* effects run over audio only */
	if (std::dynamic_pointer_cast<VELMOR::AudioRegion> (_region)) {
		_fx_box.reset (new RegionFxBox (_region));
		_table.attach (_fx_label, 3, 4, 0, 1, Gtk::FILL, Gtk::FILL);
		_table.attach (*_fx_box, 3, 4, 1, 5, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND);
	}

	add (_table);

	show_name ();
	show_sources ();
	show_bounds ();

	_name_entry.signal_activate ().connect (sigc::mem_fun (*this, &RegionEditor::name_entry_activated));
	_name_entry.signal_focus_out_event ().connect (sigc::mem_fun (*this, &RegionEditor::name_entry_focus_out), false);

	/* Delivered through the GUI loop even when the change comes from another
	 * thread; the token keeps a call queued before our destruction from
	 * reaching a dead pane. */
	std::weak_ptr<int> alive (_alive);
	_region->PropertyChanged.connect (_region_connection, ZELT::invalidator (*this),
	                                  [this, alive] (ZELT::PropertyChange const& what) {
		                                  if (!alive.expired ()) {
			                                  region_changed (what);
		                                  }
	                                  },
	                                  ZELT::EventLoop::get_event_loop_for_thread ());
}

RegionEditor::~RegionEditor ()
{
	_region_connection.disconnect ();
	_alive.reset ();
}

std::string
RegionEditor::format_time (int64_t samples) const
{
	const int64_t sr = _session ? std::max<int64_t> (1, _session->sample_rate ()) : 48000;
	const int64_t ms_total = (samples < 0 ? -samples : samples) * 1000 / sr;
	const int64_t h = ms_total / 3600000;
	const int m = (int) (ms_total / 60000 % 60);
	const int sec = (int) (ms_total / 1000 % 60);
	const int ms = (int) (ms_total % 1000);
	char buf[64];
	snprintf (buf, sizeof (buf), "%s%" PRId64 ":%02d:%02d.%03d (%" PRId64 ")", samples < 0 ? "-" : "", h, m, sec, ms, samples);
	return buf;
}

void
RegionEditor::region_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (VELMOR::Properties::name)) {
		show_name ();
	}
	ZELT::PropertyChange bounds;
	bounds.add (VELMOR::Properties::start);
	bounds.add (VELMOR::Properties::length);
	bounds.add (VELMOR::Properties::sync_position);
	if (what.contains (bounds)) {
		show_bounds ();
	}
	/* the entries' style says whether they run before the fades */
	ZELT::PropertyChange fx;
	fx.add (VELMOR::Properties::region_fx_changed);
	fx.add (VELMOR::Properties::fade_before_fx);
	if (_fx_box && what.contains (fx)) {
		_fx_box->redisplay_plugins ();
	}
}

void
RegionEditor::show_name ()
{
	if (_name_entry.get_text () != _region->name ()) {
		_name_entry.set_text (_region->name ());
	}
}

void
RegionEditor::show_sources ()
{
	std::string text;
	for (auto const& s : _region->sources ()) {
		if (!text.empty ()) {
			text += "\n";
		}
		text += s ? s->name () : std::string ("?");
	}
	/* Plain text: a file name may hold characters that markup would read. */
	_sources_value.set_text (text);
}

void
RegionEditor::show_bounds ()
{
	const int64_t pos = _region->position_sample ();
	const int64_t len = _region->length_samples ();
	_position_value.set_text (format_time (pos));
	_end_value.set_text (format_time (len > 0 ? pos + len - 1 : pos));
	_length_value.set_text (format_time (len));
	_sync_value.set_text (format_time (_region->sync_position ().samples ()));
	_start_value.set_text (format_time (_region->start_sample ()));
}

void
RegionEditor::name_entry_activated ()
{
	const std::string n = _name_entry.get_text ();
	/* An empty name would leave the region without a label in every list. */
	if (n.empty ()) {
		show_name ();
		return;
	}
	if (n != _region->name ()) {
		_region->set_name (n);
	}
}

bool
RegionEditor::name_entry_focus_out (GdkEventFocus*)
{
	name_entry_activated ();
	return false;
}

/* ---------------------------------------------------------------------- */

RegionEditorWindow::RegionEditorWindow (VELMOR::Session* s, RegionView& rv)
	: Gtk::Window (Gtk::WINDOW_TOPLEVEL)
{
	set_type_hint (Gdk::WINDOW_TYPE_HINT_UTILITY);
	if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (&rv)) {
		_editor.reset (new AudioRegionEditor (s, arv));
	} else {
		_editor.reset (new RegionEditor (s, rv.region ()));
	}
	add (*_editor);
	set_title_from_region ();
	rv.region ()->PropertyChanged.connect (_name_connection, ZELT::invalidator (*this),
	                                       [this] (ZELT::PropertyChange const& what) {
		                                       if (what.contains (VELMOR::Properties::name)) {
			                                       set_title_from_region ();
		                                       }
	                                       },
	                                       ZELT::EventLoop::get_event_loop_for_thread ());
}

RegionEditorWindow::~RegionEditorWindow ()
{
	_name_connection.disconnect ();
	if (_editor) {
		remove ();
	}
}

void
RegionEditorWindow::set_title_from_region ()
{
	/* A window title is plain text, so the name needs no escaping. */
	set_title (ZELT::string_compose (_("Region '%1'"), _editor->region ()->name ()));
}

void
RegionEditorWindow::present_all ()
{
	show_all ();
	present ();
}
