/*
 * Common base of the control surfaces: it adds a name, an active flag and a minimal saved state to
 * BasicUI. The signals are static, so a listener connects once and hears every surface.
 */
#include "zelt/xml.h"

#include "velmorcp/control_protocol.h"

using namespace VELMOR;

ZELT::Signal<void ()> ControlProtocol::ZoomToSession;
ZELT::Signal<void ()> ControlProtocol::ZoomIn;
ZELT::Signal<void ()> ControlProtocol::ZoomOut;
ZELT::Signal<void ()> ControlProtocol::Undo;
ZELT::Signal<void ()> ControlProtocol::Redo;
ZELT::Signal<void (float)> ControlProtocol::ScrollTimeline;
ZELT::Signal<void ()> ControlProtocol::StepTracksUp;
ZELT::Signal<void ()> ControlProtocol::StepTracksDown;
ZELT::Signal<void (uint32_t)> ControlProtocol::GotoView;
ZELT::Signal<void ()> ControlProtocol::CloseDialog;
ZELT::Signal<void ()> ControlProtocol::VerticalZoomInAll;
ZELT::Signal<void ()> ControlProtocol::VerticalZoomOutAll;
ZELT::Signal<void ()> ControlProtocol::VerticalZoomInSelected;
ZELT::Signal<void ()> ControlProtocol::VerticalZoomOutSelected;
ZELT::Signal<void (std::weak_ptr<PluginInsert>)> ControlProtocol::PluginSelected;

ControlProtocol::ControlProtocol (Session& s, std::string const& name)
	: BasicUI (&s)
	, _name (name)
	, _active (false)
{
}

ControlProtocol::~ControlProtocol ()
{
}

// ActiveChanged is emitted only on a real change and after the flag is stored, so a handler reads
// the new value. A subclass does its own starting or stopping first and calls this last.
int
ControlProtocol::set_active (bool yn)
{
	if (yn != _active) {
		_active = yn;
		ActiveChanged ();
	}
	return 0;
}

// The node is allocated here and the caller takes it over.
XMLNode&
ControlProtocol::get_state () const
{
	XMLNode* node = new XMLNode ("Protocol");
	node->set_property ("name", _name);
	return *node;
}

int
ControlProtocol::set_state (XMLNode const&, int)
{
	return 0;
}
