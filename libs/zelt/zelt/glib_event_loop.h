#pragma once

/* Running a BaseUI inside a GLib main context (library target zelt_glib). */

#include <functional>
#include <glibmm/main.h>

#include "zelt/base_ui.h"
#include "zelt/crossthread.h"

namespace ZELT {

/** Watches a channel's descriptor in @p context and calls @p handler (in the context's
 *  thread) whenever bytes wait; the handler drains them. Returning false from the
 *  handler ends the watch. */
sigc::connection watch_channel(CrossThreadChannel& channel, const Glib::RefPtr<Glib::MainContext>& context,
                               std::function<bool()> handler);

/** Makes @p context run the requests of @p loop: marks the current thread as the loop
 *  thread and handles requests whenever its channel wakes up. Disconnect the result to
 *  stop. */
sigc::connection attach_to_main_context(BaseUI& loop, const Glib::RefPtr<Glib::MainContext>& context);

} // namespace ZELT
