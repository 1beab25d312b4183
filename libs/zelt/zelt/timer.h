#pragma once

/* Periodic timers on a GLib main context (library target zelt_glib). */

#include <glibmm/main.h>
#include <sigc++/sigc++.h>

namespace ZELT {

/** A periodic tick in a GLib main context. The tick source runs while slots are connected
 *  (it starts with the first `connect` and stops at the first tick that finds none).
 *  While `suspended` is true, ticks call no slots. */
class Timer
{
public:
	Timer(unsigned int interval_ms, const Glib::RefPtr<Glib::MainContext>& main_context);
	virtual ~Timer();

	Timer(const Timer&) = delete;
	Timer& operator=(const Timer&) = delete;

	/** New interval in milliseconds; a running timer continues at the new interval and
	 *  keeps its connections. */
	void set_interval(unsigned int new_interval_ms);
	unsigned int get_interval() const { return _interval; }

	/** Number of connected slots. */
	virtual unsigned int connected_slot_count() const = 0;

	/** While true no slot is called (the source keeps running). */
	bool suspended;

	/** True while the tick source is attached. */
	bool running() const { return _source_id != 0; }

protected:
	/** One tick. Returns false to stop the source. */
	virtual bool on_elapsed() = 0;

	/** Attaches the tick source if it is not attached. */
	void start();
	void stop();

private:
	static gboolean _timeout_handler(gpointer data);
	bool timeout_handler();

	GSource* _source;
	guint _source_id;
	unsigned int _interval;
	Glib::RefPtr<Glib::MainContext> _main_context;
};

/** Calls its slots on every tick. */
class StandardTimer : public Timer
{
public:
	StandardTimer(unsigned int interval_ms,
	              const Glib::RefPtr<Glib::MainContext>& main_context = Glib::MainContext::get_default());

	sigc::connection connect(const sigc::slot<void>& new_slot);
	unsigned int connected_slot_count() const override;

protected:
	bool on_elapsed() override;
	sigc::signal<void> _signal;
};

/** Calls its slots on every tick with the phase, which alternates true / false (the
 *  first tick gives true). */
class BlinkTimer : public Timer
{
public:
	BlinkTimer(unsigned int interval_ms,
	           const Glib::RefPtr<Glib::MainContext>& main_context = Glib::MainContext::get_default());

	sigc::connection connect(const sigc::slot<void, bool>& new_slot);
	unsigned int connected_slot_count() const override;

protected:
	bool on_elapsed() override;
	sigc::signal<void, bool> _blink_signal;
	bool _blink_on;
};

} // namespace ZELT
