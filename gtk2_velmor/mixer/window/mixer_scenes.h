#pragma once

/* MixerScenes: the twelve mixer scenes of the mixer's sidebar. A button and
 * a label per scene slot of the session: a click recalls (after asking),
 * the momentary modifier holds a scene only while the button is held, the
 * context menu stores, clears, renames or restores it for the selected
 * strips. It owns the frame, its buttons and labels and the settings saved
 * for a momentary recall. Made and used by `Mixer_UI`, GUI thread only. */

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/frame.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/table.h>

namespace VELMOR {
class MixerScene;
}

namespace VelmorWidgets {
class VelmorButton;
}

class Mixer_UI;

/* One for the mixer's life, made by Mixer_UI::build_window while the mixer is
 * built; the scenes are the session's, and update_buttons ()
 * (Mixer_UI::update_scene_buttons) shows them again after they change. */
class MixerScenes
{
public:
	explicit MixerScenes (Mixer_UI&);
	~MixerScenes ();

	/* the frame of the buttons, for the sidebar */
	Gtk::Widget& frame () { return _frame; }

	/* slot 0 to 11; see Mixer_UI's calls of the same names */
	// Stores the mixer's settings in the slot under `name`: without one the
	// stored scene keeps its name, a new one is named by the date and time.
	// Nothing without a session.
	void store (int, std::string const& name = std::string ());
	// Applies a stored scene to every route, or to the selected strips' routes
	// only; with `ask` a question comes first (the mixer stays usable while
	// it is up: the scene is recalled once the answer is yes, if the slot
	// still holds one). No undo step is made.
	void recall (int, bool ask, bool selected_only);
	// Empties a stored scene (after asking, with `ask`, as for recall).
	void clear (int, bool ask);
	/* asks for the name (and, first, whether to overwrite a stored scene) */
	void prompt_store (int);
	void rename (int);
	/* labels and tooltips from the session's scenes, the last one touched in bold */
	void update_buttons ();
	// the slot's label, "" for a slot out of range
	std::string label_text (int) const;
	VelmorWidgets::VelmorButton* button (int i) const { return i >= 0 && i < (int) _buttons.size () ? _buttons[i] : 0; }
	// the box around the slot's label, which takes its clicks
	Gtk::EventBox* label_box (int i) const { return i >= 0 && i < (int) _label_boxes.size () ? _label_boxes[i] : 0; }

	/* asks a question unless the user switched it off for good under
	 * `dont_ask_node` (an instant-XML node of the configuration); modal */
	static bool ask (std::string const& text, char const* dont_ask_node);
	// the scenes' question now up, or null
	Gtk::Dialog* question () const;

private:
	Mixer_UI& _mixer;
	Gtk::Frame _frame;
	Gtk::Table _table;
	std::vector<VelmorWidgets::VelmorButton*> _buttons;
	std::vector<Gtk::Label*> _labels;
	std::vector<Gtk::EventBox*> _label_boxes;
	/* the settings from before a momentary recall */
	std::unique_ptr<VELMOR::MixerScene> _pending_scene;
	std::unique_ptr<Gtk::Menu> _menu;
	/* the scenes' one question up at a time, not modal: its answer acts
	 * once, and it goes with the mixer */
	struct Question;
	std::unique_ptr<Question> _question;
	// Asks yes or no (with "Do not show this window again" when
	// `dont_ask_node` is given, and then not at all once that was ticked)
	// and runs `then` on yes. A question still up goes unanswered.
	void ask_then (std::string const& text, char const* dont_ask_node, bool yes_by_default, std::function<void ()> then);
	void answered (Question*, int response);
	void drop_question ();
	// the name prompt of storing, proposing `proposed` (empty: the date and time)
	void prompt_name (int, std::string proposed);

	bool button_press (GdkEventButton*, int);
	bool button_release (GdkEventButton*, int);
	// a set scene's label: double click or edit click renames
	bool label_press (GdkEventButton*, int);
	void popup_menu (GdkEventButton*, int);
	bool is_set (int) const;
};
