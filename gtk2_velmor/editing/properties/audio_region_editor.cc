/*
 * Keeps a region's gain, polarity, fade order and shown line in step with widgets, and measures
 * its peak level in a worker thread. Region changes arrive in region_changed, which refreshes the
 * widgets with their handlers blocked; user edits go the other way through the toggled and
 * value_changed handlers. Gains beyond the spinner's range are remembered in _shown_gain_db and
 * _gain_out_of_range, so that showing one never alters it. The worker starts with the first
 * request, takes one byte per job, and answers through a signal handled in the GUI thread. The
 * destructor must join it before the members it uses are gone.
 */
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <sstream>

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/table.h>

#include "zelt/event_loop.h"
#include "zelt/pthread_utils.h"

#include "temporal/tempo_map.h"

#include "velmor/control/automation_control.h"
#include "velmor/media/audioregion.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/region_fx_plugin.h"

#include "widgets/misc_widgets.h"

#include "text/i18n.h"
#include "editing/properties/audio_region_editor.h"
#include "editing/regions/audio_region_view.h"
#include "editing/editor/public_editor.h"

namespace {

// The ends of the gain adjustment. gain_changed, gain_text_for_value and gain_adjustment_changed
// clamp to the same two values and compare the results exactly, so all of them have to use these
// constants.
const double lowest_db = -40.0;
const double highest_db = 40.0;

float
gain_to_db (float a)
{
	const float m = std::fabs (a);
	if (m < 1e-15f) {
		return -std::numeric_limits<float>::infinity ();
	}
	return 20.f * log10f (m);
}

std::string
db_text (float db)
{
	if (std::isinf (db)) {
		return db < 0 ? "-inf" : "inf";
	}
	char buf[32];
	// The single decimal matches the digits given to the spinner. on_gain_spinner_input compares
	// texts, so with another precision an untouched text would look like an edit.
	snprintf (buf, sizeof (buf), "%.1f", db);
	return buf;
}

/* After a line was chosen: the tools that cannot edit a line give way to the
 * draw tool; range, draw and internal editing stay. */
void
apply_draw_mode_rule ()
{
	PublicEditor* e = PublicEditor::instance ();
	if (!e) {
		return;
	}
	switch (e->current_mouse_mode ()) {
	case Editing::MouseObject:
	case Editing::MouseCut:
	case Editing::MouseTimeFX:
	case Editing::MouseGrid:
		e->set_mouse_mode (Editing::MouseDraw, false);
		break;
	default:
		break;
	}
}

} // namespace

AudioRegionEditor::AudioRegionEditor (VELMOR::Session* s, AudioRegionView* arv)
	: RegionEditor (s, arv->region ())
	, _region_view (arv)
	, _audio_region (arv->audio_region ())
	, _gain_label (_("Region gain"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, _gain_adjustment (0.0, lowest_db, highest_db, 0.1, 1.0, 0.0)
	, _gain_spinner (_gain_adjustment, 0.0, 1)
	, _polarity_toggle (_("Polarity Invert"))
	, _fade_before_fx_toggle (_("Fade before Fx"))
	, _peak_amplitude_label (_("Peak Amplitude"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _region_line_label (_("Region Line:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _region_line_dropdown (VelmorWidgets::VelmorButton::default_elements)
	, _show_on_touch_toggle (_("Show on Touch"))
	, _peak_worker ()
	, _peak_worker_started (false)
	, _peak_requests (false)
	, _gain_out_of_range (false)
	, _shown_gain_db (0.f)
{
	_gain_label.set_name ("AudioRegionEditorLabel");
	_peak_amplitude_label.set_name ("AudioRegionEditorLabel");
	_region_line_label.set_name ("AudioRegionEditorLabel");
	/* an effect's long parameter name must not widen the pane */
	_region_line_dropdown.set_text_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	_region_line_dropdown.set_layout_ellipsize_width (240 * PANGO_SCALE);

	Gtk::Table* gain_table = Gtk::manage (new Gtk::Table (3, 4, true));
	gain_table->set_col_spacings (12);
	gain_table->set_row_spacings (6);
	gain_table->set_border_width (0);

	Gtk::HBox* gain_box = Gtk::manage (new Gtk::HBox (false, 6));
	gain_box->pack_start (_gain_spinner, true, true);
	gain_box->pack_start (*Gtk::manage (new Gtk::Label (_("dB"))), false, false);
	Gtk::HBox* peak_box = Gtk::manage (new Gtk::HBox (false, 6));
	peak_box->pack_start (_peak_amplitude_entry, true, true);
	peak_box->pack_start (*Gtk::manage (new Gtk::Label (_("dBFS"))), false, false);

	gain_table->attach (_gain_label, 0, 2, 0, 1, Gtk::FILL, Gtk::FILL);
	gain_table->attach (_peak_amplitude_label, 2, 4, 0, 1, Gtk::FILL, Gtk::FILL);
	gain_table->attach (*gain_box, 0, 2, 1, 2, Gtk::EXPAND | Gtk::FILL, Gtk::FILL);
	gain_table->attach (*peak_box, 2, 4, 1, 2, Gtk::EXPAND | Gtk::FILL, Gtk::FILL);
	gain_table->attach (_polarity_toggle, 0, 2, 2, 3, Gtk::FILL, Gtk::SHRINK);
	gain_table->attach (_fade_before_fx_toggle, 2, 4, 2, 3, Gtk::FILL, Gtk::SHRINK);

	_table.attach (*gain_table, 1, 2, 4, 5, Gtk::FILL, Gtk::SHRINK);
	_table.attach (_region_line_label, 0, 1, 5, 6, Gtk::FILL, Gtk::SHRINK);
	_table.attach (_region_line_dropdown, 1, 3, 5, 6, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK);
	_table.attach (_show_on_touch_toggle, 3, 4, 5, 6, Gtk::FILL, Gtk::SHRINK);
	_table.attach (*Gtk::manage (new VelmorWidgets::VelmorHSpacer (0)), 0, 3, 6, 7, Gtk::FILL, Gtk::EXPAND | Gtk::FILL);

	VelmorWidgets::set_tooltip (_polarity_toggle, _("Invert the signal polarity (180deg phase shift)"));
	VelmorWidgets::set_tooltip (_fade_before_fx_toggle,
	                            _("Apply region effects after the region fade.\nThis is useful if the effect(s) have tail, which would otherwise be faded out by the region fade (e.g. reverb, delay)"));
	VelmorWidgets::set_tooltip (_show_on_touch_toggle,
	                            _("When touching a control in a region effect plugin UI, the corresponding region-automation line is shown the editor, and edit mode is set to 'draw'."));

	/* After the class handler: the input signal has no accumulator, so the
	 * last handler's answer is the one that counts. */
	_gain_spinner.signal_input ().connect (sigc::mem_fun (*this, &AudioRegionEditor::on_gain_spinner_input), true);
	// Connected ahead of the default handling, so that a true return stops the spinner from
	// writing its own number over the text.
	_gain_spinner.signal_output ().connect (sigc::mem_fun (*this, &AudioRegionEditor::on_gain_spinner_output), false);

	/* The handlers are connected only after the first display, and every later
	 * display blocks them: showing a gain must never write one. */
	gain_changed ();
	fade_before_fx_changed ();
	refill_region_line ();
	/* the view's line changed (from here, by touch, or its effect went) */
	_region_view->region_line_changed.connect_same_thread (_line_changed_connection, [this] () { refill_region_line (); });
	_table.show_all ();

	// The polarity toggle shares the handler of the adjustment, because both widgets together make
	// up one signed amplitude.
	_gain_adjustment_connection = _gain_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &AudioRegionEditor::gain_adjustment_changed));
	_polarity_connection = _polarity_toggle.signal_toggled ().connect (sigc::mem_fun (*this, &AudioRegionEditor::gain_adjustment_changed));
	_fade_connection = _fade_before_fx_toggle.signal_toggled ().connect (sigc::mem_fun (*this, &AudioRegionEditor::fade_before_fx_toggle_changed));
	_show_on_touch_toggle.signal_toggled ().connect (sigc::mem_fun (*this, &AudioRegionEditor::show_on_touch_changed));

	_peak_amplitude_entry.set_editable (false);
	_peak_amplitude_entry.set_width_chars (9);
	_peak_amplitude_entry.set_text (_("Analyzing"));

	PeakAmplitudeReady.connect (_peak_ready_connection, ZELT::invalidator (*this),
	                            [this] (double db) { peak_amplitude_found (db); },
	                            ZELT::EventLoop::get_event_loop_for_thread ());

	/* The first measurement is asked for as soon as the loop is idle, once the
	 * pane (a subclass included) is complete. */
	_first_request = Glib::signal_idle ().connect (
	        [this] () {
		        // start_peak_worker is virtual, and a call from this constructor would not reach a
		        // subclass's version; from the idle handler it does. Returning false makes the
		        // handler run once.
		        signal_peak_thread ();
		        return false;
	        },
	        Glib::PRIORITY_HIGH_IDLE);
}

bool
AudioRegionEditor::start_peak_worker ()
{
	// Without a working request channel the thread could be given no job and no order to end, so
	// it is not created.
	if (!_peak_requests.ok ()) {
		return false;
	}
	char name[64];
	snprintf (name, sizeof (name), "peak amplitude-%p", (void*) this);
	return ZELT::pthread_create_and_store (name, &_peak_worker, &AudioRegionEditor::peak_thread_entry, this, 0x80000) == 0;
}

// Plain function of the form pthread_create wants; the argument is the pane itself, which the
// destructor keeps alive until the thread has been joined.
void*
AudioRegionEditor::peak_thread_entry (void* arg)
{
	static_cast<AudioRegionEditor*> (arg)->peak_amplitude_thread ();
	return 0;
}

AudioRegionEditor::~AudioRegionEditor ()
{
	// The idle handler holds a bare pointer to this pane, so it must not fire after destruction
	// has begun.
	_first_request.disconnect ();
	// From here on a level the worker still reports is no longer received.
	_peak_ready_connection.disconnect ();
	if (_peak_worker_started) {
		// The end request is queued before cancel, so it is already waiting when the running
		// measurement returns. The join comes last: until the worker has left its loop it uses
		// _audio_region and the channel.
		_peak_requests.deliver ('t');
		cancel ();
		pthread_join (_peak_worker, 0);
		_peak_worker_started = false;
	}
}

void
AudioRegionEditor::signal_peak_thread ()
{
	/* Started with the first request, so that the thread never runs before
	 * the pane is complete. */
	if (!_peak_worker_started) {
		// After a failed start the flag stays false, so the next request tries again.
		_peak_worker_started = start_peak_worker ();
		if (!_peak_worker_started) {
			/* No level can be measured; say so rather than "Analyzing" forever. */
			_peak_amplitude_entry.set_text ("\u2014");
			return;
		}
	}
	_peak_requests.deliver ('c');
}

void
AudioRegionEditor::peak_amplitude_thread ()
{
	char msg;
	// Waits for a byte; a failed receive ends the thread just as 't' does. Requests are not
	// merged, so three quick changes of length mean three measurements.
	while (_peak_requests.receive (msg, true) == 0) {
		if (msg == 't') {
			break;
		}
		/* The time library keeps one current tempo map per thread. */
		Temporal::TempoMap::fetch ();
		// Passing the pane as the progress object is what ties the destructor's cancel to a
		// measurement under way.
		const float p = (float) _audio_region->maximum_amplitude (this);
		// A peak of 0.5 gives about -6.02 and 1.0 gives 0. Zero and negative results take the
		// first branch and become minus infinity, so the logarithm never sees them.
		const double db = p < 1e-15f ? -std::numeric_limits<double>::infinity () : 20.0 * std::log10 ((double) p);
		// Emitted in the worker thread; the receiver was connected with the GUI thread's event
		// loop, so the entry is not touched from here.
		PeakAmplitudeReady (db);
	}
}

void
AudioRegionEditor::peak_amplitude_found (double db)
{
	std::ostringstream s;
	s << std::fixed << std::setprecision (2) << db;
	_peak_amplitude_entry.set_text (std::isinf (db) && db < 0 ? std::string ("-inf") : s.str ());
}

void
AudioRegionEditor::gain_changed ()
{
	const float a = (float) _audio_region->scale_amplitude ();
	const float db = gain_to_db (a);
	// Both fields are set before the adjustment moves, because set_value makes the spinner ask
	// on_gain_spinner_output for its text, and that reads them. An amplitude of 0.001 is -60 dB:
	// out of range, adjustment at -40, text "-60.0".
	_gain_out_of_range = !(db >= lowest_db && db <= highest_db);
	_shown_gain_db = db;
	const double clamped = std::isinf (db) ? (db < 0 ? lowest_db : highest_db) : std::max (lowest_db, std::min (highest_db, (double) db));

	// Both connections are blocked, as either signal would run gain_adjustment_changed and write a
	// gain back to the region.
	_gain_adjustment_connection.block ();
	_polarity_connection.block ();
	if (_gain_adjustment.get_value () != clamped) {
		_gain_adjustment.set_value (clamped);
	}
	_polarity_toggle.set_active (a < 0);
	_polarity_connection.unblock ();
	_gain_adjustment_connection.unblock ();

	/* The adjustment may have kept its value while the gain behind it changed
	 * (from -60 dB to -40 dB, say): show the text afresh. */
	_gain_spinner.set_text (gain_text_for_value ());
}

// The text the spinner should carry now. An out of range gain is spelled out only while the
// adjustment still rests at the end it was clamped to; once the user moves it, the adjustment's
// own value counts.
std::string
AudioRegionEditor::gain_text_for_value () const
{
	const double v = _gain_adjustment.get_value ();
	const double clamped = std::isinf (_shown_gain_db) ? (_shown_gain_db < 0 ? lowest_db : highest_db)
	                                                    : std::max (lowest_db, std::min (highest_db, (double) _shown_gain_db));
	if (_gain_out_of_range && v == clamped) {
		return db_text (_shown_gain_db);
	}
	return db_text ((float) v);
}

int
AudioRegionEditor::on_gain_spinner_input (double* value)
{
	/* The spinner reads its text back whenever it loses the focus or is
	 * activated. Text the user did not change stands for the gain as it is:
	 * read as a number it would be rounded to one decimal (-6.02 dB becoming
	 * -6.0) or, for a gain out of range ("-inf", "-60.0"), limited to the
	 * adjustment's end, and either would be written to the region. */
	if (_gain_spinner.get_text () == gain_text_for_value ()) {
		*value = _gain_adjustment.get_value ();
		// True tells the spinner that the value has been supplied. It equals the present one, so
		// no change is signalled and nothing is written.
		return true;
	}
	// False leaves the parsing to the spinner: a typed "-12" moves the adjustment and reaches the
	// region through gain_adjustment_changed.
	return false;
}

bool
AudioRegionEditor::on_gain_spinner_output ()
{
	// Within the range the spinner formats its number itself.
	if (_gain_out_of_range) {
		_gain_spinner.set_text (gain_text_for_value ());
		return true;
	}
	return false;
}

void
AudioRegionEditor::gain_adjustment_changed ()
{
	const float v = (float) _gain_adjustment.get_value ();
	const float current = (float) _audio_region->scale_amplitude ();
	float g;
	const double clamped = std::isinf (_shown_gain_db) ? (_shown_gain_db < 0 ? lowest_db : highest_db)
	                                                    : std::max (lowest_db, std::min (highest_db, (double) _shown_gain_db));
	// With the region at -60 dB the adjustment stands at -40. Toggling the polarity then writes
	// -0.001, not the -0.01 that the adjustment's value would give.
	if (_gain_out_of_range && (double) v == clamped) {
		/* Only the polarity changed: keep the magnitude the adjustment could
		 * not hold. */
		g = std::fabs (current);
	} else {
		// The inverse of gain_to_db: -6 dB becomes about 0.501. The adjustment now holds the true
		// gain, so the out of range state ends.
		g = v > -318.8f ? powf (10.f, 0.05f * v) : 0.f;
		_gain_out_of_range = false;
	}
	if (_polarity_toggle.get_active ()) {
		g = -g;
	}
	if (g != current) {
		_audio_region->set_scale_amplitude (g);
	}
}

void
AudioRegionEditor::fade_before_fx_changed ()
{
	// Setting the toggle emits toggled, whose handler would write the value straight back to the
	// region.
	_fade_connection.block ();
	if (_fade_before_fx_toggle.get_active () != _audio_region->fade_before_fx ()) {
		_fade_before_fx_toggle.set_active (_audio_region->fade_before_fx ());
	}
	_fade_connection.unblock ();
}

void
AudioRegionEditor::fade_before_fx_toggle_changed ()
{
	_audio_region->set_fade_before_fx (_fade_before_fx_toggle.get_active ());
}

void
AudioRegionEditor::refill_region_line ()
{
	using namespace Gtk::Menu_Helpers;
	_region_line_dropdown.clear_items ();
	ZELT::ID shown_id (0);
	// Id 0 or this parameter value stands for the gain envelope; the first menu item is made
	// active on either.
	uint32_t shown_param = UINT32_MAX;
	_region_view->get_region_fx_line (shown_id, shown_param);
	/* the menu's own signals must not switch the line while it is rebuilt */
	_region_view->ignore_line_change = true;

	AudioRegionView* rv = _region_view;
	std::string shown = _("Gain Envelope");
	/* one radio group for the whole menu: the line shown is the active item */
	Gtk::RadioMenuItem::Group group;
	_region_line_dropdown.add_menu_elem (RadioMenuElem (group, _("Gain Envelope")));
	if (Gtk::RadioMenuItem* gain = dynamic_cast<Gtk::RadioMenuItem*> (&_region_line_dropdown.menu ().items ().back ())) {
		gain->set_active (shown_id == ZELT::ID (0) || shown_param == UINT32_MAX);
		gain->signal_activate ().connect ([rv, gain] () {
			// Choosing one radio item also activates the one that loses its mark, so a handler
			// acts only if its own item is now the active one.
			if (!gain->get_active ()) {
				return;
			}
			rv->set_region_gain_line ();
			apply_draw_mode_rule ();
		});
	}

	// Strong references are gathered first, which keeps each effect alive while its submenu is
	// built; effects already gone are left out.
	std::vector<std::shared_ptr<VELMOR::RegionFxPlugin>> fxs;
	_audio_region->foreach_plugin ([&fxs] (std::weak_ptr<VELMOR::RegionFxPlugin> w) {
		if (std::shared_ptr<VELMOR::RegionFxPlugin> fx = w.lock ()) {
			fxs.push_back (fx);
		}
	});
	uint32_t n = 0;
	for (std::shared_ptr<VELMOR::RegionFxPlugin> const& fx : fxs) {
		std::shared_ptr<VELMOR::Plugin> p = fx->plugin (0);
		if (!p) {
			continue;
		}
		std::vector<std::pair<uint32_t, std::string>> params;
		for (uint32_t i = 0; i < p->parameter_count (); ++i) {
			// Only parameters that are both controls and inputs can have a line; outputs such as
			// meters are passed over.
			if (!p->parameter_is_control (i) || !p->parameter_is_input (i)) {
				continue;
			}
			std::shared_ptr<VELMOR::AutomationControl> c = fx->plugin_control (i);
			std::string label = c && !c->desc ().label.empty () ? c->desc ().label
			                                                     : fx->describe_parameter (Noktal::Parameter (VELMOR::PluginAutomation, 0, i));
			if (label == "latency" || label == "hidden") {
				continue;
			}
			// The label may come from the effect's description when there is no control, but such
			// a parameter is dropped here, as are hidden and non-automatable ones.
			if (!c || (c->flags () & (ZELT::Controllable::NotAutomatable | ZELT::Controllable::HiddenControl))) {
				continue;
			}
			params.push_back (std::make_pair (i, label));
			if (i == shown_param && fx->id () == shown_id) {
				shown = fx->name () + ": " + label;
			}
		}
		if (!params.empty ()) {
			Gtk::Menu& sub = _region_line_dropdown.add_submenu (fx->name ());
			for (auto const& pr : params) {
				const uint32_t fx_index = n;
				const uint32_t param = pr.first;
				const std::string text = fx->name () + ": " + pr.second;
				VelmorWidgets::VelmorDropdown* dd = &_region_line_dropdown;
				// Joining the group of the gain item makes the choice exclusive across all
				// submenus.
				Gtk::RadioMenuItem* item = Gtk::manage (new Gtk::RadioMenuItem (group, pr.second));
				if (param == shown_param && fx->id () == shown_id) {
					item->set_active (true);
				}
				item->signal_activate ().connect ([rv, dd, item, fx_index, param, text] () {
					if (!item->get_active ()) {
						return;
					}
					// The button's text and the mouse tool change only if the view accepted the
					// line.
					if (rv->set_region_fx_line (fx_index, param)) {
						dd->set_text (text);
						apply_draw_mode_rule ();
					}
				});
				sub.append (*item);
				item->show ();
			}
		}
		++n;
	}
	// Fewer than two entries means that only the gain envelope is left and no effect control could
	// be followed. Clearing the toggle also runs show_on_touch_changed, which drops the
	// connection.
	if (_region_line_dropdown.menu ().items ().size () < 2) {
		_show_on_touch_toggle.set_active (false);
		_show_on_touch_toggle.set_sensitive (false);
	} else {
		_show_on_touch_toggle.set_sensitive (true);
	}
	// Set after the menu is complete, so the text names the line in use, with its effect's name in
	// front, whatever the building did to it.
	_region_line_dropdown.set_text (shown);
	// The function has no early return after the flag is set; one added there would leave the view
	// ignoring line changes.
	_region_view->ignore_line_change = false;
}

void
AudioRegionEditor::show_on_touch_changed ()
{
	if (!_show_on_touch_toggle.get_active ()) {
		// Reached through the user's click, through refill_region_line when no effect entry
		// remains, and through on_unmap.
		_control_touched_connection.disconnect ();
		return;
	}
	AudioRegionView* rv = _region_view;
	ZELT::Controllable::ControlTouched.connect (_control_touched_connection, ZELT::invalidator (*this),
	                                            [rv] (std::weak_ptr<ZELT::Controllable> c) {
		                                            /* only a control of this region's effects shows its line */
		                                            if (rv->set_region_fx_line (c)) {
			                                            apply_draw_mode_rule ();
		                                            }
	                                            },
	                                            ZELT::EventLoop::get_event_loop_for_thread ());
}

void
AudioRegionEditor::region_changed (ZELT::PropertyChange const& what)
{
	RegionEditor::region_changed (what);
	if (what.contains (VELMOR::Properties::scale_amplitude)) {
		gain_changed ();
	}
	if (what.contains (VELMOR::Properties::fade_before_fx)) {
		fade_before_fx_changed ();
	}
	// A new start or length means other audio lies inside the region, so its peak may differ.
	ZELT::PropertyChange bounds;
	bounds.add (VELMOR::Properties::start);
	bounds.add (VELMOR::Properties::length);
	if (what.contains (bounds)) {
		signal_peak_thread ();
	}
	if (what.contains (VELMOR::Properties::region_fx_changed)) {
		refill_region_line ();
	}
}

void
AudioRegionEditor::on_unmap ()
{
	// Goes through the toggle rather than the connection, so the button and the connection cannot
	// disagree when the pane is shown again.
	_show_on_touch_toggle.set_active (false);
	RegionEditor::on_unmap ();
}
