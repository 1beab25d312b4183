#pragma once

/* The label and tooltip of a routing button: what one IO is connected to
 * ("In: Bus 1", "In: 1/2", "*3*", "-", with "⊕" for connections of the
 * other data type), and every connection of every port in the tooltip. */

#include <memory>

#include "zelt/signals.h"

#include "velmor/process/data_type.h"

#include "widgets/velmor_button.h"

namespace VELMOR {
class Bundle;
class IO;
class Session;
}

namespace ZELT {
class PropertyChange;
}

// The base of the strips' IOButton and of the I/O plug-in strips' buttons;
// GUI thread only.
class IOButtonBase : public VelmorWidgets::VelmorButton
{
public:
	IOButtonBase () : VelmorWidgets::VelmorButton (VelmorWidgets::VelmorButton::default_elements, false) {}
	virtual ~IOButtonBase () {}

	virtual void update () = 0;

	static VELMOR::DataType guess_main_type (std::shared_ptr<VELMOR::IO>);
	static void set_label (IOButtonBase& self, VELMOR::Session& session, std::shared_ptr<VELMOR::Bundle>& bndl, std::shared_ptr<VELMOR::IO> io);

protected:
	void maybe_update (ZELT::PropertyChange const&);

	ZELT::ScopedConnectionList _connections;
	ZELT::ScopedConnectionList _bundle_connections;
};
