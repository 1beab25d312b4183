/*
 * Runs periodic callbacks on a GLib main loop: start() attaches a timeout source, and a tick goes
 * through the static handler to on_elapsed(), whose result decides whether the source lives on.
 * The derived timers emit a signal from there, one plain, one with an alternating flag. Connecting
 * a slot starts the timer; a tick that finds no unblocked slot ends it until the next start.
 */
#include "zelt/timer.h"

namespace ZELT {

Timer::Timer(unsigned int interval_ms, const Glib::RefPtr<Glib::MainContext>& main_context)
    : suspended(false), _source(nullptr), _source_id(0), _interval(interval_ms), _main_context(main_context)
{
}

Timer::~Timer()
{
	// The source holds a raw pointer to this timer, so it must be destroyed before the object
	// goes.
	stop();
}

gboolean
Timer::_timeout_handler(gpointer data)
{
	return static_cast<Timer*>(data)->timeout_handler() ? TRUE : FALSE;
}

bool
Timer::timeout_handler()
{
	bool again = on_elapsed();
	if (!again) {
		/* returning false destroys the source */
		if (_source) {
			// GLib drops the source once the handler returns FALSE; only our own reference is
			// released here, and clearing _source lets a later start() make a new one.
			g_source_unref(_source);
			_source = nullptr;
		}
		_source_id = 0;
	}
	return again;
}

void
Timer::start()
{
	if (_source) {
		return;
	}
	_source = g_timeout_source_new(_interval);
	g_source_set_callback(_source, &Timer::_timeout_handler, this, nullptr);
	// A null context means GLib's default one. The context takes its own reference, so ours still
	// has to be released.
	_source_id = g_source_attach(_source, _main_context ? _main_context->gobj() : nullptr);
}

void
Timer::stop()
{
	if (_source) {
		g_source_destroy(_source);
		g_source_unref(_source);
		_source = nullptr;
		_source_id = 0;
	}
}

void
Timer::set_interval(unsigned int new_interval_ms)
{
	if (new_interval_ms == _interval) {
		return;
	}
	_interval = new_interval_ms;
	// A running source is replaced, so the wait begins anew with the new interval.
	if (_source) {
		stop();
		start();
	}
}

namespace {

/* whether a tick reaches anyone: stops at the first slot that is (a count walks
 * every slot, and a timer of the meters has one per strip) */
template <typename Signal>
bool
any_slot_connected(Signal const& sig)
{
	for (auto const& s : const_cast<Signal&>(sig).slots()) {
		if (!s.empty() && !s.blocked()) {
			return true;
		}
	}
	return false;
}

} // namespace

StandardTimer::StandardTimer(unsigned int interval_ms, const Glib::RefPtr<Glib::MainContext>& main_context)
    : Timer(interval_ms, main_context)
{
}

sigc::connection
StandardTimer::connect(const sigc::slot<void>& new_slot)
{
	sigc::connection c = _signal.connect(new_slot);
	start();
	return c;
}

unsigned int
StandardTimer::connected_slot_count() const
{
	unsigned int n = 0;
	for (auto const& s : const_cast<sigc::signal<void>&>(_signal).slots()) {
		if (!s.empty() && !s.blocked()) {
			++n;
		}
	}
	return n;
}

bool
StandardTimer::on_elapsed()
{
	if (!any_slot_connected(_signal)) {
		return false;
	}
	if (!suspended) {
		_signal();
	}
	return true;
}

BlinkTimer::BlinkTimer(unsigned int interval_ms, const Glib::RefPtr<Glib::MainContext>& main_context)
    : Timer(interval_ms, main_context), _blink_on(false)
{
}

sigc::connection
BlinkTimer::connect(const sigc::slot<void, bool>& new_slot)
{
	sigc::connection c = _blink_signal.connect(new_slot);
	start();
	return c;
}

unsigned int
BlinkTimer::connected_slot_count() const
{
	unsigned int n = 0;
	for (auto const& s : const_cast<sigc::signal<void, bool>&>(_blink_signal).slots()) {
		if (!s.empty() && !s.blocked()) {
			++n;
		}
	}
	return n;
}

bool
BlinkTimer::on_elapsed()
{
	if (!any_slot_connected(_blink_signal)) {
		return false;
	}
	if (!suspended) {
		// Flips before emitting, so the first emission sends true and the next false; while
		// suspended the phase holds still.
		_blink_on = !_blink_on;
		_blink_signal(_blink_on);
	}
	return true;
}

} // namespace ZELT
