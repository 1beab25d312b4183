/*
 * Gives an object an id, a set of properties with change tracking, and two XML stores, one of
 * which is also written to instant.xml. Changes are announced through send_change, which emits
 * PropertyChanged at once or, while _stateful_frozen is above zero, gathers them in
 * _pending_changed. The resume_property_changes call that ends the outermost suspension then emits
 * the gathered set once.
 */
#include "zelt/stateful.h"

#include "zelt/command.h"
#include "zelt/file_utils.h"

namespace ZELT {

int Stateful::current_state_version = 7000;
int Stateful::loading_state_version = 7000;

namespace {
// Kept per thread, so a thread that wants new ids does not disturb ids being read in another.
thread_local bool regenerate_ids = false;
}

Stateful::Stateful() : _extra_xml(nullptr), _instant_xml(nullptr), _properties(new OwnedPropertyList), _stateful_frozen(0) {}

Stateful::~Stateful()
{
	delete _properties;
	delete _extra_xml;
	delete _instant_xml;
}

void
Stateful::set_regenerate_xml_and_string_ids_in_this_thread(bool yn)
{
	regenerate_ids = yn;
}

bool
Stateful::regenerate_xml_or_string_ids()
{
	return regenerate_ids;
}

// Returns true when the id was read or reset_id was called. Otherwise the node's "id" must parse
// as an unsigned 64-bit number, or _id stays as it was.
bool
Stateful::set_id(const XMLNode& node)
{
	if (regenerate_ids) {
		reset_id();
		return true;
	}
	const XMLProperty* p = node.property("id");
	if (!p) {
		return false;
	}
	uint64_t v;
	if (!string_to_uint64(p->value(), v)) {
		return false;
	}
	_id = ID(p->value());
	return true;
}

void
Stateful::set_id(const std::string& text)
{
	if (regenerate_ids) {
		reset_id();
		return;
	}
	_id = ID(text);
}

// Takes over the node, so it must be on the heap. An earlier child of the same name is deleted,
// and pointers to it from extra_xml become invalid.
void
Stateful::add_extra_xml(XMLNode& node)
{
	if (!_extra_xml) {
		_extra_xml = new XMLNode("Extra");
	}
	_extra_xml->remove_nodes_and_delete(node.name());
	_extra_xml->add_child_nocopy(node);
}

XMLNode*
Stateful::extra_xml(const std::string& name, bool add_if_missing)
{
	XMLNode* n = _extra_xml ? _extra_xml->child(name) : nullptr;
	if (!n && add_if_missing) {
		n = new XMLNode(name);
		add_extra_xml(*n);
	}
	return n;
}

void
Stateful::save_extra_xml(const XMLNode& node)
{
	const XMLNode* extra = node.child("Extra");
	if (!extra) {
		return;
	}
	// Copied before the old tree goes, so a node that belongs to that tree can still be read.
	XMLNode* copy = new XMLNode(*extra);
	delete _extra_xml;
	_extra_xml = copy;
}

void
Stateful::add_instant_xml(const XMLNode& node, const std::string& directory_path)
{
	if (!_instant_xml) {
		_instant_xml = new XMLNode("instant");
	}
	_instant_xml->remove_nodes_and_delete(node.name());
	_instant_xml->add_child_copy(node);
	if (directory_path.empty()) {
		return;
	}
	XMLTree tree;
	// The file is rewritten from all instant nodes, not just the new one; the tree gets a copy so
	// that _instant_xml stays with this object.
	tree.set_root(new XMLNode(*_instant_xml));
	tree.write(build_path(directory_path, "instant.xml"));
}

// Reads instant.xml only while nothing is in memory; after that, answers come from _instant_xml.
// The result belongs to this object and is deleted when add_instant_xml replaces a node of that
// name.
XMLNode*
Stateful::instant_xml(const std::string& name, const std::string& directory_path)
{
	if (!_instant_xml && !directory_path.empty()) {
		std::string path = build_path(directory_path, "instant.xml");
		if (is_regular_file(path)) {
			XMLTree tree;
			if (tree.read(path) && tree.root()) {
				_instant_xml = new XMLNode(*tree.root());
			}
		}
	}
	if (!_instant_xml) {
		return nullptr;
	}
	return _instant_xml->child(name);
}

void
Stateful::add_property(PropertyBase& p)
{
	_properties->add(p);
}

void
Stateful::clear_changes()
{
	std::lock_guard<std::mutex> lm(_lock);
	for (auto& p : *_properties) {
		p.second->clear_changes();
	}
}

void
Stateful::clear_owned_changes()
{
	for (auto& p : *_properties) {
		p.second->clear_owned_changes();
	}
}

bool
Stateful::changed() const
{
	std::lock_guard<std::mutex> lm(_lock);
	for (auto const& p : *_properties) {
		if (p.second->changed()) {
			return true;
		}
	}
	return false;
}

// The caller owns the returned list, which can be empty but not null.
PropertyList*
Stateful::get_changes_as_properties(Command* cmd) const
{
	PropertyList* pl = new PropertyList;
	std::lock_guard<std::mutex> lm(_lock);
	for (auto const& p : *_properties) {
		p.second->get_changes_as_properties(*pl, cmd);
	}
	return pl;
}

void
Stateful::rdiff(std::vector<Command*>& cmds) const
{
	for (auto const& p : *_properties) {
		p.second->rdiff(cmds);
	}
}

bool
Stateful::apply_change(const PropertyBase& prop)
{
	auto i = _properties->find(prop.property_id());
	if (i == _properties->end()) {
		return false;
	}
	i->second->apply_change(&prop);
	return true;
}

// With the suspend count raised, send_change only gathers, so listeners get one PropertyChanged
// after all values are in. Properties this object lacks are skipped and left out of the result.
PropertyChange
Stateful::apply_changes(const PropertyList& changes)
{
	PropertyChange c;
	suspend_property_changes();
	for (auto const& p : changes) {
		if (apply_change(*p.second)) {
			c.add(p.first);
		}
	}
	send_change(c);
	resume_property_changes();
	return c;
}

PropertyChange
Stateful::set_values(const XMLNode& node)
{
	PropertyChange c;
	for (auto& p : *_properties) {
		if (p.second->set_value(node)) {
			c.add(p.first);
		}
	}
	return c;
}

// Emits nothing itself; the result names the properties that report changed() once the value is
// in.
PropertyChange
Stateful::set_values(const PropertyList& values)
{
	PropertyChange c;
	for (auto const& p : values) {
		auto i = _properties->find(p.first);
		if (i == _properties->end()) {
			continue;
		}
		i->second->apply_change(p.second);
		if (i->second->changed()) {
			c.add(p.first);
		}
	}
	return c;
}

void
Stateful::add_properties(XMLNode& node) const
{
	for (auto const& p : *_properties) {
		p.second->get_value(node);
	}
}

void
Stateful::send_change(const PropertyChange& what)
{
	if (what.empty()) {
		return;
	}
	{
		// resume_property_changes lowers the count and takes the pending set under this same lock,
		// so a change cannot slip in just after the set was taken and stay unannounced.
		std::lock_guard<std::mutex> lm(_lock);
		if (_stateful_frozen.load() > 0) {
			_pending_changed.add(what);
			return;
		}
	}
	// Emitted with _lock released, so that a handler can call changed() or send_change(), which
	// take it.
	PropertyChanged(what);
}

void
Stateful::suspend_property_changes()
{
	_stateful_frozen.fetch_add(1);
}

void
Stateful::resume_property_changes()
{
	PropertyChange what;
	{
		std::lock_guard<std::mutex> lm(_lock);
		int prev = _stateful_frozen.load();
		if (prev <= 0) {
			return; /* not suspended: nothing to resume */
		}
		// fetch_sub returns the old value: after two suspends the first resume sees 2 and returns,
		// the second sees 1 and goes on.
		if (_stateful_frozen.fetch_sub(1) != 1) {
			return;
		}
		what.swap(_pending_changed);
	}
	// Called at the end of the outermost suspension even when nothing is pending, and before
	// listeners are told.
	mid_thaw(what);
	if (!what.empty()) {
		PropertyChanged(what);
	}
}

} // namespace ZELT
