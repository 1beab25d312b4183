#pragma once

/* The control-surface base: the operations a control surface (or the
 * program's cue grid) uses to drive one session. Bound to a session or to
 * none; without a session every operation leaves the engine alone. */

#include <cstdint>
#include <memory>
#include <string>

#include "zelt/signals.h"

namespace VELMOR {
class Session;
class Stripable;
}

class BasicUI
{
public:
	explicit BasicUI (VELMOR::Session*);
	virtual ~BasicUI ();

	VELMOR::Session* session () const { return _session; }

	/* ---- cue grid: column c is the c-th cue track (in presentation order),
	 * row r its slot r. Out-of-range columns and rows do nothing. */
	void bang_trigger_at (int32_t col, int32_t row);
	void unbang_trigger_at (int32_t col, int32_t row);
	/* Launches cue row r in every cue track. */
	void trigger_cue_row (int32_t row);
	/* Stops the clips of column c (every column), at once or at their next
	 * quantisation point. */
	void trigger_stop_col (int32_t col, bool immediately);
	void trigger_stop_all (bool immediately);

	/* ---- actions of the program: a surface asks for one by group and name */
	static ZELT::Signal<void (std::string, std::string)> AccessAction;
	/* "Group/name": emits AccessAction; a path without a group does nothing. */
	void access_action (std::string const& action_path);

	/* ---- transport (any thread: these are requests to the engine) */
	void transport_play ();
	void transport_stop ();
	void rec_enable_toggle ();
	void goto_start ();
	void goto_end ();

	/* ---- strips: strip n is the n-th track or bus the user sees in the
	 * mixer's strip order (not the master, monitor, surround or foldback
	 * busses, not the mix busses of their own pane, not the strips the user
	 * hid); out of range does nothing */
	std::shared_ptr<VELMOR::Stripable> strip_at (uint32_t n) const;
	/* the strip's fader at a position from 0 (silence) to 1 (its top) */
	void set_strip_fader (uint32_t n, double position);
	void set_strip_mute (uint32_t n, bool yn);

protected:
	VELMOR::Session* _session;
};
