/*
 * Searches a set of audio regions for silence on a worker thread and shows the result on their
 * views while the user adjusts the values. Each change cancels the running pass, copies the widget
 * values under the main lock and wakes the worker. The worker holds that lock for its whole pass,
 * so taking it on the GUI thread means waiting for the pass to end; cancelling first keeps that
 * wait short. A second lock guards only the pointer to the current pass, so that it can be
 * cancelled while the main lock is held. Finished passes report back by request number, and
 * outdated numbers are ignored.
 */
#include "editing/dialogs/strip_silence_dialog.h"

#include <cmath>
#include <limits>

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "zelt/compose.h"
#include "zelt/event_loop.h"
#include "zelt/progress.h"
#include "zelt/pthread_utils.h"
#include "zelt/xml.h"

#include "temporal/tempo_map.h"

#include "velmor/media/audioregion.h"
#include "velmor/session/session.h"

#include "text/i18n.h"

#include "editing/regions/audio_region_view.h"
#include "editing/regions/time_axis_view_item.h"
#include "shared_widgets/audio_clock.h"

using namespace VELMOR;

/* The progress and cancel record of one pass: the engine's silence finder
 * reports how far into the current region it is and stops when asked. */
class StripSilenceDialog::Pass : public ZELT::Progress
{
public:
	explicit Pass (std::atomic<float>& progress) : _progress (progress) {}

protected:
	// Called on the worker while it searches; the GUI timer reads the value, hence the atomic.
	void set_overall_progress (float p) override { _progress.store (p); }

private:
	std::atomic<float>& _progress;
};

StripSilenceDialog::StripSilenceDialog (Session* s, std::vector<AudioRegionView*> const& views)
        : VelmorDialog (_("Strip Silence"), false, false)
        , _minimum_length (new AudioClock (X_("silence duration"), true, "", true, false, true, false))
        , _fade_length (new AudioClock (X_("silence duration"), true, "", true, false, true, false))
        , _cancel (nullptr)
        , _apply (nullptr)
        , _closing (false)
        , _thread ()
        , _thread_started (false)
        , _stop (false)
        , _wanted (false)
        , _values { 0.f, 1, 0, 0 }
        , _cancel_pass (false)
        , _pass (nullptr)
        , _region_progress (0.f)
        , _regions_done (0)
        , _regions_in_pass (0)
        , _passes_started (0)
        , _passes_completed (0)
        , _requests (0)
{
	// Has to come before the saved values are looked up below, which goes through the session
	// member.
	set_session (s);
	for (AudioRegionView* v : views) {
		if (std::shared_ptr<AudioRegion> r = v->audio_region ()) {
			_views.push_back (ViewInfo { v, r, {} });
		}
	}
	// The signal tells of every region view, so the dying one is compared with those held here.
	// Only the view pointer is cleared: the entry keeps its region, which is still analysed but no
	// longer drawn on.
	RegionView::RegionViewGoingAway.connect_same_thread (_view_death_connection, [this] (RegionView* rv) {
		std::lock_guard<std::mutex> lm (_lock);
		for (ViewInfo& v : _views) {
			if (v.view && static_cast<RegionView*> (v.view) == rv) {
				v.view = nullptr;
			}
		}
	});

	int threshold = -60;
	int64_t minimum_length = 1000;
	int64_t fade_length = 64;
	if (XMLNode* node = _session ? _session->extra_xml (X_("StripSilence")) : nullptr) {
		double t;
		int64_t n;
		/* written with the spinner's tenth of a dB, read back in whole dB
		 * (a strict whole-number read would lose every value with a tenth) */
		if (node->get_property (X_("threshold"), t) && std::isfinite (t)) {
			// Truncation is towards zero, so a saved -42.5 comes back as -42. Values outside -120
			// to 0 are clamped, and a missing or non-finite one leaves the default of -60.
			threshold = (int) std::max (-120.0, std::min (0.0, std::trunc (t)));
		}
		if (node->get_property (X_("min-length"), n)) {
			minimum_length = n;
		}
		if (node->get_property (X_("fade-length"), n)) {
			fade_length = n;
		}
	}

	get_vbox ()->set_spacing (6);
	get_vbox ()->set_border_width (12);
	Gtk::Table* t = Gtk::manage (new Gtk::Table (3, 3, false));
	t->set_spacings (6);
	const Gtk::AttachOptions fill = Gtk::FILL;
	const Gtk::AttachOptions ef = Gtk::EXPAND | Gtk::FILL;
	auto caption = [] (std::string const& text) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
		l->set_alignment (1.0, 0.5);
		return l;
	};
	t->attach (*caption (_("Threshold")), 0, 1, 0, 1, fill, ef);
	t->attach (_threshold, 1, 2, 0, 1, fill, ef);
	t->attach (*Gtk::manage (new Gtk::Label (_("dBFS"))), 2, 3, 0, 1, fill, ef);
	t->attach (*caption (_("Minimum length")), 0, 1, 1, 2, fill, ef);
	t->attach (*_minimum_length, 1, 2, 1, 2, fill, ef);
	t->attach (*caption (_("Fade length")), 0, 1, 2, 3, fill, ef);
	t->attach (*_fade_length, 1, 2, 2, 3, fill, ef);

	_threshold.set_digits (1);
	_threshold.set_increments (1, 10);
	_threshold.set_range (-120, 0);
	_threshold.set_value (threshold);
	_threshold.set_activates_default ();

	_minimum_length->set_session (s);
	_minimum_length->set_mode (AudioClock::Samples);
	_minimum_length->set_duration (Temporal::timecnt_t (minimum_length), true);
	_fade_length->set_session (s);
	_fade_length->set_mode (AudioClock::Samples);
	_fade_length->set_duration (Temporal::timecnt_t (fade_length), true);

	/* what the last pass found, below the values */
	Gtk::Table* found = Gtk::manage (new Gtk::Table (2, 2, false));
	found->set_spacings (6);
	found->attach (*caption (_("Shortest silence:")), 0, 1, 0, 1, fill, fill);
	found->attach (_shortest_silence, 1, 2, 0, 1, ef, fill);
	found->attach (*caption (_("Shortest audible:")), 0, 1, 1, 2, fill, fill);
	found->attach (_shortest_audible, 1, 2, 1, 2, ef, fill);
	_shortest_silence.set_alignment (0, 0.5);
	_shortest_audible.set_alignment (0, 0.5);

	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox);
	hbox->pack_start (*t, true, true);
	get_vbox ()->pack_start (*hbox, false, false);
	get_vbox ()->pack_start (*found, false, false);
	_cancel = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	_apply = add_button (Gtk::Stock::APPLY, Gtk::RESPONSE_OK);
	set_default_response (Gtk::RESPONSE_OK);
	get_vbox ()->pack_start (_progress, true, true, 12);
	show_all ();

	// Connected after the starting values are set, so loading those does not ask for passes.
	_threshold.signal_value_changed ().connect (sigc::mem_fun (*this, &StripSilenceDialog::threshold_changed));
	_minimum_length->ValueChanged.connect (sigc::mem_fun (*this, &StripSilenceDialog::restart_thread));
	_fade_length->ValueChanged.connect (sigc::mem_fun (*this, &StripSilenceDialog::restart_thread));

	// Delivered through the event loop of the thread that builds the dialog. This matters because
	// the worker emits while holding the main lock, which the handler takes too. It is connected
	// before the thread starts, so the first result has a receiver.
	Completed.connect (_completed_connection, ZELT::invalidator (*this), [this] (unsigned request) { update (request); },
	                   ZELT::EventLoop::get_event_loop_for_thread ());

	_thread_started = ZELT::pthread_create_and_store (X_("SilenceDetect"), &_thread, &StripSilenceDialog::_detection_thread_work, this, 0) == 0;
	/* the first pass, at once */
	restart_thread ();
}

StripSilenceDialog::~StripSilenceDialog ()
{
	// The order matters here. The flag and the disconnects stop new requests and late results,
	// cancelling makes the worker give up the lock soon, and the stop flag is then set under that
	// lock so the waiting worker cannot miss it. Only after the join may the views and clocks be
	// touched and the members destroyed.
	_closing = true;
	_progress_refresh.disconnect ();
	_completed_connection.disconnect ();
	cancel_pass ();
	{
		std::lock_guard<std::mutex> lm (_lock);
		_stop = true;
	}
	_wake.notify_all ();
	// Joining is valid only for a thread that was really created.
	if (_thread_started) {
		pthread_join (_thread, 0);
	}
	for (ViewInfo const& v : _views) {
		if (v.view) {
			v.view->drop_silent_frames ();
		}
	}
	delete _minimum_length;
	delete _fade_length;
}

void*
StripSilenceDialog::_detection_thread_work (void* arg)
{
	static_cast<StripSilenceDialog*> (arg)->detection_thread_work ();
	return 0;
}

void
StripSilenceDialog::detection_thread_work ()
{
	std::unique_lock<std::mutex> lm (_lock);
	for (;;) {
		// The condition is tested under the lock, so a request made before the worker waits is
		// still seen. Several requests made before it wakes collapse into one pass with the latest
		// values.
		_wake.wait (lm, [this] { return _stop || _wanted; });
		if (_stop) {
			break;
		}
		_wanted = false;
		/* the values copied when the pass was asked for: the widgets are the
		 * GUI thread's */
		const Values v = _values;
		++_passes_started;
		_regions_done = 0;
		_region_progress = 0.f;
		_regions_in_pass = (int) _views.size ();

		Pass pass (_region_progress);
		{
			std::lock_guard<std::mutex> pl (_pass_lock);
			_pass = &pass;
			// Covers a cancel that came before this pass was published: the canceller found no
			// pass to stop but had already set the flag.
			if (_cancel_pass) {
				pass.cancel ();
			}
		}
		/* the time library keeps one current tempo map per thread */
		Temporal::TempoMap::fetch ();
		bool cancelled = false;
		for (ViewInfo& vi : _views) {
			vi.silences = vi.region->find_silence (v.amplitude, v.minimum_length, v.fade_length, &pass);
			if (pass.cancelled ()) {
				// A cancelled pass leaves new silences in some regions and old ones in others, so
				// it must not announce a result.
				cancelled = true;
				break;
			}
			++_regions_done;
			_region_progress = 0.f;
		}
		{
			// The pass object lives on this stack frame, so the pointer is withdrawn under its
			// lock before the object goes out of scope.
			std::lock_guard<std::mutex> pl (_pass_lock);
			_pass = nullptr;
		}
		_regions_in_pass = 0;
		if (!cancelled) {
			++_passes_completed;
			Completed (v.request); /* EMIT SIGNAL */
		}
	}
}

// The flag is set before the pointer is looked at. Either the pass is already published and is
// cancelled directly, or it will see the flag when it publishes itself. The flag stays set until
// the next request clears it.
void
StripSilenceDialog::cancel_pass ()
{
	_cancel_pass = true;
	std::lock_guard<std::mutex> pl (_pass_lock);
	if (_pass) {
		_pass->cancel ();
	}
}

VELMOR::samplecnt_t
StripSilenceDialog::clock_samples (AudioClock& c) const
{
	// A musical duration covers a different number of samples depending on where it starts, so the
	// first region's position is used for all of them. Without regions the timeline's origin
	// serves.
	const Temporal::timepos_t from = _views.empty () ? Temporal::timepos_t () : _views.front ().region->position ();
	return c.current_duration (from).samples ();
}

samplecnt_t
StripSilenceDialog::minimum_length () const
{
	// At least one sample, whatever the clock says; the fade below may be zero. The saved state
	// uses the same limited values.
	return std::max<samplecnt_t> (1, clock_samples (*_minimum_length));
}

samplecnt_t
StripSilenceDialog::fade_length () const
{
	return std::max<samplecnt_t> (0, clock_samples (*_fade_length));
}

void
StripSilenceDialog::copy_values ()
{
	const double db = _threshold.get_value ();
	// Converts dBFS to linear amplitude: -60 becomes 0.001 and 0 becomes 1.
	_values.amplitude = db > -318.8 ? (float) std::pow (10.0, db * 0.05) : 0.f;
	_values.minimum_length = minimum_length ();
	_values.fade_length = fade_length ();
}

void
StripSilenceDialog::threshold_changed ()
{
	restart_thread ();
}

void
StripSilenceDialog::restart_thread ()
{
	if (_closing) {
		return;
	}
	_progress.set_text (_("Analyzing"));
	_progress.set_fraction (0);
	_apply->set_sensitive (false);
	_cancel->set_sensitive (true);
	cancel_pass ();
	{
		/* waits until the worker has left its pass */
		std::lock_guard<std::mutex> lm (_lock);
		// Cleared only with the lock held, when the old pass is over; any earlier and that pass
		// could miss its cancellation.
		_cancel_pass = false;
		copy_values ();
		_values.request = ++_requests;
		_wanted = true;
	}
	_wake.notify_one ();
	// One timer serves a run of quick changes; it is started only when none is active.
	if (!_progress_refresh.connected ()) {
		_progress_refresh = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &StripSilenceDialog::refresh_progress), 100);
	}
}

bool
StripSilenceDialog::refresh_progress ()
{
	if (_closing) {
		return false;
	}
	// Zero between passes, in which case the bar is left as it is.
	const int n = _regions_in_pass.load ();
	if (n >= 1) {
		const float p = std::min (std::max (_region_progress.load (), 0.f), 1.f);
		// With four regions, one done and the second half searched, this is (1 + 0.5) / 4 = 0.375.
		// The worker counts a region as done just before it resets that region's progress, so a
		// read in between can be one region too high; the limit of 1 covers the last region.
		_progress.set_fraction (std::min (1.0, (_regions_done.load () + p) / (double) n));
	}
	return true;
}

void
StripSilenceDialog::update (unsigned request)
{
	/* A pass asked for since this one began will report itself. Otherwise
	 * the worker answered the last request and starts no other pass, so it
	 * holds the lock only on its way to waiting. */
	if (_closing || request != _requests) {
		return;
	}
	std::unique_lock<std::mutex> lm (_lock);
	_progress_refresh.disconnect ();
	// The largest value stands for "nothing found yet" and is tested below to show "none" instead
	// of a number.
	samplecnt_t shortest_silence = std::numeric_limits<samplecnt_t>::max ();
	samplecnt_t shortest_audible = std::numeric_limits<samplecnt_t>::max ();
	for (ViewInfo const& v : _views) {
		for (auto const& s : v.silences) {
			shortest_silence = std::min (shortest_silence, s.second - s.first);
		}
		for (auto const& p : StripSilence::audible_pieces (v.region->position_sample (), v.region->length_samples (), v.silences)) {
			shortest_audible = std::min (shortest_audible, p.second - p.first);
		}
	}
	const bool any = shortest_silence != std::numeric_limits<samplecnt_t>::max ();
	_shortest_silence.set_text (any ? duration_text (shortest_silence) : std::string (_("none")));
	// Without any silence there is nothing to cut, so the whole region is not offered as a
	// shortest audible piece.
	_shortest_audible.set_text (any && shortest_audible != std::numeric_limits<samplecnt_t>::max () ? duration_text (shortest_audible) : std::string (_("none")));
	// Still under the lock, since drawing reads the silences that the worker writes.
	draw_rects ();
	lm.unlock ();
	_progress.set_text ("");
	_progress.set_fraction (0);
	_apply->set_sensitive (true);
}

StripSilence::SilenceMap
StripSilenceDialog::silences () const
{
	StripSilence::SilenceMap m;
	// Waits for a running pass to end, so the copy is never taken while a region's result is being
	// written.
	std::lock_guard<std::mutex> lm (_lock);
	for (ViewInfo const& v : _views) {
		m.insert (std::make_pair (v.region, v.silences));
	}
	return m;
}

XMLNode&
StripSilenceDialog::get_state () const
{
	// A new node on each call, not freed here.
	XMLNode* node = new XMLNode (X_("StripSilence"));
	node->set_property (X_("threshold"), _threshold.get_value ());
	node->set_property (X_("min-length"), (int64_t) minimum_length ());
	node->set_property (X_("fade-length"), (int64_t) fade_length ());
	return *node;
}

void
StripSilenceDialog::on_response (int response)
{
	if (response == Gtk::RESPONSE_OK && _session) {
		_session->add_extra_xml (get_state ());
	}
	/* stays up: the caller shows the cutting's progress here */
	Gtk::Dialog::on_response (response);
}

std::string
StripSilenceDialog::duration_text (samplecnt_t n) const
{
	// Falls back to 48000 without a session. At that rate 4800 samples are 100 ms, and 24 samples,
	// half a millisecond, round up to 1 ms.
	const double rate = _session ? _session->sample_rate () : 48000;
	return ZELT::string_compose (_("%1 ms"), (long long) std::llround (n * 1000.0 / rate));
}

void
StripSilenceDialog::drop_rects ()
{
	cancel_pass ();
	{
		/* the worker has then left any pass and waits */
		std::lock_guard<std::mutex> lm (_lock);
		_wanted = false;
	}
	/* a result on its way is not shown any more */
	++_requests;
	_progress_refresh.disconnect ();
	for (ViewInfo const& v : _views) {
		if (v.view) {
			v.view->drop_silent_frames ();
		}
	}
	_cancel->set_sensitive (false);
	_apply->set_sensitive (false);
}

void
StripSilenceDialog::draw_rects ()
{
	for (ViewInfo const& v : _views) {
		if (v.view) {
			v.view->set_silent_frames (v.silences, _threshold.get_value ());
		}
	}
}

size_t
StripSilenceDialog::n_silence_rects () const
{
	size_t n = 0;
	for (ViewInfo const& v : _views) {
		// Counts what the living views hold, not what the last pass found, so it is 0 after the
		// rectangles are dropped.
		n += v.view ? v.view->silent_frames ().size () : 0;
	}
	return n;
}

void
StripSilenceDialog::update_progress_gui (float p)
{
	// Lets the caller drive the same bar with its own fraction; values outside 0 to 1 are clamped.
	_progress.set_fraction (std::max (0.f, std::min (1.f, p)));
}
