#pragma once

/* One clip slot of the cue grid: a launch button at its left (its icon the
 * slot's launch style, filled while the clip plays; for an empty slot its
 * track's record state, an armed slot blinking while the track records into
 * its slots), the clip's name in its colour, and at its right the follow
 * action's icon ("?" while the second action may be chosen). A click on the
 * launch button bangs the slot (a gate or repeat slot plays while held); a
 * click on the name selects it, a double click renames it, the delete
 * click clears it; a click on the follow button opens the follow actions.
 * The context menus of the three areas (the name's selects the slot first)
 * load, colour, clear and learn the slot, set its launch style,
 * quantisation and cue isolation, and its follow action; the middle
 * button with the primary modifier learns it to a controller. While
 * its track records into its slots, an empty slot's launch button arms it.
 * A filled slot is dragged out by its clip: onto another slot of a track
 * of the same kind it copies the clip with its settings. Files dropped on
 * it fill it and the slots below it (never past the last); a region dragged
 * from the program's own lists fills it. */

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <cairomm/context.h>
#include <gtkmm/menu.h>
#include <gtkmm/selectiondata.h>

#include "canvas/rectangle.h"

#include "zelt/signals.h"

#include "pages/trigger_ui.h"

namespace VELMOR {
class Session;
class Region;
}

namespace VelmorWidgets {
class PopUp;
}

// Made by the column (TriggerBoxUI), one per slot, and owned by it as a
// canvas child. GUI thread only; what a click starts is carried out by the
// engine at the slot's quantisation point.
class TriggerEntry : public VelmorCanvas::Rectangle, public TriggerUI
{
public:
	TriggerEntry (VelmorCanvas::Item* parent, VELMOR::Session*, VELMOR::TriggerReference);
	~TriggerEntry () override;

	/* the canvas widget that shows the slot */
	Gtk::Widget* canvas_widget () const;
	/* canvas events, in the canvas window's coordinates */
	bool event_handler (GdkEvent*);
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	/* a drop onto the slot (the column finds the slot under the pointer) */
	void receive_drop (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData const&, guint time);
	/* whether a drag of `target` may land here: a clip or region of the
	 * other kind of track may not */
	bool accepts (std::string const& target) const;

	/* The areas of the slot, in its own pixels. */
	enum Area { LaunchArea, NameArea, FollowArea };
	Area area_at (double x) const;
	/* the launch button's square */
	Gdk::Rectangle launch_rect () const;

	void set_selected (bool);
	bool selected () const { return _selected; }

	/* Polled by the strip while the page is shown: redraws when what it
	 * shows of the playing clip changed. */
	void fast_update ();

	/* Loads files into this slot and the ones below it, one each, up to
	 * the box's last slot, as one undo step. The number loaded. */
	int load_files (std::vector<std::string> const&);
	static int load_files_into (VELMOR::Session*, VELMOR::TriggerReference, std::vector<std::string> const&);
	/* The file chooser "Select file to load into slot" for a slot, open
	 * in the last media folder of the data folders that exists; `several`
	 * lets it choose several files, for the slot and the ones below it
	 * (the slot's menu), or one (the slot's properties). */
	static void choose_sample_for (VELMOR::Session*, VELMOR::TriggerReference, bool several);
	/* ... that folder ("" when none of them exists) */
	static std::string sample_chooser_folder ();

	/* Learns the slot to the next controller or note the cue control
	 * input sends, with a prompt at the pointer until then. */
	void trigger_midi_learn ();
	void trigger_learning_finished ();
	/* the prompt of a learn under way, or none */
	VelmorWidgets::PopUp* learn_prompt () const { return _learn_prompt; }
	/* what the play button's tooltip says: arming while the track records
	 * into its slots, otherwise launching */
	std::string play_button_tooltip () const;
	/* the tooltip of an area of the slot */
	std::string area_tooltip (Area) const;

	/* Empties the slot as one step the session can undo. */
	void clear_trigger ();

	void on_trigger_changed (ZELT::PropertyChange const&) override;

	/* The two icons, drawn into a square of side `size` at the context's
	 * origin: the launch button's and the follow button's. */
	void draw_launch_icon (Cairo::RefPtr<Cairo::Context> const&, float size, float scale) const;
	void draw_follow_icon (Cairo::RefPtr<Cairo::Context> const&, VELMOR::FollowAction const&, float size, float scale) const;
	/* the slot's background: the theme's, darker for slots 0, 1, 4, 5, ... */
	uint32_t bg_color () const;
	/* the record blink's phase, and whether the blink runs */
	bool blink_on () const { return _blink_on; }
	bool blinking () const { return _blink_connection.connected (); }
	void blink_rec_enable (bool);
	/* lit as the slot a drag would land on */
	void set_drop_lit (bool);
	/* the area the pointer is over (none: -1) */
	int hovered () const { return _hovered; }

	/* ---- dragging the clip out, and dropping one onto this slot */
	static std::vector<Gtk::TargetEntry> drag_source_targets ();
	/* Copies the clip of `from` into this slot with its settings, as one
	 * undo step (false: nothing copied). */
	bool copy_from (VELMOR::TriggerPtr from);

	/* the menus, built afresh each time; the last one opened (none yet:
	 * null), which goes when the next one is built */
	Gtk::Menu* menu () const { return _menu.get (); }
	void context_menu (GdkEventButton*);
	void launch_context_menu (GdkEventButton*);
	void follow_context_menu (GdkEventButton*);
	/* The jump targets of the slot's first (or second) follow action, in a
	 * dialog of their own that goes with its first response. */
	static class TriggerJumpDialog* edit_jump (VELMOR::TriggerReference, bool second);

private:
	bool button_press (GdkEventButton*);
	bool launch_press (GdkEventButton*, VELMOR::TriggerPtr);
	/* `click`: the release ends a click on the same area of this slot */
	bool button_release (GdkEventButton*, bool click);
	void motion (double x, double y, guint state, GdkEvent*);
	VELMOR::Session* _session;
	bool _selected = false;
	/* The slot keeps the pointer from a first-button press until that
	 * button's release: on its launch button while a held launch lasts,
	 * on a filled slot's name until the press ends as a click or becomes
	 * a drag of the clip. */
	bool _grabbed = false;
	bool _launch_held = false;
	bool name_held () const;
	bool name_release (GdkEventButton*);
	void release_grab ();
	int _shown_state = -1;
	int _shown_eighth = -1;
	bool _shown_queued = false;
	std::unique_ptr<Gtk::Menu> _menu;
	std::string _name_tooltip;
	VelmorWidgets::PopUp* _learn_prompt = nullptr;
	ZELT::ScopedConnection _learn_connection;
	ZELT::ScopedConnectionList _rec_connections;
	sigc::connection _blink_connection;
	bool _blink_on = false;
	int _hovered = -1;
	bool _drag_active = false;
	bool _drop_lit = false;
	/* The last press on a slot of any column, in that slot's pixels, until
	 * its release (wherever that lands) or the drag it starts. A release
	 * ends a click only on the slot and area that were pressed, with the
	 * pointer still within the toolkit's drag threshold of the press. */
	struct Press {
		TriggerEntry const* entry;
		guint button;
		Area area;
		double x, y;
		/* the slot held no clip when pressed */
		bool empty;
	};
	static std::optional<Press> _last_press;
	bool ends_click (GdkEventButton const*) const;
	/* An empty slot pressed by its name with the first button keeps no
	 * pointer and starts no drag: that button let go on a name of the
	 * same column, its own or another slot's, selects that slot. */
	bool ends_empty_name_press (GdkEventButton const*) const;
	/* pressed with the first button on the name: where a drag may start */
	bool name_pressed () const;
	sigc::connection _ui_connection;
	std::vector<sigc::connection> _widget_connections;
	void rec_enable_change ();
	/* the box is about to play this slot: its launch button's outline is lit */
	bool about_to_play () const;
	void paint (Cairo::RefPtr<Cairo::Context> const&, int w, int h) const;
	void drag_begin (Glib::RefPtr<Gdk::DragContext> const&);
	void drag_end (Glib::RefPtr<Gdk::DragContext> const&);
	void drag_data_get (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData&, guint, guint);

	void update_tooltip ();

	void set_follow_action (VELMOR::FollowAction const&);
	void choose_sample ();
	void rename_starting () override;
	void rename_ended () override;
	Gtk::Menu* new_menu ();
	void popup (guint button, guint32 time);
};
