#pragma once

/* What the program learnt about where it runs, set once at start-up and read
 * by whoever lays itself out by it (the transport bar on a narrow screen,
 * the editor's rulers for an edition without arrangement sections). */

namespace VELMOR {

/* What start-up learnt of the machine and the user's choices that shape the GUI
 * (a small screen, the edition started). Set at start-up, read from the GUI thread. */
class RuntimeProfile
{
public:
	enum Element {
		SmallScreen = 0x1,
		/* started as the product edition ("PRAXEL" set in the environment) */
		Product = 0x2,
		/* the editor shows no arrangement bar, whatever its ruler toggle says */
		NoArrangementBar = 0x8,
	};

	RuntimeProfile () : _bits (0) {}

	void set_small_screen (bool yn) { set (SmallScreen, yn); }
	bool get_small_screen () const { return _bits & SmallScreen; }
	void set_product (bool yn) { set (Product, yn); }
	bool get_product () const { return _bits & Product; }
	void set_no_arrangement_bar (bool yn) { set (NoArrangementBar, yn); }
	bool get_no_arrangement_bar () const { return _bits & NoArrangementBar; }

private:
	void set (Element e, bool yn) { _bits = yn ? (_bits | e) : (_bits & ~e); }
	unsigned _bits;
};

/* the process's one profile; never null */
extern RuntimeProfile* Profile;

} // namespace VELMOR
