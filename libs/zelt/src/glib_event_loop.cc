/*
 * Lets a GLib main context serve a CrossThreadChannel, so that activity on the channel runs a
 * handler in the thread that iterates that context.
 */
#include "zelt/glib_event_loop.h"

#include <glibmm/main.h>

namespace ZELT {

sigc::connection
watch_channel(CrossThreadChannel& channel, const Glib::RefPtr<Glib::MainContext>& context, std::function<bool()> handler)
{
	Glib::RefPtr<Glib::IOSource> src = Glib::IOSource::create(channel.selectable(), Glib::IO_IN | Glib::IO_HUP | Glib::IO_ERR);
	sigc::connection c = src->connect([handler](Glib::IOCondition cond) -> bool {
		if (cond & (Glib::IO_HUP | Glib::IO_ERR)) {
			// Returning false removes the source from the context, so the handler is not called
			// again after a hang-up or error.
			return false;
		}
		return handler();
	});
	src->attach(context);
	return c;
}

sigc::connection
attach_to_main_context(BaseUI& loop, const Glib::RefPtr<Glib::MainContext>& context)
{
	loop.set_thread_self();
	BaseUI* l = &loop;
	sigc::connection c = watch_channel(loop.request_channel(), context, [l] {
		l->handle_requests();
		// true keeps the source installed for the next wakeup.
		return true;
	});
	/* requests posted before we were attached */
	if (loop.pending_requests() > 0) {
		loop.request_channel().wakeup();
	}
	return c;
}

} // namespace ZELT
