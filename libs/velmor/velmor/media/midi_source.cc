/*
 * Keeps the model of a MIDI source and announces its replacement; reading and writing the file is
 * left to derived classes through load_model and save_model.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/file_utils.h"
#include "zelt/strutils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "noktal/smf_sequence.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmor/media/smf_source.h"

using namespace VELMOR;
using ZELT::string_compose;
using namespace Temporal;

/* ---- MidiSource */

MidiSource::MidiSource (Session& s, std::string const& name, Flag flags)
	: Source (s, DataType::MIDI, name, flags)
{
}

MidiSource::MidiSource (Session& s, XMLNode const& node)
	: Source (s, node)
{
}

MidiSource::~MidiSource ()
{
}

void
MidiSource::set_model (std::shared_ptr<MidiModel> m)
{
	_model = m;
	// Null is accepted and leaves the source without a model. A model is given this source's ID
	// before ModelChanged goes out, so listeners find it set.
	if (_model) {
		_model->set_source_id (id ());
	}
	ModelChanged ();
}

void
MidiSource::contained_automation (std::set<Noktal::Parameter>& out) const
{
	if (_model) {
		std::set<Noktal::Parameter> p = _model->what_has_data ();
		out.insert (p.begin (), p.end ());
	}
}

bool
MidiSource::session_saved (std::string& why)
{
	// The file is written only for an edited model; with no model or no edit this succeeds at
	// once.
	return !_model || !_model->edited () || save_model (&why) == 0;
}

