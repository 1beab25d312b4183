#pragma once

#include "zelt/signals.h"

namespace ZELT {

/** Announces its own end. `Destroyed` is emitted by the destructor; `DropReferences` asks
 *  everyone who holds a reference to the object to give it up (emitted by
 *  `drop_references()`). */
class Destructible
{
public:
	Destructible() = default;
	virtual ~Destructible() { Destroyed(); }

	Destructible(const Destructible&) {}
	Destructible& operator=(const Destructible&) { return *this; }

	Signal<void()> Destroyed;
	Signal<void()> DropReferences;

	virtual void drop_references() { DropReferences(); }
};

} // namespace ZELT
