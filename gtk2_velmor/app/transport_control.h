#pragma once

/* The shared transport controllables (roll, stop, go to start, go to end,
 * loop, play selection, record) that control surfaces and transport buttons
 * share. Each has an identity that is saved and restored. */

#include <memory>
#include <string>

#include "zelt/controllable.h"

#include "velmor/session/session_handle.h"

class TransportControlProvider
{
public:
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

		void set_value (double, ZELT::Controllable::GroupControlDisposition) override;
		double get_value () const override;

		ToggleType type () const { return _type; }

	private:
		ToggleType _type;
		double _value;
	};

	TransportControlProvider ();
	virtual ~TransportControlProvider ();

	/* The metronome button of a transport bar. */
	virtual void click_button_clicked () = 0;

	std::shared_ptr<TransportControllable> roll_controllable;
	std::shared_ptr<TransportControllable> stop_controllable;
	std::shared_ptr<TransportControllable> goto_start_controllable;
	std::shared_ptr<TransportControllable> goto_end_controllable;
	std::shared_ptr<TransportControllable> auto_loop_controllable;
	std::shared_ptr<TransportControllable> play_selection_controllable;
	std::shared_ptr<TransportControllable> rec_controllable;
};
