/*
 * Turns a value written to a transport control into a command on the main UI object. A value of
 * 0.5 or more is a press and runs the command for the control's type; a lower one is stored and
 * does nothing else. The command is posted to the GUI thread when the writer is on another thread,
 * and otherwise runs before set_value returns.
 */
#include "zedor2ezu/gtk_ui.h"

#include "app/program.h"
#include "app/transport_control.h"
#include "app/velmor_ui.h"

TransportControlProvider::TransportControllable::TransportControllable (std::string const& name, ToggleType t)
	: ZELT::Controllable (name)
	, _type (t)
	, _value (0)
{
}

double
TransportControlProvider::TransportControllable::get_value () const
{
	// This is the last value written, not the state of the transport: after a write of 1 it reads
	// 1 until another write.
	return _value;
}

void
TransportControlProvider::TransportControllable::set_value (double val, ZELT::Controllable::GroupControlDisposition)
{
	_value = val;
	if (val < 0.5) {
		/* a release: only the press acts */
		return;
	}

	// Copied so that the closure holds no pointer to this controllable, which may be gone when a
	// posted call runs.
	ToggleType t = _type;
	auto run = [t] () {
		VELMOR_UI* ui = VELMOR_UI::theVelmorUI;
		if (!ui) {
			return;
		}
		switch (t) {
			case Roll: ui->transport_roll (); break;
			case Stop: ui->transport_stop (); break;
			case GotoStart: ui->transport_goto_start (); break;
			case GotoEnd: ui->transport_goto_end (); break;
			case AutoLoop: ui->toggle_session_auto_loop (); break;
			case PlaySelection: ui->transport_play_selection (); break;
			case RecordEnable: ui->transport_record (false); break;
		}
	};

	/* control surfaces set these from their own threads */
	Zedor2ezu::UI* gui = Zedor2ezu::UI::instance ();
	if (gui && !gui->caller_is_ui_thread ()) {
		gui->call_slot (ZELT::MISSING_INVALIDATOR, run);
	} else {
		// Also taken when there is no UI instance; run then ends at its own null test if
		// theVelmorUI is unset.
		run ();
	}
}

TransportControlProvider::TransportControlProvider ()
	: roll_controllable (new TransportControllable ("transport roll", TransportControllable::Roll))
	, stop_controllable (new TransportControllable ("transport stop", TransportControllable::Stop))
	, goto_start_controllable (new TransportControllable ("transport goto start", TransportControllable::GotoStart))
	, goto_end_controllable (new TransportControllable ("transport goto end", TransportControllable::GotoEnd))
	, auto_loop_controllable (new TransportControllable ("transport auto loop", TransportControllable::AutoLoop))
	, play_selection_controllable (new TransportControllable ("transport play selection", TransportControllable::PlaySelection))
	, rec_controllable (new TransportControllable ("transport rec-enable", TransportControllable::RecordEnable))
{
}

TransportControlProvider::~TransportControlProvider ()
{
}
