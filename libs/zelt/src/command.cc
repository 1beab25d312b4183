/*
 * Saves a command as a new "Command" node that holds its name.
 */
#include "zelt/command.h"

namespace ZELT {

XMLNode&
Command::get_state() const
{
	XMLNode* node = new XMLNode("Command");
	node->set_property("name", _name);
	return *node;
}

} // namespace ZELT
