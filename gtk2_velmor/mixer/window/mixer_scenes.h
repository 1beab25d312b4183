#pragma once

/* MixerScenes: the twelve mixer scenes of the mixer's sidebar. A button and
 * a label per scene slot of the session: a click recalls (after asking),
 * the momentary modifier holds a scene only while the button is held, the
 * context menu stores, clears, renames or restores it for the selected
 * strips. It owns the frame, its buttons and labels and the settings saved
 * for a momentary recall. Made and used by `Mixer_UI`, GUI thread only. */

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
	// only; with `ask` a question comes first. No undo step is made.
	void recall (int, bool ask, bool selected_only);
	// Empties a stored scene (after asking, with `ask`).
	void clear (int, bool ask);
	/* asks for the name (and before overwriting a stored scene) */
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

	bool button_press (GdkEventButton*, int);
	bool button_release (GdkEventButton*, int);
	// a set scene's label: double click or edit click renames
	bool label_press (GdkEventButton*, int);
	void popup_menu (GdkEventButton*, int);
	bool is_set (int) const;
};
