#include "velmor/process_thread.h"

using namespace VELMOR;

namespace {
thread_local ProcessThread::Buffers* current = nullptr;
}

ProcessThread::ProcessThread ()
	: _buffers (new Buffers)
	, _held (false)
{
}

ProcessThread::~ProcessThread ()
{
	if (current == _buffers) {
		current = nullptr;
	}
	delete _buffers;
}

void
ProcessThread::get_buffers ()
{
	current = _buffers;
	_held = true;
}

void
ProcessThread::drop_buffers ()
{
	if (current == _buffers) {
		current = nullptr;
	}
	_held = false;
}

ProcessThread::Buffers*
ProcessThread::thread_buffers ()
{
	return current;
}
