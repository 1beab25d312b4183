#pragma once

/* The seven transport commands (roll, stop, go to start, go to end, loop,
 * play selection, record) as controllables that buttons and control surfaces
 * share, and the row of transport buttons bound to them. Setting a
 * controllable fires the global "Transport" action of its command, so it acts
 * exactly like the menu entry or key binding. */

#include <memory>
#include <string>

#include <gtkmm/box.h>

#include "zelt/controllable.h"
#include "zelt/signals.h"

#include "velmor/session/session_handle.h"

#include "widgets/velmor_button.h"

// The program's main window is the one provider: it owns the seven
// controllables, which buttons and control surfaces share by pointer.
class TransportControlProvider
{
public:
	// Made by the provider, one per command. set_value may come from a
	// control-surface thread; the action it fires runs in the GUI thread.
	class TransportControllable : public ZELT::Controllable, public VELMOR::SessionHandlePtr
	{
	public:
		enum ToggleType {
			Roll = 0,
			Stop,
			RecordEnable,
			GotoStart,
			GotoEnd,
			AutoLoop,
			PlaySelection
		};

		TransportControllable (std::string const& name, ToggleType);

		/* Any value but exactly 0 fires the command. */
		// The action runs in the GUI thread: a call from another thread (a control
		// surface's) is queued to it.
		void set_value (double, ZELT::Controllable::GroupControlDisposition) override;
		/* 1 while the command is in effect (read from the session), else 0. */
		double get_value () const override;

		ToggleType type () const { return _type; }

	private:
		ToggleType _type;
	};

	// Makes the seven controllables, named "transport roll", "transport stop" and
	// so on; the provider owns them.
	TransportControlProvider ();
	virtual ~TransportControlProvider ();

	/* A press on a transport row's metronome button, before the button's own
	 * handling; true consumes it. */
	virtual bool click_button_clicked (GdkEventButton*) = 0;

	std::shared_ptr<TransportControllable> roll_controllable;
	std::shared_ptr<TransportControllable> stop_controllable;
	std::shared_ptr<TransportControllable> goto_start_controllable;
	std::shared_ptr<TransportControllable> goto_end_controllable;
	std::shared_ptr<TransportControllable> auto_loop_controllable;
	std::shared_ptr<TransportControllable> play_selection_controllable;
	std::shared_ptr<TransportControllable> rec_controllable;
};

/* The row of transport buttons: roll, stop, go to start, go to end, loop,
 * play selection, record, MIDI panic and metronome, lit as the transport
 * stands. The application bar places some of them itself (setup with pack
 * false); the big transport window shows the whole row. */
class TransportControlUI : public VELMOR::SessionHandlePtr, public Gtk::HBox
{
public:
	// Follows the engine's options from the start; `setup` makes the buttons.
	TransportControlUI ();
	~TransportControlUI () override;

	// Gives the buttons their icons and the provider's controllables; with
	// `pack` the go-to, stop, roll, loop and record buttons go into the row.
	// Starts the record button's blinking.
	void setup (TransportControlProvider*, bool pack);
	// Binds each button to its global action, run once per click (the
	// controllables stay for learning and control surfaces).
	void map_actions ();
	// Follows the session's transport state, options, step editing and loop
	// range (GUI thread); without a session record is insensitive.
	void set_session (VELMOR::Session*) override;
	// Lights stop while stopped; while rolling, the button of what plays (range,
	// loop or plain roll).
	void map_transport_state ();

	void parameter_changed (std::string);
	// The wheel on the metronome button changes the click gain by 1 dB (not
	// below -60 dB, nor above the engine's maximum gain).
	bool click_button_scroll (GdkEventScroll*);
	// Record blinks while armed (or recording with no armed track) and is
	// steady while recording; left alone during step editing.
	void blink_rec_enable (bool);
	// Loop is usable with a loop range, looping possible and no external sync.
	void set_loop_sensitivity ();
	// Record is insensitive while a track step-edits.
	void step_edit_status_change (bool);

	VelmorWidgets::VelmorButton roll_button;
	VelmorWidgets::VelmorButton stop_button;
	VelmorWidgets::VelmorButton goto_start_button;
	VelmorWidgets::VelmorButton goto_end_button;
	VelmorWidgets::VelmorButton auto_loop_button;
	VelmorWidgets::VelmorButton play_selection_button;
	VelmorWidgets::VelmorButton rec_button;
	VelmorWidgets::VelmorButton midi_panic_button;
	VelmorWidgets::VelmorButton click_button;

	ZELT::ScopedConnection config_connection;

private:
	sigc::connection _blink_connection;
	bool _step_editing;
};
