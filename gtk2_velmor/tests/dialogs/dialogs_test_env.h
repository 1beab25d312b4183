/* The program object with a session, shared by the dialog tests of one test
 * program (made by the first suite that asks, gone at the program's end). */

#pragma once

#include <string>
#include <vector>

class VELMOR_UI;
namespace Gtk {
class Widget;
}

namespace VELMOR {
class Session;
}

namespace dialogs_test {

struct Program {
	VELMOR_UI* app = nullptr;
	VELMOR::Session* session = nullptr;
	std::string dir;
};

/* the program, started on first use; null members when it could not start */
Program& program ();

/* The texts of the labels in `w` and below it (`w` first), depth first in
 * the order the containers hold their children. */
std::vector<std::string> label_texts (Gtk::Widget& w);

} // namespace dialogs_test
