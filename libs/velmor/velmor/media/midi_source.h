#pragma once

#include <memory>
#include <set>

#include "noktal/parameter.h"
#include "velmor/media/source.h"

namespace VELMOR {

class MidiModel;

/* A source of MIDI: its events live in a model (notes, patch changes,
 * sysex and controller lists in beat time). */
class MidiSource : public Source
{
public:
	/* the model is loaded from the file on demand (load_model) and shared with the
	 * editors; GUI thread, the butler writes while recording */
	MidiSource (Session&, std::string const& name, Flag flags = Flag (0));
	MidiSource (Session&, XMLNode const&);
	virtual ~MidiSource ();

	std::shared_ptr<MidiModel> model () const { return _model; }
	/* replaces the model (an edit that made a new one); announced by ModelChanged */
	void set_model (std::shared_ptr<MidiModel>);
	/* the parameters with controller data */
	void contained_automation (std::set<Noktal::Parameter>&) const;

	/* read the file into the model, write the model to the file; 0 on success
	 * (a failed write gives its reason in `why`, when asked for, and leaves the
	 * file as it was) */
	virtual int load_model () = 0;
	virtual int save_model (std::string* why = nullptr) = 0;
	bool session_saved (std::string& why) override;

	ZELT::Signal<void ()> ModelChanged;

protected:
	std::shared_ptr<MidiModel> _model;
};

} /* namespace VELMOR */
