#include "velmor/mixer/route_pannables.h"

#include "velmor/mixer/delivery.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/surround_pannable.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/process/processor.h"

namespace VELMOR {

void
foreach_route_pannable (Route const& r, std::function<void (Automatable&)> const& f)
{
	if (std::shared_ptr<Pannable> p = r.pannable ()) {
		f (*p);
	}
	for (auto const& p : r.processors ()) {
		std::shared_ptr<Delivery> d = std::dynamic_pointer_cast<Delivery> (p);
		std::shared_ptr<PannerShell> ps = d ? d->panner_shell () : std::shared_ptr<PannerShell> ();
		/* (not made for this: one never made has no controls yet) */
		if (ps && ps->made_unlinked_pannable ()) {
			f (*ps->unlinked_pannable ());
		}
	}
	/* the surround send places each channel by a pannable of its own */
	if (std::shared_ptr<SurroundSend> ss = r.surround_send ()) {
		for (uint32_t n = 0; n < ss->n_pannables (); ++n) {
			if (std::shared_ptr<SurroundPannable> sp = ss->pannable (n)) {
				f (*sp);
			}
		}
	}
}

} /* namespace VELMOR */
