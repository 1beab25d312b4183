#pragma once

/* A row of the session properties window found as a test names it: by the
 * page it is on and its option's id (header only). */

#include <string>

#include "preferences/editor/option_editor_page.h"
#include "preferences/session/session_option_editor.h"

namespace preferences_test {

/* The row of option `id` on page `page` of the window, as a T (null where
 * there is none or it is another kind of row). */
template <typename T = Option>
T*
session_option_row (SessionOptionEditor& e, std::string const& page, std::string const& id)
{
	auto i = e.pages ().find (page);
	if (i == e.pages ().end ()) {
		return nullptr;
	}
	for (OptionEditorComponent* c : i->second->components) {
		Option* o = dynamic_cast<Option*> (c);
		if (o && o->id () == id) {
			return dynamic_cast<T*> (o);
		}
	}
	return nullptr;
}

} // namespace preferences_test
