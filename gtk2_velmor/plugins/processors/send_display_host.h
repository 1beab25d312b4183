#pragma once

/* What a processor list asks of the strip it sits in: the strip's fader block
 * shows either the route's own level or one send's, and a double click on a
 * send's row in the list toggles between the two. The mixer strip implements
 * this; a list without a strip (the editor's inspector, the monitor section,
 * the cue page's strips) has none. GUI thread only. */

#include <memory>

#include "zelt/signals.h"

namespace VELMOR {
class Delivery;
class Send;
}

/* An interface: the processor box holds a plain pointer to its host, which
 * must outlive the box (a strip owns its box). Its calls and
 * CurrentDeliveryChanged are on the GUI thread. */
class SendDisplayHost
{
public:
	virtual ~SendDisplayHost () {}

	/* the route's main outputs or the send the strip now shows */
	ZELT::Signal<void (std::weak_ptr<VELMOR::Delivery>)> CurrentDeliveryChanged;
	/* the send shown, or null while the strip shows the route's own level */
	virtual std::shared_ptr<VELMOR::Delivery> current_delivery () const = 0;
	/* the fader block shows the send's level */
	virtual void show_send (std::shared_ptr<VELMOR::Send>) = 0;
	/* the fader block shows the route's own level again */
	virtual void revert_to_default_display () = 0;
};
