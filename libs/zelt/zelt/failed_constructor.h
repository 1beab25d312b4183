#pragma once

#include <exception>

/** Thrown by a constructor that cannot make a usable object. */
class failed_constructor : public std::exception
{
public:
	const char* what() const noexcept override { return "failed constructor"; }
};

namespace ZELT {
using ::failed_constructor;
}
