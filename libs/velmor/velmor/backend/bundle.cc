#include <algorithm>

#include "velmor/backend/bundle.h"
#include "velmor/backend/audioengine.h"

using namespace VELMOR;

Bundle::Bundle (bool input)
	: _ports_are_inputs (input), _signals_suspended (false), _pending_change (Change (0))
{
}

Bundle::Bundle (std::string const& name, bool input)
	: _name (name), _ports_are_inputs (input), _signals_suspended (false), _pending_change (Change (0))
{
}

Bundle::Bundle (std::shared_ptr<Bundle> other)
	: _channel (other->_channel), _name (other->_name), _ports_are_inputs (other->_ports_are_inputs), _signals_suspended (false), _pending_change (Change (0))
{
}

void
Bundle::emit_changed (Change c)
{
	if (_signals_suspended) {
		_pending_change = Change (_pending_change | c);
		return;
	}
	Changed (c);
}

void
Bundle::suspend_signals ()
{
	_signals_suspended = true;
}

void
Bundle::resume_signals ()
{
	_signals_suspended = false;
	if (_pending_change) {
		const Change c = _pending_change;
		_pending_change = Change (0);
		Changed (c);
	}
}

void
Bundle::set_name (std::string const& n)
{
	if (n == _name) return;
	_name = n;
	emit_changed (NameChanged);
}

ChanCount
Bundle::nchannels () const
{
	std::lock_guard<std::mutex> lm (_channel_lock);
	ChanCount c;
	for (auto const& ch : _channel) {
		c.set (ch.type, c.get (ch.type) + 1);
	}
	return c;
}

uint32_t
Bundle::n_total () const
{
	std::lock_guard<std::mutex> lm (_channel_lock);
	return _channel.size ();
}

std::string
Bundle::channel_name (uint32_t c) const
{
	std::lock_guard<std::mutex> lm (_channel_lock);
	return c < _channel.size () ? _channel[c].name : std::string ();
}

void
Bundle::set_channel_name (uint32_t c, std::string const& n)
{
	{
		std::lock_guard<std::mutex> lm (_channel_lock);
		if (c >= _channel.size ()) return;
		_channel[c].name = n;
	}
	emit_changed (NameChanged);
}

DataType
Bundle::channel_type (uint32_t c) const
{
	std::lock_guard<std::mutex> lm (_channel_lock);
	return c < _channel.size () ? _channel[c].type : DataType (DataType::NIL);
}

Bundle::PortList const&
Bundle::channel_ports (uint32_t c) const
{
	static PortList empty;
	std::lock_guard<std::mutex> lm (_channel_lock);
	return c < _channel.size () ? _channel[c].ports : empty;
}

void
Bundle::add_channel (std::string const& name, DataType t, std::string const& port)
{
	{
		std::lock_guard<std::mutex> lm (_channel_lock);
		BundleChannel ch (name, t);
		if (!port.empty ()) ch.ports.push_back (port);
		_channel.push_back (ch);
	}
	emit_changed (ConfigurationChanged);
}

void
Bundle::add_channel (std::string const& name, DataType t, PortList const& ports)
{
	{
		std::lock_guard<std::mutex> lm (_channel_lock);
		_channel.push_back (BundleChannel (name, t, ports));
	}
	emit_changed (ConfigurationChanged);
}

void
Bundle::add_channels_from_bundle (std::shared_ptr<Bundle> other)
{
	if (!other) return;
	std::vector<BundleChannel> c;
	{
		std::lock_guard<std::mutex> lm (other->_channel_lock);
		c = other->_channel;
	}
	{
		std::lock_guard<std::mutex> lm (_channel_lock);
		_channel.insert (_channel.end (), c.begin (), c.end ());
	}
	emit_changed (ConfigurationChanged);
}

void
Bundle::remove_channel (uint32_t c)
{
	{
		std::lock_guard<std::mutex> lm (_channel_lock);
		if (c >= _channel.size ()) return;
		_channel.erase (_channel.begin () + c);
	}
	emit_changed (ConfigurationChanged);
}

void
Bundle::remove_channels ()
{
	{
		std::lock_guard<std::mutex> lm (_channel_lock);
		_channel.clear ();
	}
	emit_changed (ConfigurationChanged);
}

void
Bundle::add_port_to_channel (uint32_t c, std::string const& port)
{
	{
		std::lock_guard<std::mutex> lm (_channel_lock);
		if (c >= _channel.size ()) return;
		_channel[c].ports.push_back (port);
	}
	emit_changed (PortsChanged);
}

void
Bundle::set_port (uint32_t c, std::string const& port)
{
	{
		std::lock_guard<std::mutex> lm (_channel_lock);
		if (c >= _channel.size ()) return;
		_channel[c].ports.clear ();
		_channel[c].ports.push_back (port);
	}
	emit_changed (PortsChanged);
}

void
Bundle::remove_port_from_channel (uint32_t c, std::string const& port)
{
	bool changed = false;
	{
		std::lock_guard<std::mutex> lm (_channel_lock);
		if (c >= _channel.size ()) return;
		auto& p = _channel[c].ports;
		auto i = std::find (p.begin (), p.end (), port);
		if (i != p.end ()) {
			p.erase (i);
			changed = true;
		}
	}
	if (changed) emit_changed (PortsChanged);
}

void
Bundle::remove_ports_from_channels ()
{
	{
		std::lock_guard<std::mutex> lm (_channel_lock);
		for (auto& ch : _channel) ch.ports.clear ();
	}
	emit_changed (PortsChanged);
}

void
Bundle::remove_ports_from_channel (uint32_t c)
{
	{
		std::lock_guard<std::mutex> lm (_channel_lock);
		if (c >= _channel.size ()) return;
		_channel[c].ports.clear ();
	}
	emit_changed (PortsChanged);
}

bool
Bundle::port_attached_to_channel (uint32_t c, std::string const& port) const
{
	std::lock_guard<std::mutex> lm (_channel_lock);
	if (c >= _channel.size ()) return false;
	auto const& p = _channel[c].ports;
	return std::find (p.begin (), p.end (), port) != p.end ();
}

bool
Bundle::offers_port (std::string const& port) const
{
	std::lock_guard<std::mutex> lm (_channel_lock);
	for (auto const& ch : _channel) {
		if (std::find (ch.ports.begin (), ch.ports.end (), port) != ch.ports.end ()) return true;
	}
	return false;
}

bool
Bundle::offers_port_alone (std::string const& port) const
{
	std::lock_guard<std::mutex> lm (_channel_lock);
	for (auto const& ch : _channel) {
		if (ch.ports.size () == 1 && ch.ports[0] == port) return true;
	}
	return false;
}

void
Bundle::connect (std::shared_ptr<Bundle> other, AudioEngine& engine, bool allow_partial)
{
	if (!other) return;
	const uint32_t n = n_total ();
	const uint32_t m = other->n_total ();
	if (n != m && !allow_partial) {
		return;
	}
	for (uint32_t i = 0; i < std::min (n, m); ++i) {
		for (auto const& a : channel_ports (i)) {
			for (auto const& b : other->channel_ports (i)) {
				if (_ports_are_inputs) {
					engine.connect (b, a);
				} else {
					engine.connect (a, b);
				}
			}
		}
	}
}

void
Bundle::disconnect (std::shared_ptr<Bundle> other, AudioEngine& engine)
{
	if (!other) return;
	const uint32_t n = std::min (n_total (), other->n_total ());
	for (uint32_t i = 0; i < n; ++i) {
		for (auto const& a : channel_ports (i)) {
			for (auto const& b : other->channel_ports (i)) {
				if (_ports_are_inputs) {
					engine.disconnect (b, a);
				} else {
					engine.disconnect (a, b);
				}
			}
		}
	}
}

bool
Bundle::connected_to (std::shared_ptr<Bundle> other, AudioEngine& engine, DataType type, bool exclusive)
{
	if (!other || _ports_are_inputs == other->_ports_are_inputs) {
		return false;
	}
	if (type == DataType::NIL) {
		if (nchannels () != other->nchannels ()) return false;
	} else if (nchannels ().get (type) != other->nchannels ().get (type)) {
		return false;
	}
	for (uint32_t i = 0; i < n_total (); ++i) {
		if (type != DataType::NIL && channel_type (i) != type) continue;
		/* the other's channel of the same place among the channels of the type */
		const uint32_t j = type == DataType::NIL ? i : other->type_channel_to_overall (type, overall_channel_to_type (type, i));
		for (auto const& a : channel_ports (i)) {
			std::shared_ptr<Port> p = engine.get_port_by_name (a);
			for (auto const& b : other->channel_ports (j)) {
				if (p) {
					if (!p->connected_to (b)) return false;
				} else {
					std::shared_ptr<Port> q = engine.get_port_by_name (b);
					if (!q || !q->connected_to (a)) return false;
				}
			}
			if (exclusive && p) {
				std::vector<std::string> c;
				p->get_connections (c);
				if (c.size () != other->channel_ports (j).size ()) return false;
			}
		}
	}
	return true;
}

bool
Bundle::connected_to_anything (AudioEngine& engine)
{
	for (uint32_t i = 0; i < n_total (); ++i) {
		for (auto const& a : channel_ports (i)) {
			if (engine.connected (a)) return true;
		}
	}
	return false;
}

bool
Bundle::has_same_ports (std::shared_ptr<Bundle> b) const
{
	if (!b) return false;
	const uint32_t n = n_total ();
	if (n != b->n_total ()) return false;
	for (uint32_t i = 0; i < n; ++i) {
		if (channel_ports (i) != b->channel_ports (i)) return false;
	}
	return true;
}

uint32_t
Bundle::type_channel_to_overall (DataType t, uint32_t c) const
{
	if (t == DataType::NIL) return c;
	std::lock_guard<std::mutex> lm (_channel_lock);
	uint32_t k = 0;
	for (uint32_t i = 0; i < _channel.size (); ++i) {
		if (_channel[i].type != t) continue;
		if (k == c) return i;
		++k;
	}
	return UINT32_MAX;
}

uint32_t
Bundle::overall_channel_to_type (DataType t, uint32_t c) const
{
	if (t == DataType::NIL) return c;
	std::lock_guard<std::mutex> lm (_channel_lock);
	uint32_t k = 0;
	for (uint32_t i = 0; i < c && i < _channel.size (); ++i) {
		if (_channel[i].type == t) ++k;
	}
	return k;
}

bool
Bundle::operator== (Bundle const& o) const
{
	std::lock_guard<std::mutex> lm (_channel_lock);
	return _name == o._name && _channel == o._channel && _ports_are_inputs == o._ports_are_inputs;
}

UserBundle::UserBundle (std::string const& n)
	: Bundle (n)
{
}

UserBundle::UserBundle (XMLNode const& node, bool i)
	: Bundle (i)
{
	set_state (node, 0);
}

XMLNode&
UserBundle::get_state () const
{
	XMLNode* node = new XMLNode (ports_are_inputs () ? "InputBundle" : "OutputBundle");
	node->set_property ("name", name ());
	std::lock_guard<std::mutex> lm (_channel_lock);
	for (auto const& ch : _channel) {
		XMLNode* c = node->add_child ("Channel");
		c->set_property ("name", ch.name);
		c->set_property ("type", std::string (ch.type.to_string ()));
		for (auto const& p : ch.ports) {
			XMLNode* pn = c->add_child ("Port");
			pn->set_property ("name", p);
		}
	}
	return *node;
}

int
UserBundle::set_state (XMLNode const& node, int)
{
	std::string n;
	if (node.get_property ("name", n)) set_name (n);
	remove_channels ();
	for (auto c : node.children ()) {
		if (c->name () != "Channel") continue;
		std::string cn, t;
		c->get_property ("name", cn);
		c->get_property ("type", t);
		PortList ports;
		for (auto p : c->children ()) {
			std::string pn;
			if (p->name () == "Port" && p->get_property ("name", pn)) ports.push_back (pn);
		}
		add_channel (cn, DataType (t), ports);
	}
	return 0;
}
