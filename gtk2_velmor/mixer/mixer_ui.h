#pragma once

/* What the console strips need of the mixer window: the one mixer, the
 * strip elements it shows (a bit per element, flipped by the strips'
 * section switches through the message reflector) and its spill (the strips
 * of one VCA or bus only). The window itself with its strips, lists and
 * panes is built on this. GUI thread only. */

#include <cstdint>
#include <memory>

#include <sigc++/signal.h>

#include "zelt/id.h"
#include "zelt/signals.h"

#include "strips/praxel_strip.h"

namespace VELMOR {
class Route;
class Stripable;
}

class Mixer_UI
{
public:
	enum StripElemVis {
		ElemCtrl = 0,
		ElemBus = 1,
		ElemEQ = 2,
		ElemComp = 3,
		ElemGate = 4,
		ElemSrnd = 5,
		ElemDeEss = 6,
		ElemDenoise = 7,
	};

	static Mixer_UI* instance ();

	/* bit n set while element n is shown */
	uint64_t visible_elements () const { return _visible; }
	void switch_strip_elem (int element, bool yn, bool sync = true);
	void sync_rui_visibility ();
	void HandleMMRSignal (ZELT::ID, PraxelMessageReflector::MMRSignal, std::string);

	void show_spill (std::shared_ptr<VELMOR::Stripable>);
	bool showing_spill_for (std::shared_ptr<VELMOR::Stripable>) const;
	std::shared_ptr<VELMOR::Stripable> spilled () const { return _spilled.lock (); }
	sigc::signal<void, std::shared_ptr<VELMOR::Stripable>> signal_spill_change;

	/* clears the mixer's strip selection (the session's selection of
	 * tracks and busses) */
	void select_none ();

	/* fans the outputs of a route's instrument out to new busses or tracks */
	void fan_out (std::weak_ptr<VELMOR::Route>, bool to_busses, bool group);

private:
	Mixer_UI ();
	uint64_t _visible;
	std::weak_ptr<VELMOR::Stripable> _spilled;
	ZELT::ScopedConnection _spill_gone;
	ZELT::ScopedConnection _reflector;
};
