/*
 * A routing grid with the edited bundle on the OURS side and the ports it could hold on the OTHER
 * side. Ticking a cell copies the ports of the other channel into the bundle's channel, and
 * unticking takes them out. Channels of the edited bundle can be added, removed and renamed here,
 * with names coming from ask_name if it is set and from a modal dialog if not.
 */
#include "dialogs/bundles/bundle_editor_matrix.h"

#include "velmor/backend/bundle.h"

#include "text/i18n.h"
#include "dialogs/bundles/name_channel_dialog.h"
#include "routing/port_group.h"

BundleEditorMatrix::BundleEditorMatrix (Gtk::Window* parent, VELMOR::Session* session, std::shared_ptr<VELMOR::Bundle> bundle)
	: PortMatrix (parent, session, VELMOR::DataType::NIL)
	, _bundle (bundle)
{
	// The group must exist and hold the bundle before the ports are set up, since setup_ports
	// places it on the OURS side.
	_port_group.reset (new PortGroup (""));
	_port_group->add_bundle (_bundle, false);
	setup_all_ports ();
	init ();
}

void
BundleEditorMatrix::setup_ports (int axis)
{
	if (axis == OURS) {
		// Clearing first keeps repeated calls from listing the group twice.
		_ports[OURS].clear ();
		_ports[OURS].add_group (_port_group);
		return;
	}
	_ports[OTHER].suspend_signals ();
	/* the other side: everything the edited bundle's ports could be, but never the bundle itself */
	_ports[OTHER].gather (_session, VELMOR::DataType::NIL, _bundle->ports_are_inputs (), true, show_only_bundles ());
	// Must follow gather, which can bring the edited bundle in with the others.
	_ports[OTHER].remove_bundle (_bundle);
	_ports[OTHER].resume_signals ();
}

// Works on every port of the other channel. If that has ports A and B and ours already has A,
// switching on adds just B, and switching off removes both.
void
BundleEditorMatrix::set_state (PortMatrixChannel c[2], bool s)
{
	if (!c[OTHER].bundle || !c[OURS].bundle || c[OTHER].channel < 0 || c[OURS].channel < 0) {
		return;
	}
	VELMOR::Bundle::PortList const& ports = c[OTHER].bundle->channel_ports (c[OTHER].channel);
	for (auto const& p : ports) {
		if (s) {
			/* a port is in a channel once: one already there is not added again */
			if (!c[OURS].bundle->port_attached_to_channel (c[OURS].channel, p)) {
				c[OURS].bundle->add_port_to_channel (c[OURS].channel, p);
			}
		} else {
			c[OURS].bundle->remove_port_from_channel (c[OURS].channel, p);
		}
	}
}

PortMatrixNode::State
BundleEditorMatrix::get_state (PortMatrixChannel c[2]) const
{
	if (!c[OTHER].bundle || !c[OURS].bundle || c[OTHER].channel < 0 || c[OURS].channel < 0) {
		return PortMatrixNode::NOT_ASSOCIATED;
	}
	if (c[OTHER].bundle->nchannels () == VELMOR::ChanCount::ZERO || c[OURS].bundle->nchannels () == VELMOR::ChanCount::ZERO) {
		return PortMatrixNode::NOT_ASSOCIATED;
	}
	VELMOR::Bundle::PortList const& ports = c[OTHER].bundle->channel_ports (c[OTHER].channel);
	// Without this test an empty channel would pass the loop below and show as associated. With
	// ports A and B, having A alone is not enough either.
	if (ports.empty ()) {
		return PortMatrixNode::NOT_ASSOCIATED;
	}
	for (auto const& p : ports) {
		if (!c[OURS].bundle->port_attached_to_channel (c[OURS].channel, p)) {
			return PortMatrixNode::NOT_ASSOCIATED;
		}
	}
	return PortMatrixNode::ASSOCIATED;
}

bool
BundleEditorMatrix::can_add_channels (std::shared_ptr<VELMOR::Bundle> b) const
{
	return b == _bundle ? true : PortMatrix::can_add_channels (b);
}

void
BundleEditorMatrix::add_channel (std::shared_ptr<VELMOR::Bundle> b, VELMOR::DataType t)
{
	if (b != _bundle) {
		PortMatrix::add_channel (b, t);
		return;
	}
	std::string name;
	bool ok;
	if (ask_name) {
		ok = ask_name (name);
	} else {
		NameChannelDialog d;
		ok = d.run () == Gtk::RESPONSE_ACCEPT;
		name = d.get_name ();
	}
	// A cancelled dialog leaves the bundle untouched.
	if (!ok) {
		return;
	}
	_bundle->add_channel (name, t);
	setup_ports (OURS);
}

// With two channels the answer is yes, with one it is no. Other bundles are refused.
// remove_channel does not repeat this test, so the minimum rests here.
bool
BundleEditorMatrix::can_remove_channels (std::shared_ptr<VELMOR::Bundle> b) const
{
	/* the edited bundle keeps one channel at least */
	return b == _bundle && _bundle->n_total () > 1;
}

void
BundleEditorMatrix::remove_channel (PortMatrixChannel bc)
{
	if (!bc.bundle || bc.channel < 0) {
		return;
	}
	bc.bundle->remove_channel (bc.channel);
	setup_ports (OURS);
}

bool
BundleEditorMatrix::can_rename_channels (std::shared_ptr<VELMOR::Bundle> b) const
{
	return b == _bundle;
}

void
BundleEditorMatrix::rename_channel (PortMatrixChannel bc)
{
	if (!bc.bundle || bc.channel < 0) {
		return;
	}
	// Starts from the current name, so ask_name receives it as the text to change.
	std::string name = bc.bundle->channel_name (bc.channel);
	bool ok;
	if (ask_name) {
		ok = ask_name (name);
	} else {
		NameChannelDialog d (bc.bundle, bc.channel);
		ok = d.run () == Gtk::RESPONSE_ACCEPT;
		name = d.get_name ();
	}
	if (ok) {
		bc.bundle->set_channel_name (bc.channel, name);
	}
}

std::string
BundleEditorMatrix::disassociation_verb () const
{
	return _("Disassociate");
}
