/*
 * Reads and writes configuration variables as "Option" nodes with a name and a value, and keeps a
 * table of keywords per key. Reading goes through find_option_node() and then set_from_string();
 * an option whose value is missing or refused is reported with a warning.
 */
#include "zelt/configuration.h"

#include "zelt/compose.h"
#include "zelt/transmitter.h"

namespace ZELT {

Configuration::Metadata Configuration::all_metadata;

const std::vector<std::string>*
Configuration::get_metadata(const std::string& key)
{
	auto i = all_metadata.find(key);
	return i == all_metadata.end() ? nullptr : &i->second;
}

bool
Configuration::add_metadata(const std::string& key, const std::vector<std::string>& keywords)
{
	// insert() does not replace: a second call with the same key returns false and keeps the first
	// keywords.
	return all_metadata.insert(Metadata::value_type(key, keywords)).second;
}

const XMLNode*
ConfigVariableBase::find_option_node(const XMLNode& node, const std::string& key)
{
	const XMLNode* found = nullptr;
	for (auto const* c : node.children()) {
		if (!c->is_content() && c->name() == "Option" && c->has_property_with_value("name", key)) {
			found = c; /* the last one wins, as when reading in order */
		}
	}
	return found;
}

void
ConfigVariableBase::add_to_node(XMLNode& node) const
{
	XMLNode* child = node.add_child("Option");
	child->set_property("name", _name);
	child->set_property("value", get_as_string());
}

void
ConfigVariableBase::add_to_node_if_modified(XMLNode& node, const std::string& default_text) const
{
	if (get_as_string() != default_text) {
		add_to_node(node);
	}
}

// True only when the variable's text really changed; a missing option, a bad value or the same
// text give false.
bool
ConfigVariableBase::set_from_node(const XMLNode& node)
{
	const XMLNode* opt = find_option_node(node, _name);
	if (!opt) {
		return false;
	}
	const XMLProperty* v = opt->property("value");
	if (!v) {
		ZELT::warning << string_compose("configuration option \"%1\" has no value; kept as it was", _name) << endmsg;
		return false;
	}
	std::string before = get_as_string();
	if (v->value() == before) {
		return false;
	}
	if (!set_from_string(v->value())) {
		ZELT::warning << string_compose("configuration option \"%1\": \"%2\" is not a valid value; kept \"%3\"", _name,
		                                v->value(), before)
		              << endmsg;
		return false;
	}
	// Compared again because a different text can stand for the value already set.
	return get_as_string() != before;
}

} // namespace ZELT
