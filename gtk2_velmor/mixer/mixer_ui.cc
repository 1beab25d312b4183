#include "mixer/mixer_ui.h"

#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/stripable.h"
#include "velmor/process/processor.h"

#include "velmor/session/session.h"

#include "app/velmor_ui.h"
#include "config/i18n.h"
#include "config/velmor_message_dialog.h"

#include "strips/route_ui_support.h"

Mixer_UI*
Mixer_UI::instance ()
{
	static Mixer_UI* m = new Mixer_UI;
	return m;
}

Mixer_UI::Mixer_UI ()
	: _visible (0xff) /* every section kind shown */
{
	PraxelMessageReflector::MMRSignalReflector.connect_same_thread (
	        _reflector, [this] (ZELT::ID id, PraxelMessageReflector::MMRSignal m, std::string t) { HandleMMRSignal (id, m, t); });
}

void
Mixer_UI::switch_strip_elem (int e, bool yn, bool sync)
{
	if (e < 0 || e > 63) {
		return;
	}
	if (yn) {
		_visible |= (uint64_t (1) << e);
	} else {
		_visible &= ~(uint64_t (1) << e);
	}
	if (sync) {
		sync_rui_visibility ();
	}
}

void
Mixer_UI::sync_rui_visibility ()
{
	PraxelMessageReflector::MMRSignalReflector (ZELT::ID (), PraxelMessageReflector::SyncStripVisibility, std::string ());
}

void
Mixer_UI::HandleMMRSignal (ZELT::ID, PraxelMessageReflector::MMRSignal m, std::string)
{
	int const e = PraxelMessageReflector::strip_element_for (m);
	if (e < 0) {
		return;
	}
	bool const visible = _visible & (uint64_t (1) << e);
	switch_strip_elem (e, !visible, true);
}

void
Mixer_UI::show_spill (std::shared_ptr<VELMOR::Stripable> s)
{
	if (s == _spilled.lock () && (s || _spilled.expired ())) {
		return;
	}
	_spilled = s;
	_spill_gone.disconnect ();
	if (s) {
		s->DropReferences.connect (_spill_gone, ZELT::MISSING_INVALIDATOR, [this] () { show_spill (std::shared_ptr<VELMOR::Stripable> ()); }, gui_loop ());
	}
	signal_spill_change (s);
}

bool
Mixer_UI::showing_spill_for (std::shared_ptr<VELMOR::Stripable> s) const
{
	std::shared_ptr<VELMOR::Stripable> now = _spilled.lock ();
	return now ? now == s : !s;
}

void
Mixer_UI::fan_out (std::weak_ptr<VELMOR::Route> wr, bool to_busses, bool group)
{
	std::shared_ptr<VELMOR::Route> r = wr.lock ();
	if (!r) {
		return;
	}
	std::shared_ptr<VELMOR::Processor> instrument = r->the_instrument ();
	if (!instrument || instrument->output_streams ().n_audio () <= 2) {
		VelmorMessageDialog msg (_("Instrument has only 1 output bus. Nothing to fan out."));
		msg.run ();
		return;
	}
	/* the engine makes and connects the new routes */
	VELMOR::Route::FanOut (r, to_busses);
	(void) group;
}

void
Mixer_UI::select_none ()
{
	VELMOR::Session* s = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->session () : nullptr;
	if (s) {
		s->selection ().clear_stripables ();
	}
}
