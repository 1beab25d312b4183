#pragma once

/* The cue column: sixteen cue buttons (CueEntry), one per cue row. A click
 * launches the row (every cue track's slot of that row); a context click
 * opens the row's menu, which sets the follow action, the launch style, the
 * quantization or the colour of every clip of the row or clears the row
 * (after asking), each one step of the session's history. GUI thread only. */

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "temporal/bbt_time.h"

#include "velmor/cues/trigger.h"
#include "velmor/cues/trigger_reference.h"
#include "velmor/session/session_handle.h"

#include "canvas/rectangle.h"

namespace Gtk {
class ColorSelectionDialog;
class Menu;
}

class CueEntry;

// Made by its CueBoxWidget and owned by that widget's canvas.
class CueBoxUI : public VelmorCanvas::Rectangle, public VELMOR::SessionHandlePtr
{
public:
	explicit CueBoxUI (VelmorCanvas::Item* parent);
	~CueBoxUI () override;

	static constexpr int n_cues = 16;

	std::vector<CueEntry*> const& entries () const { return _entries; }
	Gtk::Menu* context_menu () const { return _context_menu.get (); }

	bool event (GdkEvent*, uint64_t row);
	void trigger_cue_row (uint64_t row);
	void open_context_menu (GdkEventButton*, uint64_t row);

	/* the slots of a row: each track's in the session's order */
	void get_slots (std::vector<VELMOR::TriggerPtr>&, uint64_t row) const;
	/* each a step of the session's history for the whole row */
	void set_all_follow_action (VELMOR::FollowAction const&, uint64_t row);
	void set_all_launch_style (VELMOR::Trigger::LaunchStyle, uint64_t row);
	void set_all_quantization (Temporal::BBT_Offset const&, uint64_t row);
	/* the colour asked for (grey to start with) to every clip of the row */
	void set_all_colors (uint64_t row);
	Gtk::ColorSelectionDialog* color_dialog () const { return _color_dialog.get (); }
	/* empties every slot of the row once the user agreed */
	void clear_all_triggers (uint64_t row);

	/* the question before a row is cleared (tests answer it): true to clear */
	static std::function<bool (std::string const& question)> clear_answer;

protected:
	void _size_allocate (VelmorCanvas::Rect const&) override;

private:
	void build ();
	/* the slots of the row changed by `change`, as one undo step `name` */
	void change_row (std::string const& name, uint64_t row, std::function<void (VELMOR::Trigger&)> const& change);

	std::unique_ptr<Gtk::Menu> _context_menu;
	std::unique_ptr<Gtk::ColorSelectionDialog> _color_dialog;
	std::vector<CueEntry*> _entries;
};
